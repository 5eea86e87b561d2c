// The stimulus modules and the trigger routing of a step.

#include "fullfield/recording/core/step_hardware.h"

#include "common/config/general_data.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/run_states.h"
#include "fullfield/recording/core/stim_block.h"

namespace {

// Decides two things: how an Led step is sent out, and whether ProgramStepHardware goes on without
// a connector board.
bool IsDataLogger(TAduKind Kind)
{
    return Kind == TAduKind::UsbLogger || Kind == TAduKind::UsbLoggerII;
}

// A flash sequence always runs from the stimulation computer; otherwise the module's trigger
// comes from there unless the A/D hardware triggers it.
bool SBCTriggerRule(const TTestSet &Step, bool HardwareTrigger)
{
    return Step.Flash2 >= 1 || !HardwareTrigger;
}

// First of two passes over the stimulus code. It programs the modules that have settings of their
// own and fills the SEP fields of Result. Codes without a case here, such as FlashGoggles, only
// get their output program cleared and are handled afterwards by ProgramTriggerRoute.
void ProgramModule(TDevCtrl &Ctrl, const TTestSet &Step, const TStepHardwareContext &Context,
                   TStepHardwareResult &Result)
{
    const int code = Step.StimCode();
    const uint8_t program = StepProgramCode(Step);
    switch (code) {
    case StepCode::Nidlux:
        Ctrl.ProgramFlashDevice(Step.NidluxSettings);
        // ProgramStepHardware has removed the previous window before this call, so button presses
        // are reported only for this code, and not at all when the context's window is null.
        Ctrl.SetFlashButtonNotify(Context.FlashButtonWindow);
        break;
    case StepCode::Acoustic: {
        // The array carries no names, so the order Program, CorrLen, Spare is what tells the words
        // apart.
        const uint32_t words[3] = {uint32_t(Step.AEPSettings.Program), uint32_t(Step.AEPSettings.CorrLen),
                                   uint32_t(Step.AEPSettings.Spare)};
        (void)Ctrl.ProgramAEPA(words);
        break;
    }
    case StepCode::SEP5:
        Ctrl.SetSEP5Notify(Context.Window);
        Ctrl.ProgramSEP5(&Step.SEP5(), false);
        Result.SEPStep = true;
        // SEP100 leaves this flag false, which makes its current appear in mA.
        Result.SEPMicro = true;
        Result.SEPNominal = Step.SEP5().Current;
        break;
    case StepCode::SEP100:
        Ctrl.SetSEP100Notify(Context.Window);
        Ctrl.ProgramSEP100(&Step.SEP100(), false);
        Result.SEPStep = true;
        Result.SEPNominal = Step.SEP100().Current;
        break;
    case StepCode::MiniGanzfeld2:
    case StepCode::GoggleEyeLevel:
    case StepCode::GoggleEyeLevel2: Ctrl.ProgramExternalOutput(code, program, Step.BackLight); break;
    case StepCode::Led:
        if (IsDataLogger(GeneralData().AduKind)) {
            // The program fits in the low byte and the location goes above it: location 2 with
            // program 5 gives 517.
            Ctrl.ProgramExternalOutput(code, Step.PatternLocation * 256 + program, Step.BackLight);
        } else {
            // ProgramTriggerRoute has no case for Led, so the trigger must be settled here.
            Ctrl.SetSBCTrigger(SBCTriggerRule(Step, Context.MGFTrigger));
            Ctrl.ProgramMGF(program);
        }
        break;
    default: Ctrl.ClearOutputProgram(); break;
    }
}

// Assigns the controller's Ganzfeld fields first and then has them programmed. The fields belong
// to the controller and outlast a step, so the flags are written when false too; otherwise a
// backlight from the step before could remain set.
void ProgramBusGanzfeld(TDevCtrl &Ctrl, const TTestSet &Step, uint8_t Program)
{
    const bool highFrequency = Step.StimCode() == StepCode::HighFlashGanzfeld;
    // Only the low three bits of the program are used: 10 becomes 2.
    Ctrl.GFMode = uint8_t(Program & 7);
    Ctrl.GFLo3 = Step.FixType != 0;
    // At most one of the three backlight flags is set: BackLight 2 sets GFLo5 alone, 0 sets none.
    Ctrl.GFLo4 = Step.BackLight == 1;
    Ctrl.GFLo5 = Step.BackLight == 2;
    Ctrl.GFLo6 = Step.BackLight == 3;
    Ctrl.GFLo7 = highFrequency;
    Ctrl.GFHiTop = highFrequency ? uint8_t(Program & 7) : 0;
    Ctrl.ProgramGanzfeld();
}

// Second pass, after ProgramModule: chooses where the trigger comes from and programs the modules
// that depend on that choice. Where SetSBCTrigger is used, it comes before the module is
// programmed. Codes that ProgramModule has finished, such as Nidlux or Acoustic, fall to the
// default.
void ProgramTriggerRoute(TDevCtrl &Ctrl, const TTestSet &Step, const TStepHardwareContext &Context)
{
    const int code = Step.StimCode();
    const uint8_t program = StepProgramCode(Step);
    switch (code) {
    case StepCode::PatternReversal:
    case StepCode::PatternFlash:
    case StepCode::PatternOn:
    case StepCode::PatternOff:
    case StepCode::SequenceStim:
    case StepCode::DartboardReversal:
    case StepCode::DartboardOn:
    case StepCode::DartboardOff:
    case StepCode::DartboardFlash:
    case StepCode::ExternalFirst:
    case StepCode::ExternalFirst + 1:
    case StepCode::FocalSpot:
    // These codes do not consult the trigger flags of the context.
    case StepCode::FreeSpot: Ctrl.SelectSBCTriggerOnly(); break;
    case StepCode::FlashGoggles:
        Ctrl.SetSBCTrigger(SBCTriggerRule(Step, Context.FlashTrigger));
        Ctrl.ProgramFlashGoggles(program);
        break;
    case StepCode::MiniGanzfeld:
        Ctrl.SetSBCTrigger(SBCTriggerRule(Step, Context.MGFTrigger));
        Ctrl.ProgramMGF(program);
        break;
    case StepCode::GanzfeldFlash:
    case StepCode::HighFlashGanzfeld:
        Ctrl.SetSBCTrigger(SBCTriggerRule(Step, Context.GFTrigger));
        ProgramBusGanzfeld(Ctrl, Step, program);
        break;
    case StepCode::G380:
        // A flicker runs on the Ganzfeld's own clock: its trigger comes in on the BNC input.
        if (Step.G380Mode == G380StepMode::Flicker) {
            Ctrl.ProgramG380Trigger(true);
        } else {
            Ctrl.SetSBCTrigger(SBCTriggerRule(Step, Context.GFTrigger));
            Ctrl.ProgramG380Trigger(false);
        }
        break;
    case StepCode::ExternalOutput:
        // The step names its own trigger input and output. ProgramStepHardware later reads this
        // TrigIn back as the trigger source.
        Ctrl.TrigIn = Step.ExtSrc;
        Ctrl.TrigOut = Step.ExtOut;
        Ctrl.ActiveModule = 0;
        Ctrl.ProgramModuleAndTrigger();
        break;
    case StepCode::HandFlash:
        Ctrl.SetSBCTrigger(SBCTriggerRule(Step, Context.GFTrigger));
        Ctrl.GFMode = uint8_t(program & 7);
        Ctrl.GFLo4 = Step.BackLight == 1;
        Ctrl.ProgramGanzfeld();
        break;
    case StepCode::HandPattern: Ctrl.ProgramPatternHH(); break;
    default: break;
    }
}

} // namespace

// The order matters: modules first, then the route, then reading the trigger input, and last
// switching it off.
TStepHardwareResult ProgramStepHardware(TDevCtrl &Ctrl, const TTestSet *Step, const TStepHardwareContext &Context,
                                        bool Reset)
{
    TStepHardwareResult result;
    Ctrl.SetBioMode(true);
    // Drops the window of an earlier step, even when nothing is programmed below.
    Ctrl.SetFlashButtonNotify(nullptr);
    const TGeneralData &data = GeneralData();
    // A data logger goes on without a connector board. Other hardware without one returns here
    // with Programmed false and leaves GTriggerSource as it was.
    if (!IsDataLogger(data.AduKind) && data.ConnectorBoard == TConnectorBoard::None) return result;
    // A null Step takes the reset branch too, so the branch below can dereference it.
    if (Reset || !Step) {
        Ctrl.ResetAllModules();
    } else {
        ProgramModule(Ctrl, *Step, Context, result);
        ProgramTriggerRoute(Ctrl, *Step, Context);
    }
    result.Programmed = true;
    // TrigIn must be read before it is set to off below; afterwards only the result and
    // GTriggerSource still hold the input the step needs.
    result.TriggerSource = Ctrl.TrigIn;
    GTriggerSource() = Ctrl.TrigIn;
    Ctrl.TrigIn = TDevCtrl::tiOff;
    Ctrl.ProgramTrigger();
    return result;
}
