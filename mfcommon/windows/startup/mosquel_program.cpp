#include "mfcommon/windows/startup/mosquel_program.h"
#include "platform/ui/app_title.h"

#include "common/config/app_terminate.h"
#include "common/config/system_config.h"
#include "common/help/context_help.h"
#include "common/log/debug_form.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/multi_lang.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/display/calc/calc_library.h"
#include "mfcommon/windows/acquisition/measure_form.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/startup/main_form.h"
#include "platform/delphi/format_settings.h"
#include "records/operators/current_user.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QDeadlineTimer>

namespace mfwindows {

struct TMosquelProgram::TUserScope
{
    TCurrentUserScope Scope;
};

TMosquelProgram::TMosquelProgram(const QStringList &Arguments)
{
    // The calculation manager, the Fourier analysis and the mode generator live from start to
    // end, before any window.
    m_calculations = std::make_unique<TCalculationLibraryScope>();
    m_modeGen = std::make_unique<TScopedModeGen>();
    m_savedTitle = ApplicationTitle();
    // The application ends when the analysis window says so, not with its last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Outlives the start-up window and the configuration: it saves its misses when it goes.
    m_translator = std::make_unique<TMultiLang>();
    m_main = std::make_unique<TfmMain>(m_translator.get(), Arguments);
    // A refused start ends at its message: no window, no stimulator.
    if (Terminated()) return;
    InstallContextHelp();
    m_main->show();
    SetLogMainFormReady(true);
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    while (!m_main->Ready() && !Terminated() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (!m_main->Ready() && !Terminated())
        WriteDebugLine(kLogWorkflow,
                       QStringLiteral("start-up window not painted within %1 ms, going on").arg(kReadyTimeoutMs));
    // The operators' file lives in the base folder, known from here on.
    m_user = std::make_unique<TUserScope>();
    m_database = std::make_unique<TDatabaseForms>();
    TAnalysisForms forms;
    forms.DM1 = &m_database->DM1;
    forms.StartupForm = m_main.get();
    m_analysis = std::make_unique<TfmAnalysis>(forms);
    m_measure = std::make_unique<TfmMeasure>(m_analysis.get());
    m_analysis->SetMeasureWindow(m_measure.get());
    if (!Terminated()) m_analysis->show();
}

TMosquelProgram::~TMosquelProgram()
{
    if (m_analysis) m_analysis->SetMeasureWindow(nullptr);
    m_measure.reset();
    m_analysis.reset();
    m_database.reset();
    m_user.reset();
    m_main.reset();
    // The start-up window went last, and the configuration with it.
    FreeSystemConfig();
    m_translator.reset();
    m_modeGen.reset();
    m_calculations.reset();
    SetApplicationTitle(m_savedTitle);
}

bool TMosquelProgram::Terminated() const
{
    return ApplicationTerminated();
}

} // namespace mfwindows
