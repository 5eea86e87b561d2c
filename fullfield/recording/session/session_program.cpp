// Programming the stimulators for the current step: the stimulus block, the fixation and
// spot commands and the stimulus modules, once the stimulation computer is ready.

#include "fullfield/recording/session/port_session.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/stimpc/stim_commands.h"
#include "devices/stimpc/sync_msg_io.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/sep_current.h"
#include "fullfield/recording/core/step_hardware.h"
#include "fullfield/recording/core/stim_block.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace {

// The two waits count for the old message format; SendStimCommand does not pass them on to the
// sync link.
constexpr int kBlockWaitMs = 800;
constexpr int kSpotWaitMs = 100;
// The version carries its decimal digits as hex digits: 0x436 is 4.36.
constexpr uint16_t kMinFreeSpotVersion = 0x436;
constexpr float kMinFreeSpotRadius = 0.01f;
constexpr int kG380BackgroundOnTime = 100;
// Both marks use the top bit, but of different bytes in the fixation command: blinking goes with
// the type, bold with the size.
constexpr int kBlinkBit = 0x80;
constexpr int kBoldBit = 0x80;

// Stores the low byte first and keeps 16 bits. A negative value goes out as two's complement: -500
// is 0xFE0C, sent as 0x0C, 0xFE.
void PutWord(uint8_t *Data, int Value)
{
    Data[0] = uint8_t(Value & 0xFF);
    Data[1] = uint8_t((Value >> 8) & 0xFF);
}

bool IsDataLogger()
{
    const TAduKind kind = GeneralData().AduKind;
    return kind == TAduKind::UsbLogger || kind == TAduKind::UsbLoggerII;
}

// Keeps a part of the window disabled while a programming runs, however it ends.
class TScopedEnable
{
public:
    // An empty function is allowed. Nothing is counted, so if two scopes on the same function were
    // nested, the end of the inner one would enable the part too early.
    explicit TScopedEnable(const std::function<void(bool)> &Enable) : m_enable(Enable)
    {
        if (m_enable) m_enable(false);
    }
    ~TScopedEnable()
    {
        if (m_enable) m_enable(true);
    }
    // A copy would enable the part a second time, at a moment of its own.
    TScopedEnable(const TScopedEnable &) = delete;
    TScopedEnable &operator=(const TScopedEnable &) = delete;

private:
    // This refers to the caller's function and does not copy it, so it must outlive the scope; the
    // members of Hooks do.
    const std::function<void(bool)> &m_enable;
};

// Set while a programming runs, however it ends.
class TScopedFlag
{
public:
    // The earlier value is not kept: the flag is false afterwards even if it was already true
    // before.
    explicit TScopedFlag(bool &Flag) : m_flag(Flag) { m_flag = true; }
    ~TScopedFlag() { m_flag = false; }
    TScopedFlag(const TScopedFlag &) = delete;
    TScopedFlag &operator=(const TScopedFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace

// Sets up the local devices first, then sends the block to the stimulation computer, and the spot
// last. A reset can run without a step; otherwise a missing step ends it before anything is sent.
void TPortSession::ProgramPatternStimulator(bool Reset)
{
    const TScopedEnable disabled(Hooks.EnableWindow);
    // Cleared ahead of the early returns, so an acoustic step before this one leaves no trace; the
    // acoustic cases below set it again.
    FAEPStep = false;
    TTestSet *step = CurrentStep();
    if (Reset) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("program pattern (reset)"));
        if (m_g380) (void)m_g380->ProgramFlash(0, kG380BackgroundOnTime);
        if (m_devCtrl) m_devCtrl->ClearOutputProgram();
    } else {
        if (!step) return;
        WriteDebugLine(kLogWorkflow, QStringLiteral("program pattern Stim=") + QString::number(step->StimCode()));
        // A step of another kind gives the Ganzfeld flash program 0, so that what an earlier step
        // programmed does not stay on.
        if (step->StimCode() != StepCode::G380 && m_g380) (void)m_g380->ProgramFlash(0, kG380BackgroundOnTime);
    }

    const std::optional<TStimulusBlock> block = BuildStimulusBlock(step, FStimValues, Reset);
    // Without a block nothing more is sent, and FLastProgramReset keeps its earlier value.
    if (!block) return;

    const int code = step ? step->StimCode() : 0;
    if (Reset) {
        WriteG370Port(*block, true, code);
    } else {
        switch (code) {
        case StepCode::GanzfeldFlash:
        case StepCode::HighFlashGanzfeld: WriteG370Port(*block, false, code); break;
        case StepCode::G380: {
            // With the data loggers the Ganzfeld may be programmed when acquisition starts.
            TExtInifile *ini = GeneralData().ProgIni;
            // Without a program ini file this is false and the Ganzfeld is programmed here. If it
            // is true, the Ganzfeld gets flash program 0 for now.
            const bool onStart =
                IsDataLogger() && ini && ini->ReadBool(QStringLiteral("G380"), QStringLiteral("ProgramOnStart"), false);
            if (onStart) {
                if (m_g380) (void)m_g380->ProgramFlash(0, kG380BackgroundOnTime);
            } else {
                ProgramG380Step();
            }
            break;
        }
        case StepCode::AcousticOld:
        case StepCode::Acoustic: FAEPStep = true; break;
        default: break;
        }
        // This follows for all stimulus codes, also those without a case above.
        ProgramStepHardware(false);
    }
    emit StimulusProgrammed();
    (void)SendStimCommand(C_PATTERN, C_ACK, kBlockWaitMs, int(block->size()), block->data());
    // Called for resets too; steps that are neither a focal nor a free spot pass through it
    // without a command.
    ProgramSpot();
    FLastProgramReset = Reset;
}

void TPortSession::ProgramStepHardware(bool Reset)
{
    if (!m_devCtrl) return;
    TTestSet *step = CurrentStep();
    TStepHardwareContext context;
    context.Window = this;
    context.FlashButtonWindow = FlashButtonReceiver(step);
    context.MGFTrigger = FMGFTrigger;
    context.GFTrigger = FGFTrigger;
    context.FlashTrigger = FFlashTrigger;
    // The leading colons pick the free function; without them the name would find this method
    // instead.
    const TStepHardwareResult result = ::ProgramStepHardware(*m_devCtrl, step, context, Reset);
    // The actual current starts at 0 until a value is reported. The nominal one is also what
    // NextStep hands to a following step that takes the current over.
    if (result.SEPStep) {
        FSEPNominal = result.SEPNominal;
        FSEPActual = 0;
        ShowSEPCurrent(result.SEPMicro);
    }
}

QObject *TPortSession::FlashButtonReceiver(const TTestSet *Step) const
{
    return Hooks.FlashButtonReceiver ? Hooks.FlashButtonReceiver(Step) : nullptr;
}

void TPortSession::ShowSEPCurrent(bool Micro)
{
    const TSEPCurrentDisplay display = SEPCurrentDisplay(FSEPNominal, FSEPActual, FSEPOkRange, Micro);
    if (Hooks.FrontNotify) Hooks.FrontNotify(QStringLiteral("SEP current status"), display.Text, display.Colour);
}

// The fixation comes from the master step of the record, not from the current step. A size of 5 in
// bold is sent as 0x85.
void TPortSession::ProgramFixation()
{
    const TTestSet *master = m_record ? m_record->GetMasterStep() : nullptr;
    if (!master) return;
    const uint8_t data[3] = {uint8_t(FixationTypeCode(master->FixType) + (master->FixBlink ? kBlinkBit : 0)),
                             uint8_t(master->FixSize + (master->FixBold ? kBoldBit : 0)), 0};
    (void)SendStimCommand(C_NEWFIX, C_ACK, 0, 3, data);
    FFixationPending = false;
}

void TPortSession::ProgramSpot()
{
    TTestSet *step = CurrentStep();
    if (!step) return;
    switch (step->StimCode()) {
    case StepCode::FocalSpot: {
        WriteDebugLine(kLogWorkflow, QStringLiteral("program spot hexagon to ") + QString::number(step->Spot));
        const uint8_t data[1] = {uint8_t(step->Spot)};
        (void)SendStimCommand(C_SPOT, C_ACK, kSpotWaitMs, 1, data);
        FSpotPending = false;
        break;
    }
    case StepCode::FreeSpot: {
        // The minimum is written back into the step, so the step itself changes. Sent in
        // thousandths, the smallest radius is 10.
        step->FreeSpotRad = std::max(step->FreeSpotRad, kMinFreeSpotRadius);
        if (FStimValues.Version >= kMinFreeSpotVersion) {
            uint8_t data[6];
            PutWord(data, int(Round(double(step->FreeSpotX) * 1000)));
            PutWord(data + 2, int(Round(double(step->FreeSpotY) * 1000)));
            PutWord(data + 4, int(Round(double(step->FreeSpotRad) * 1000)));
            (void)SendStimCommand(C_FFOSPOT, C_ACK, kSpotWaitMs, 6, data);
        } else {
            ShowTranslatedMessage(
                QStringLiteral("Stimulator must be 4.36 or higher to run \"free focal spot\" examination."));
        }
        // Cleared for a stimulator that is too old as well; otherwise the message would come again
        // with each call of InitProgramAndStatus.
        FSpotPending = false;
        break;
    }
    default: break;
    }
}

// Brings the stimulators in line with the pending flags: either the full programming, or just the
// fixation and spot. While a command is under way or a start or stop is running it leaves the
// flags alone, so a later call catches up.
void TPortSession::InitProgramAndStatus()
{
    if (FSendingCmd || (m_syncLink && m_syncLink->Sending()) || FBusy) return;
    const bool analysisShown = Hooks.AnalysisShown && Hooks.AnalysisShown();
    // The full programming has two causes: the stimulation computer has just reported ready and no
    // analysis is shown, or the program is idle and a new step asked for it.
    if ((!analysisShown && FRunState == rsStimReady) || (FRunState == rsIdle && FReprogram)) {
        const TScopedEnable disabled(Hooks.EnableTestControls);
        const TScopedFlag programming(FProgramming);
        WriteDebugLine(kLogWorkflow, QStringLiteral("init program and status"));
        // The flags are cleared before the work starts, so that a reprogramming asked for while
        // the stimulator's answer is awaited is not lost.
        FReprogram = false;
        FFixationPending = false;
        FSpotPending = false;
        FStimInitPending = false;
        if (Hooks.HideFrontNotify) Hooks.HideFrontNotify();
        emit RunButtonsDisabled();
        // A failing device must not end the clock tick, nor leave the panel disabled.
        try {
            ProgramPatternStimulator(false);
            if (Hooks.ProgramAmplifier) Hooks.ProgramAmplifier();
            SetRunState(rsIdle);
            if (!FBusy) emit StartEnabledChanged(true);
            emit RunButtonsChanged();
            // StartBioClockTimer waits for this flag before it runs the step's automatic action.
            // After an exception it stays false, and the action is held back.
            FStimInitPending = true;
        } catch (const std::exception &e) {
            WriteDebugLine(kLogWorkflow, QStringLiteral("init program failed: ") + QString::fromLocal8Bit(e.what()));
        }
        return;
    }
    // During a measuring run the fixation and spot stay pending until the program is idle; a
    // biosignal run does not hold them up.
    if (FRunState != rsIdle && !FBioMode) return;
    if (FFixationPending) {
        const TScopedEnable disabled(Hooks.EnableTestControls);
        ProgramFixation();
        // ProgramFixation leaves the flag set when there is no master step; clearing it here ends
        // the request in that case too.
        FFixationPending = false;
    }
    if (FSpotPending) {
        const TScopedEnable disabled(Hooks.EnableTestControls);
        ProgramSpot();
        FSpotPending = false;
    }
}
