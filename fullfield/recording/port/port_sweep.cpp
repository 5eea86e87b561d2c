// The electrical stimulator's current changed by the keys, and the alarm timer of a step.

#include "fullfield/recording/port/port_form.h"

#include "common/log/debug_log.h"
#include "common/sound/alarm_timer_form.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/log_levels.h"
#include "platform/delphi/format.h"

#include <QPushButton>
#include <QTabWidget>

namespace {
constexpr int kSEPUnknown = 999999;
} // namespace

void TfmPort::ChangeSEPCurrent(int Direction)
{
    if (!SEPLabelVisible() || !Record()) return;
    TTestSet *step = Record()->GetCurrentStep();
    if (!step) return;
    WriteDebugLine(kLogSep, QStringLiteral("Change current: %1").arg(Direction < 0 ? -1 : 1));
    step->ChangeSEPCurrent(Direction < 0 ? -1 : 1);
    const bool micro = step->StimCode() == StepCode::SEP5;
    TZQStimSEP &sep = micro ? static_cast<TZQStimSEP &>(step->SEP5()) : static_cast<TZQStimSEP &>(step->SEP100());
    const QString current = micro ? QString::number(sep.Current) + QStringLiteral("uA")
                                  : FormatFloat(QStringLiteral("0.#"), sep.Current / 1000.0) + QStringLiteral("mA");
    ShowSEPLabel(TranslateText(QStringLiteral("F5/F6: change current, Curr: ")) + current);
    ShowSEPCaption(sep.GetShortName() + QLatin1Char(' ') + step->GetStimulusDescription());
    if (m_session->FBioMode || (m_session->FRunState != rsAcquiring && m_session->FRunState != rsIdle) ||
        sep.Current == m_session->FSEPNominal || !DevCtrl())
        return;
    micro ? DevCtrl()->ProgramSEP5(&sep, true) : DevCtrl()->ProgramSEP100(&sep, true);
    m_session->FSEPNominal = sep.Current;
    m_session->FSEPActual = kSEPUnknown;
    m_session->ShowSEPCurrent(micro);
    step->ClearAverages(0);
    Record()->UpdateEmptyFlag();
    RedrawRecordedCurves();
    FillCycleList();
    UpdateStepList();
    m_session->FSkipCount = 1;
}

void TfmPort::RunAlarmTimer()
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    if (DevCtrl()) DevCtrl()->SetFlashButtonNotify(nullptr);
    TfmAlrmTimer alarm(this);
    // Its "Impedance" runs the page's own impedance test.
    (void)alarm.Execute(step->AlarmMinutes * 60, true, FDarkRoom, btnCalImp);
    if (DevCtrl() && pcPort->currentWidget() == tsTest) DevCtrl()->SetFlashButtonNotify(FlashButtonWindow(step));
}
