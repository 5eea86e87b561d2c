// The current step's averages cleared: Delete (F4) and a changed electrical stimulator current
// (F5/F6), which programs the stimulator and starts the step's averages anew.

#include "fullfield/recording/session/port_session.h"

#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/sep_current.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

// Clears the current step's averages and tells the window. Nothing happens while a stimulator
// command is in flight; with Ask the new-or-overwrite decision comes first and can end it.
void TPortSession::ClearStep(bool Ask)
{
    if (CommandInFlight() || !m_record) return;
    WriteDebugLine(kLogWorkflow, QStringLiteral("Clear or F5 clicked"));
    TTestSet *step = m_record->GetCurrentStep();
    if (!step) return;
    const bool repeated = step->AvgMode == StepAvgMode::Repeat;
    // The slot of channel 1 stands for the current cycle here; an argument of 0, as used below,
    // clears all cycles.
    const auto clearCycle = [&] {
        step->ClearAverages(FCurSlot[0]);
        emit CycleCleared();
    };
    if (Ask) {
        if (!DecideNewOrOverwrite()) return;
        if (repeated) {
            // Any answer other than Yes or All leaves the averages as they are.
            const int answer = MessageDlg(TranslateText(QStringLiteral("Current cycle=Yes, Abort=No, All cycles=All")),
                                          TMsgDlgType::mtConfirmation, mbYes | mbNo | mbAll);
            if (answer == mrYes) clearCycle();
            if (answer != mrAll) return;
            step->ClearAverages(0);
        } else {
            if (ConfirmYesNo(QStringLiteral("Do you want do clear test data of this step?")) != mrYes) return;
            step->ClearAverages(0);
        }
    } else if (repeated) {
        clearCycle();
    } else {
        step->ClearAverages(0);
    }
    // The flag is recomputed before the signal, so receivers already see whether the record is
    // empty.
    m_record->UpdateEmptyFlag();
    emit StepCleared(true);
}

// Works in two stages: the step's current is changed and shown first, then the stimulator is
// programmed and the averages are cleared if the run state allows it. Without a visible label the
// keys do nothing.
void TPortSession::ChangeSEPCurrent(int Direction)
{
    if (!Hooks.SEPLabelVisible || !Hooks.SEPLabelVisible() || !m_record) return;
    TTestSet *step = m_record->GetCurrentStep();
    if (!step) return;
    WriteDebugLine(kLogSep, QStringLiteral("Change current: %1").arg(Direction < 0 ? -1 : 1));
    step->ChangeSEPCurrent(Direction < 0 ? -1 : 1);
    const bool micro = step->StimCode() == StepCode::SEP5;
    TZQStimSEP &sep = micro ? static_cast<TZQStimSEP &>(step->SEP5()) : static_cast<TZQStimSEP &>(step->SEP100());
    // Current is held in uA: 350 shows as "350uA" on the small stimulator, 12500 as "12.5mA" on
    // the large one.
    const QString current = micro ? QString::number(sep.Current) + QStringLiteral("uA")
                                  : FormatFloat(QStringLiteral("0.#"), sep.Current / 1000.0) + QStringLiteral("mA");
    emit SEPCurrentShown(TranslateText(QStringLiteral("F5/F6: change current, Curr: ")) + current,
                         sep.GetShortName() + QLatin1Char(' ') + step->GetStimulusDescription());
    // An unchanged current, for one, keeps the averages. After a return here the new value stays
    // in the step, and the next stimulated Acquire programs it.
    if (FBioMode || (FRunState != rsAcquiring && FRunState != rsIdle) || sep.Current == FSEPNominal || !m_devCtrl)
        return;
    micro ? m_devCtrl->ProgramSEP5(&sep, true) : m_devCtrl->ProgramSEP100(&sep, true);
    FSEPNominal = sep.Current;
    // The last reading belongs to the old current, so it is dropped before the display is
    // refreshed.
    FSEPActual = kSEPCurrentUnknown;
    ShowSEPCurrent(micro);
    // Sweeps taken at the old current must not be averaged with those at the new one.
    step->ClearAverages(0);
    m_record->UpdateEmptyFlag();
    emit StepCleared(false);
    // One sweep is left out, since it may still have been evoked by the old current; Acquire sets
    // its own count at the next start.
    FSkipCount = 1;
}
