// Programming the stimulators for the current step: the stimulus block, the fixation and
// spot commands, the stimulus modules and the older Ganzfeld on the parallel port.

#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/lpt/lpt_port.h"
#include "devices/stimpc/stim_commands.h"
#include "fullfield/model/dialogs/front_notify_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/log_levels.h"
#include "fullfield/recording/core/sep_current.h"
#include "fullfield/recording/core/step_hardware.h"
#include "fullfield/recording/core/stim_block.h"
#include "fullfield/recording/port/scoped_disable.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>

namespace {

constexpr int kBlockWaitMs = 800;
constexpr int kSpotWaitMs = 100;
// The version is held as hexadecimal digits, so 0x436 is the 4.36 named in the message of
// ProgramSpot.
constexpr uint16_t kMinFreeSpotVersion = 0x436;
constexpr float kMinFreeSpotRadius = 0.01f;
constexpr int kG380BackgroundOnTime = 100;
constexpr int kBlinkBit = 0x80;
constexpr int kBoldBit = 0x80;
constexpr int kG370ControlOffset = 2;

// Stores the low 16 bits with the low byte first. Negative values go out in two's complement:
// -1500 is 0xFA24 and becomes 0x24, 0xFA.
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

} // namespace

// With Reset the stimulators are quieted, which works without a step; otherwise a current step is
// required. The order is G380 and outputs, then the port or step hardware, then the stimulus
// block, and last the spot command.
void TfmPort::ProgramPatternStimulator(bool Reset)
{
    // Keeps the window disabled until the method is left, early returns included.
    TScopedDisable disabled(this);
    m_session->FAEPStep = false;
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (Reset) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("program pattern (reset)"));
        if (G380()) (void)G380()->ProgramFlash(0, kG380BackgroundOnTime);
        if (DevCtrl()) DevCtrl()->ClearOutputProgram();
    } else {
        if (!step) return;
        WriteDebugLine(kLogWorkflow, QStringLiteral("program pattern Stim=") + QString::number(step->StimCode()));
        // A step for another stimulator must not leave the G380 running its former program, so it
        // is set to flash 0 first.
        if (step->StimCode() != StepCode::G380 && G380()) (void)G380()->ProgramFlash(0, kG380BackgroundOnTime);
    }

    const std::optional<TStimulusBlock> block = BuildStimulusBlock(step, m_session->FStimValues, Reset);
    // Without a block the method ends here: no port is written, no command is sent and
    // FLastProgramReset keeps its value. FAEPStep has already been cleared by then.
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
            // Without an ini file, or without the entry, the answer is false and the Ganzfeld is
            // programmed at once.
            const bool onStart =
                IsDataLogger() && ini && ini->ReadBool(QStringLiteral("G380"), QStringLiteral("ProgramOnStart"), false);
            if (onStart) {
                // Until acquisition starts, the Ganzfeld is held at flash 0 rather than keeping
                // the previous step's program.
                if (G380()) (void)G380()->ProgramFlash(0, kG380BackgroundOnTime);
            } else {
                ProgramG380Step();
            }
            break;
        }
        case StepCode::AcousticOld:
        case StepCode::Acoustic: m_session->FAEPStep = true; break;
        default: break;
        }
        // Runs for every step code, including those the switch leaves to its default.
        ProgramStepHardware(false);
    }
    ShowStimulusInfo();
    (void)m_session->SendStimCommand(C_PATTERN, C_ACK, kBlockWaitMs, int(block->size()), block->data());
    // The spot has a command of its own, sent after the block. For steps other than the two spot
    // kinds the call does nothing.
    ProgramSpot();
    m_session->FLastProgramReset = Reset;
}

void TfmPort::WriteG370Port(const TStimulusBlock &Block, bool Reset, int StimCode)
{
    // Address 0 means there is no port to write to.
    if (FG370LptPort == 0) return;
    const uint16_t address = uint16_t(FG370LptPort);
    LptWriteByte(address, G370Byte(Block, Reset));
    // The control byte goes two addresses above the data byte: with a base of 0x378 it is written
    // to 0x37A. It depends on the step code, not on Reset.
    LptWriteByte(uint16_t(address + kG370ControlOffset), G370ControlByte(StimCode));
}

void TfmPort::ProgramStepHardware(bool Reset)
{
    if (!DevCtrl()) return;
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    TStepHardwareContext context;
    context.Window = this;
    context.FlashButtonWindow = FlashButtonWindow(step);
    context.MGFTrigger = FMGFTrigger;
    context.GFTrigger = FGFTrigger;
    context.FlashTrigger = FFlashTrigger;
    // The leading :: selects the free function; without it the name would find this method.
    const TStepHardwareResult result = ::ProgramStepHardware(*DevCtrl(), step, context, Reset);
    // Only a result marked as a SEP step touches the current values. The nominal current is taken
    // over and the actual one starts again from 0 before both are displayed.
    if (result.SEPStep) {
        m_session->FSEPNominal = result.SEPNominal;
        m_session->FSEPActual = 0;
        ShowSEPCurrent(result.SEPMicro);
    }
}

QObject *TfmPort::FlashButtonWindow(const TTestSet *Step)
{
    // Button presses of the flash unit only count for its own steps on the Recording page.
    const bool wanted = Step && Step->StimCode() == StepCode::Nidlux && Step->NidluxSettings.ButtonActive &&
                        pcPort->currentWidget() == tsTest;
    // Null means that no window is to receive the button presses.
    return wanted ? this : nullptr;
}

void TfmPort::ShowSEPCurrent(bool Micro)
{
    const TSEPCurrentDisplay display =
        SEPCurrentDisplay(m_session->FSEPNominal, m_session->FSEPActual, FSEPOkRange, Micro);
    ShowFrontNotify(QStringLiteral("SEP current status"), display.Text, GeneralData().ProgIni, display.Colour);
}

void TfmPort::ProgramFixation()
{
    // Fixation is taken from the master step, not from the current one.
    const TTestSet *master = Record() ? Record()->GetMasterStep() : nullptr;
    if (!master) return;
    // The top bit of the first byte carries blinking and that of the second carries bold, so the
    // type code and the size must stay below 128. A bold size of 5 is sent as 0x85.
    const uint8_t data[3] = {uint8_t(FixationTypeCode(master->FixType) + (master->FixBlink ? kBlinkBit : 0)),
                             uint8_t(master->FixSize + (master->FixBold ? kBoldBit : 0)), 0};
    (void)m_session->SendStimCommand(C_NEWFIX, C_ACK, 0, 3, data);
    // Cleared whatever the command returned, as its result is dropped.
    m_session->FFixationPending = false;
}

void TfmPort::ProgramSpot()
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    switch (step->StimCode()) {
    case StepCode::FocalSpot: {
        WriteDebugLine(kLogWorkflow, QStringLiteral("program spot hexagon to ") + QString::number(step->Spot));
        const uint8_t data[1] = {uint8_t(step->Spot)};
        (void)m_session->SendStimCommand(C_SPOT, C_ACK, kSpotWaitMs, 1, data);
        m_session->FSpotPending = false;
        break;
    }
    case StepCode::FreeSpot: {
        // The minimum is written back into the step, so a radius of 0 becomes 0.01 in the record
        // and goes out as 10. This happens even when the version is too low to send it.
        step->FreeSpotRad = std::max(step->FreeSpotRad, kMinFreeSpotRadius);
        if (m_session->FStimValues.Version >= kMinFreeSpotVersion) {
            uint8_t data[6];
            // The three values are sent as thousandths in 16-bit words: an X of 1.5 becomes 1500,
            // bytes 0xDC, 0x05. X and Y may be negative.
            PutWord(data, int(Round(double(step->FreeSpotX) * 1000)));
            PutWord(data + 2, int(Round(double(step->FreeSpotY) * 1000)));
            PutWord(data + 4, int(Round(double(step->FreeSpotRad) * 1000)));
            (void)m_session->SendStimCommand(C_FFOSPOT, C_ACK, kSpotWaitMs, 6, data);
        } else {
            ShowTranslatedMessage(
                QStringLiteral("Stimulator must be 4.36 or higher to run \"free focal spot\" examination."));
        }
        // Cleared on both branches, so a stimulator that is too old does not leave the spot
        // pending.
        m_session->FSpotPending = false;
        break;
    }
    default: break;
    }
}
