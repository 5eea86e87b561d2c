// The link to the stimulation computer: sending commands, the greeting, and the messages it
// sends, above all its "alive" reply.

#include "fullfield/recording/session/port_session.h"

#include "common/config/general_data.h"
#include "common/config/settings_access.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/stimdevs/stim_devs.h"
#include "common/translate/translate.h"
#include "devices/stimpc/as_msg_io.h"
#include "devices/stimpc/stim_commands.h"
#include "devices/stimpc/sync_msg_io.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/core/stim_replies.h"
#include "platform/wait/wait.h"

#include <algorithm>

namespace {
// The greeting waits this long for its reply in the old format.
constexpr int kAliveWaitMs = 300;

QString Hex(int Value, int Digits)
{
    return QStringLiteral("%1").arg(Value, Digits, 16, QLatin1Char('0')).toUpper();
}

// Clears a flag when the scope is left, whatever way.
struct TClearOnExit
{
    bool &Flag;
    ~TClearOnExit() { Flag = false; }
};
} // namespace

void TPortSession::CreateStimLink()
{
    if (!GeneralData().StimulatorPC) return;
    const QString port = GetStimulatorComPort();
    const auto baud = uint32_t(GetStimulatorBaudRate());
    if (ProgramSwitches().OldMsgFormat) {
        WriteDebugLine(kLogStimPC, QStringLiteral("Use old msg format"));
        m_oldLink = std::make_unique<TASMsgIO>();
        m_oldLink->SetOnCmdReceive([this](TASMsgIO *Sender, uint8_t Cmd, const uint8_t *Data) {
            HandleStimMessage(Cmd, Data, Sender->ReceivedCount());
        });
        // Without the watchdog the old link would never report the stimulation computer offline.
        m_oldLink->SetWatchTimeouts(true);
        m_oldLink->Open(port, baud);
    } else {
        WriteDebugLine(kLogStimPC, QStringLiteral("Use sync msg format"));
        m_syncLink = std::make_unique<TSyncMsgIO>();
        m_syncLink->SetOnCommand([this](TSyncMsgIO *, const uint8_t *Frame) {
            const int count = std::max(SyncFrameLength(Frame) - SyncHeaderSize, 0);
            HandleStimMessage(Frame[7], Frame + SyncHeaderSize, count);
        });
        m_syncLink->Init(port, baud);
    }
}

bool TPortSession::StimLinkOpen() const
{
    if (m_syncLink) return m_syncLink->IsOpen();
    if (m_oldLink) return m_oldLink->ComRunning();
    return false;
}

bool TPortSession::WaitForStimAnswer(int MaxMs)
{
    if (m_stimMessagesReceived > 0) return true;
    if (!StimLinkOpen()) return false;
    // A handler of the wait may drop the link; the count stays.
    return WaitProcessingMessages(MaxMs, [this] { return m_stimMessagesReceived > 0; });
}

bool TPortSession::SendStimCommand(uint8_t Cmd, uint8_t Reply, int WaitMs, int Count, const uint8_t *Data)
{
    if (m_syncLink) {
        FSendingCmd = true;
        const TClearOnExit clear{FSendingCmd};
        return m_syncLink->SendCmd(Cmd, 0, Count, Data, Reply);
    }
    if (m_oldLink) {
        // The old format greets with its own code.
        m_oldLink->SendCmd(Cmd == C_ALIVE ? uint8_t(0x90) : Cmd, Data, uint16_t(std::max(Count, 0)));
        if (WaitMs > 0) {
            // The window keeps answering meanwhile; handlers that would send check the flag.
            FSendingCmd = true;
            const TClearOnExit clear{FSendingCmd};
            (void)WaitProcessingMessages(WaitMs, [] { return false; });
        }
        return true;
    }
    // Without any link nothing is sent.
    return false;
}

void TPortSession::SendBreak()
{
    if (m_syncLink) {
        if (!m_syncLink->Sending()) (void)m_syncLink->SendBreak();
    } else if (m_oldLink) {
        m_oldLink->SendCmd(C_HALT, nullptr, 0);
    }
}

void TPortSession::GreetStimulator()
{
    SendBreak();
    (void)SendStimCommand(C_ALIVE, C_ALIVE, kAliveWaitMs, 0, nullptr);
}

bool TPortSession::IsStimOffline() const
{
    if (m_syncLink) return m_syncLink->IsOffline();
    if (m_oldLink) return m_oldLink->Offline();
    return false;
}

int TPortSession::GetStimMessageCount() const
{
    if (m_syncLink) return m_syncLink->FramesSent();
    if (m_oldLink) return m_oldLink->FramesSent();
    return 0;
}

bool TPortSession::CommandInFlight() const
{
    return FSendingCmd || (m_syncLink && m_syncLink->Sending());
}

void TPortSession::HandleStimMessage(uint8_t Cmd, const uint8_t *Data, int Count)
{
    ++m_stimMessagesReceived;
    // Missing bytes of a short message read as 0.
    const TStimReplyData d(Data, Count);
    switch (Cmd) {
    case C_ALIVE: HandleAliveReply(Data, Count); break;
    case C_ACK:
        if (d[0] != 0) {
            const QString text = TranslateText(QStringLiteral("System Error: ")) + Hex(d[0], 2);
            WriteDebugLine(kLogStimPC, text);
            emit StatusTextChanged(0, text);
        }
        break;
    case C_SBCINFO: WriteDebugLine(kLogStimPC, QStringLiteral("Info: ") + StimInfoText(Data, Count)); break;
    case C_LOOP: WriteDebugLine(kLogStimPC, QStringLiteral("back to main loop....")); break;
    default: {
        const QString text = TranslateText(QStringLiteral("System error: CMD ")) + Hex(Cmd, 2) + QStringLiteral(", ") +
                             Hex(d[0], 2) + QLatin1Char('/') + Hex(d[1], 2);
        WriteDebugLine(kLogStimPC, text);
        emit StatusTextChanged(0, text);
        break;
    }
    }
}

void TPortSession::HandleAliveReply(const uint8_t *Data, int Count)
{
    WriteDebugLine(kLogCDT, QStringLiteral("got alive msg"));
    if (Count < kAliveDataSize) {
        WriteDebugLine(kLogStimPC, QStringLiteral("alive msg too short (%1 bytes), ignored").arg(Count));
        return;
    }
    const uint8_t before = FRunState;
    SetRunState(rsWaitAlive);
    TProgramSwitches &switches = ProgramSwitches();
    const TAliveReply alive = DecodeAliveReply(Data, Count);
    FStimValues.FrameFrequency = alive.FrameFrequency;
    FStimValues.Version = alive.Version;
    FStimValues.DeviceFlags = alive.DeviceFlags;
    FStimValues.ScreenWidth = alive.ScreenWidth;
    FStimValues.ScreenHeight = alive.ScreenHeight;
    if (alive.ImagingStimulator) switches.ClearImagingOptions();
    if (FStimValues.Version < kMinStimVersion) {
        DropIncompatibleStimulator(FStimValues.Version);
        return;
    }
    if (TExtInifile *prog = GeneralData().ProgIni) {
        prog->WriteString(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W"),
                          QStringLiteral("V") + Hex(FStimValues.Version, 4) + QStringLiteral(", Devs: ") +
                              Hex(FStimValues.DeviceFlags, 4));
        prog->WriteString(QStringLiteral("Stimulus"), QStringLiteral("FrameFrequency"),
                          QString::number(double(FStimValues.FrameFrequency), 'f', 2));
    }
    FStimInitPending = true;
    SetRunState(rsStimReady);
    const TStimDevs *devs = GeneralData().StimDevs;
    FStimValues.ScreenKind =
        TranslateText(StimScreenKind(FStimValues.DeviceFlags, switches, devs && devs->TFTMonitor()));
    emit StimValuesChanged();
    if (m_record) CopyStimValuesToRecord(FStimValues, *m_record);
    if (switches.Visucam || switches.HRA2) {
        if (FStimValues.Version < kMinImagingStimVersion) {
            switches.Visucam = switches.HRA2 = false;
            ShowTranslatedMessage(QStringLiteral("VISUCAM/HRA2/SLO extension requires stim version >= 4.15"));
        } else {
            const uint8_t on = 1;
            (void)SendStimCommand(C_MIRROR, C_ACK, 0, 1, &on);
        }
    }
    if (before == rsAcquiring || before == rsStopping) SetRunState(before);
}

// The program used to end here at once, also in the middle of a recording without asking to
// save it; it now stops what runs, lets the link go and carries on without the stimulation
// computer until it is started again.
void TPortSession::DropIncompatibleStimulator(uint16_t Version)
{
    ShowMessageText(TranslateText(QStringLiteral("Incompatible Stimulator S/W Version: ")) + Hex(Version, 4));
    if (FRunState == rsAcquiring || FAcquiredRecord) StopAcquisition();
    // The link may be in the middle of delivering this very message: it goes once it is done.
    if (m_syncLink) m_syncLink.release()->deleteLater();
    if (m_oldLink) m_oldLink.release()->deleteLater();
    FStimInitPending = true;
    SetRunState(rsIdle);
    emit RunButtonsChanged();
}
