// The Ganzfeld G380 for the current step and its dark illumination, the older Ganzfeld on the
// parallel port, and which stimulators trigger the A/D hardware directly.

#include "fullfield/recording/session/port_session.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/lpt/lpt_port.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/g380_step.h"
#include "fullfield/recording/core/prog_settings.h"

namespace {
// This bit of a step's flash program survives when its dark illumination value replaces the rest:
// a program of 0x2A5 with an illumination of 0x03 is sent as 0x203.
constexpr int kForceBit = 0x200;
constexpr int kG370ControlOffset = 2;
} // namespace

// Returns false without a current step or without a controller, so callers need no check of their
// own.
bool TPortSession::ProgramG380Mode(bool Force)
{
    TTestSet *step = CurrentStep();
    if (!step || !m_g380) return false;
    return ProgramG380StepMode(*m_g380, *step, Force);
}

void TPortSession::ProgramG380Step()
{
    if (!ProgramG380Mode(false)) {
        ShowTranslatedMessage(QStringLiteral("G380 error: cannot program device"));
        return;
    }
    // The controller can be dereferenced here because ProgramG380Mode has already failed if there
    // was none.
    if (const std::optional<TG380Notice> notice = G380UltravioletNotice(*m_g380); notice && Hooks.FrontNotify)
        Hooks.FrontNotify(TranslateText(notice->Caption), TranslateText(notice->Text), notice->Colour);
}

bool TPortSession::SetGFIllumination(bool On)
{
    // A biosignal run may go on with the light, a measuring run may not. The refusal is signalled
    // as well, so that a switch which already shows "on" falls back.
    if (FRunState != rsIdle && !FBioMode) {
        ShowTranslatedMessage(QStringLiteral("Stop first!"));
        FGFIllumination = false;
        emit GFIlluminationChanged(false);
        return false;
    }
    FGFIllumination = On;
    const TTestSet *step = CurrentStep();
    if (On) {
        WriteDebugLine(kLogG380, QStringLiteral("switch on dark illum."));
        if (m_g380 && step)
            (void)m_g380->ProgramFlash(uint32_t((step->FlashProgram & kForceBit) | step->DarkIllumination),
                                       step->FlashOnTime);
    } else {
        // Switching off programs the step's normal mode again, which replaces the dark
        // illumination.
        WriteDebugLine(kLogG380, QStringLiteral("switch of dark illum."));
        (void)ProgramG380Mode(false);
    }
    // The result tells that the switch was accepted, not that the device took it: it is also true
    // without a Ganzfeld or a step.
    return true;
}

// StartStop and StartBiosignal call this before a run. With the light already off it returns at
// once, which spares the device a second programming.
void TPortSession::SwitchOffGFIllumination()
{
    if (!FGFIllumination) return;
    FGFIllumination = false;
    emit GFIlluminationChanged(false);
    (void)ProgramG380Mode(false);
}

void TPortSession::WriteG370Port(const TStimulusBlock &Block, bool Reset, int StimCode)
{
    if (FG370LptPort == 0) return;
    const uint16_t address = uint16_t(FG370LptPort);
    LptWriteByte(address, G370Byte(Block, Reset));
    // The control register of a parallel port lies two above its data register, for example 0x37A
    // for a port at 0x378.
    LptWriteByte(uint16_t(address + kG370ControlOffset), G370ControlByte(StimCode));
}

// The port stays 0 when the setting is missing, and goes back to 0 when the port driver cannot be
// loaded; WriteG370Port takes 0 as "no device" and writes nothing.
void TPortSession::LoadG370Port()
{
    const TExtInifile *sys = GeneralData().SysIni;
    FG370LptPort = sys ? sys->ReadInteger(QStringLiteral("Controls"), QStringLiteral("G370LPT"), 0) : 0;
    if (FG370LptPort == 0) return;
    // The padding gives at least three hex digits, so 956 is logged as 0x3BC; the upper case
    // applies to the digits and not to the prefix.
    WriteDebugLine(kLogG380, QStringLiteral("found LPT G370 mode @0x") +
                                 QStringLiteral("%1").arg(FG370LptPort, 3, 16, QLatin1Char('0')).toUpper());
    if (!LptInit()) {
        ShowMessageText(QStringLiteral("DLL Init G370 LPT failed: inpout32.dll"));
        FG370LptPort = 0;
    }
}

void TPortSession::ReadTriggerRouting()
{
    const TGeneralData &g = GeneralData();
    // With a data logger the settings decide, whatever connector board is set, and the defaults
    // differ: off for GF, on for the other two.
    if (g.AduKind == TAduKind::UsbLogger || g.AduKind == TAduKind::UsbLoggerII) {
        FMGFTrigger = ProgBool(QStringLiteral("Controls"), QStringLiteral("MGF_KPCI_Trigger"), true);
        FGFTrigger = ProgBool(QStringLiteral("Controls"), QStringLiteral("GF_KPCI_Trigger"), false);
        FFlashTrigger = ProgBool(QStringLiteral("Controls"), QStringLiteral("Flash_KPCI_Trigger"), true);
    } else {
        const bool board = g.ConnectorBoard != TConnectorBoard::None;
        // Without a board all three are off. A board without a stimulation computer turns all
        // three on; with both, each setting is read and is off by default.
        FMGFTrigger = FGFTrigger = FFlashTrigger = !g.StimulatorPC && board;
        if (board && g.StimulatorPC) {
            FMGFTrigger = ProgBool(QStringLiteral("Controls"), QStringLiteral("MGF_KPCI_Trigger"), false);
            FGFTrigger = ProgBool(QStringLiteral("Controls"), QStringLiteral("GF_KPCI_Trigger"), false);
            FFlashTrigger = ProgBool(QStringLiteral("Controls"), QStringLiteral("Flash_KPCI_Trigger"), false);
        }
    }
}
