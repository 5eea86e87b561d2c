#include "eog/startup/ocumbra_program.h"
#include "platform/ui/app_title.h"

#include "common/config/app_terminate.h"
#include "common/help/context_help.h"
#include "common/log/debug_form.h"
#include "common/log/debug_log.h"
#include "common/translate/multi_lang.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "eog/main/eog_form.h"
#include "eog/startup/about_form.h"
#include "platform/delphi/format_settings.h"
#include "records/operators/current_user.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QDeadlineTimer>

struct TOcumbraProgram::TUserScope
{
    TCurrentUserScope Scope;
};

TOcumbraProgram::TOcumbraProgram()
{
    m_savedTitle = ApplicationTitle();
    SetApplicationTitle(OcumbraIdentity().Title);
    // Hiding the start-up window must not end the program: the main window's close does.
    QApplication::setQuitOnLastWindowClosed(false);
    // Outlives the start-up window and the configuration: it saves its misses when it goes.
    m_translator = std::make_unique<TMultiLang>();
    m_about = std::make_unique<eog::TfmAbout>(m_translator.get());
    if (Terminated()) return;
    InstallContextHelp();
    m_about->show();
    SetLogMainFormReady(true);
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    while (!m_about->Ready() && !Terminated() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (Terminated()) return;
    // The operators' file lives in the base folder, known from here on.
    m_user = std::make_unique<TUserScope>();
    m_amplGui = std::make_unique<TfmAmplGui>();
    m_database = std::make_unique<TDatabaseForms>();
    m_main = std::make_unique<TfmEOG>(TfmEOG::TForms{m_about.get(), &m_database->DM1, m_amplGui.get()});
    if (!Terminated()) m_main->show();
}

TOcumbraProgram::~TOcumbraProgram()
{
    m_main.reset();
    m_database.reset();
    m_amplGui.reset();
    m_user.reset();
    m_about.reset();
    m_translator.reset();
    SetApplicationTitle(m_savedTitle);
}

bool TOcumbraProgram::Terminated() const
{
    return ApplicationTerminated();
}
