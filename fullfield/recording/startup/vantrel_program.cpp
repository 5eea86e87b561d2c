/*
 * Creates the translator, the windows and the database forms of the program step by step and frees
 * them in reverse. The constructor asks after the risky steps whether the program is to end and
 * returns early if so, which leaves the later pointers null.
 */
#include "fullfield/recording/startup/vantrel_program.h"
#include "platform/ui/app_title.h"

#include "common/config/app_terminate.h"
#include "common/help/context_help.h"
#include "common/log/debug_form.h"
#include "common/log/debug_log.h"
#include "common/translate/multi_lang.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "fullfield/model/dialogs/val_def_form.h"
#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/startup/main_form.h"
#include "platform/delphi/format_settings.h"
#include "records/operators/current_user.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QDeadlineTimer>

// Declared in the header and defined here, so users of the header do not need TCurrentUserScope.
struct TVantrelProgram::TUserScope
{
    TCurrentUserScope Scope;
};

TVantrelProgram::TVantrelProgram(const QStringList &Arguments)
{
    m_savedTitle = ApplicationTitle();
    SetApplicationTitle(VantrelIdentity().Title);
    // The application ends when the main window closes, not with its last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Outlives the start-up window and the configuration: it saves its misses when it goes.
    m_translator = std::make_unique<TMultiLang>();
    m_main = std::make_unique<TfmMain>(m_translator.get(), Arguments);
    if (Terminated()) return;
    InstallContextHelp();
    m_main->show();
    SetLogMainFormReady(true);
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    // Handling events here lets the start-up window paint and become ready. Termination is asked
    // again afterwards, since a timeout also ends the loop but does not stop the creation.
    while (!m_main->Ready() && !Terminated() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (Terminated()) return;
    // The operators' file lives in the base folder, known from here on.
    m_user = std::make_unique<TUserScope>();
    m_database = std::make_unique<TDatabaseForms>();
    m_amplGui = std::make_unique<TfmAmplGui>();
    m_port = std::make_unique<TfmPort>(TfmPort::TForms{m_main.get(), &m_database->DM1, m_amplGui.get()});
    if (!Terminated()) m_port->show();
}

TVantrelProgram::~TVantrelProgram()
{
    // The main window was handed pointers to the three forms freed after it, so it goes first.
    // After an early return some of these resets meet null and do nothing.
    m_port.reset();
    m_amplGui.reset();
    m_database.reset();
    m_user.reset();
    m_valDef.reset();
    m_main.reset();
    m_translator.reset();
    SetApplicationTitle(m_savedTitle);
}

TfmValDef &TVantrelProgram::ValDef()
{
    // Made once and kept, so later calls return the same dialog.
    if (!m_valDef) m_valDef = std::make_unique<TfmValDef>();
    return *m_valDef;
}

bool TVantrelProgram::Terminated() const
{
    return ApplicationTerminated();
}
