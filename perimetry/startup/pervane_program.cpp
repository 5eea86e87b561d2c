#include "perimetry/startup/pervane_program.h"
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
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/analysis/comb_info_form.h"
#include "perimetry/calcfiles/file_access_registration.h"
#include "perimetry/measure/measure_form.h"
#include "perimetry/startup/main_form.h"
#include "platform/delphi/format_settings.h"
#include "records/operators/current_user.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QDeadlineTimer>

namespace perimetry {

struct TPervaneProgram::TUserScope
{
    TCurrentUserScope Scope;
};

TPervaneProgram::TPervaneProgram(const QStringList &Arguments)
{
    // The calculation manager, the Fourier analysis and the mode generator live from start to
    // end, before any window.
    m_calculations = std::make_unique<TCalculationLibraryScope>();
    RegisterPerimetryFileAccess();
    m_modeGen = std::make_unique<TScopedModeGen>();
    m_savedTitle = ApplicationTitle();
    // The application ends when the analysis window says so, not with its last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    SetApplicationTitle(PervaneIdentity().Title);
    // Outlives the start-up window and the configuration: it saves its misses when it goes.
    m_translator = std::make_unique<TMultiLang>();
    m_main = std::make_unique<TfmMain>(m_translator.get(), Arguments);
    InstallContextHelp();
    m_main->show();
    SetLogMainFormReady(true);
    // Created and painted, in either order.
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    while (!m_main->Ready() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (!m_main->Ready())
        WriteDebugLine(kLogWorkflow,
                       QStringLiteral("start-up window not painted within %1 ms, going on").arg(kReadyTimeoutMs));
    m_paintedBeforeDatabase = m_main->Painted();
    // The operators' file lives in the base folder, known from here on.
    m_user = std::make_unique<TUserScope>();
    m_database = std::make_unique<TDatabaseForms>();
    m_measure = std::make_unique<TfmMeasure>();
    m_combInfo = std::make_unique<TfmCombInfo>();
    TPervaneForms forms;
    forms.DM1 = &m_database->DM1;
    forms.StartupForm = m_main.get();
    forms.Measure = m_measure.get();
    m_analysis = std::make_unique<TfmAnalysis>(forms);
    if (!Terminated()) m_analysis->show();
}

TPervaneProgram::~TPervaneProgram()
{
    m_analysis.reset();
    m_combInfo.reset();
    m_measure.reset();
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

bool TPervaneProgram::Terminated() const
{
    return ApplicationTerminated();
}

} // namespace perimetry
