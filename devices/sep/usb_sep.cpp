/*
 * Drives an electrical stimulator through commands that each wait for a named reply code. Open
 * sets the mode, reads the identity and repeats the switch-on while the device is busy;
 * SendProgram stops a running output, then sends the parameters before the current. Answers come
 * in through HandleResponse, which leaves them in member fields. The queries reset their field
 * before sending and read it afterwards, so an old answer cannot pass for a new one. The cached on
 * state spares repeated switching and is dropped on a reconnect.
 */
#include "devices/sep/usb_sep.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/stimulus/stim_sep.h"
#include "devices/usb/byte_pack.h"
#include "platform/clock/clock.h"
#include "platform/delphi/format.h"
#include "platform/wait/wait.h"
#include "platform/wait/window_messages.h"

namespace {

struct TCmd
{
    const char *Name;
    int Bytes;
};
// The position gives the code: index 0 is code 1, so DV_ON at index 18 is code 19, as in SepCmd.
// An entry inserted or moved shifts the codes after it.
constexpr TCmd kCommands[] = {{"ACKNL", 4}, {"?0x02", 0}, {"RSSTA", 0},  {"SSTAT", 4}, {"CSTAT", 2}, {"RCSTA", 0},
                              {"SETCU", 4}, {"GETCU", 0}, {"RCUST", 0},  {"CUSTA", 6}, {"STATE", 2}, {"RSTAT", 0},
                              {"PARAM", 8}, {"RPARM", 0}, {"DMODE", 2},  {"RMODE", 0}, {"RISTA", 0}, {"ISTAT", 2},
                              {"DV_ON", 0}, {"DVOFF", 0}, {"DEVID", 42}, {"RDVID", 0}};
constexpr int kCommandCount = int(sizeof(kCommands) / sizeof(kCommands[0]));

// The printable characters (32..126) of Count bytes from Offset, up to the first other one.
QString PrintableText(const uint8_t *Bytes, int Offset, int Count)
{
    QString text;
    for (int i = Offset; i < Offset + Count; ++i) {
        if (Bytes[i] < 32 || Bytes[i] > 126) break;
        text += QChar(Bytes[i]);
    }
    return text;
}
} // namespace

TUSBSep::TUSBSep(QObject *Owner, std::unique_ptr<TSerialTransport> Transport) : TZQUSBDev(Owner, std::move(Transport))
{
    SetFailWhileLost(true);
    // The reopen resets the device (DTR pulse): it is off until it is programmed again.
    SetOnReconnect([this](TSmallCPort *) {
        m_deviceOn = false;
        m_running = false;
    });
}

TUSBSep::~TUSBSep()
{
    // Sends nothing when the cached state is already off. It has to run here, while HandleResponse
    // and the command table still resolve to this class; in the base destructor they no longer
    // would.
    DeviceOff();
}

QString TUSBSep::GetCmdName(uint16_t Code) const
{
    // Code 0 and codes above 22 have no entry and give "?"; code 22 reads index 21.
    return (Code >= 1 && Code <= kCommandCount) ? QLatin1String(kCommands[Code - 1].Name) : QStringLiteral("?");
}

int TUSBSep::GetCmdDataLen(uint16_t Code) const
{
    return (Code >= 1 && Code <= kCommandCount) ? kCommands[Code - 1].Bytes : 0;
}

void TUSBSep::Open(int DeviceType)
{
    if (IsConnected()) return;
    QString name;
    if (DeviceType == dtSep5) {
        WriteDebugLine(kLogSep, QStringLiteral("Open USB-SEP 5mA"));
        name = QStringLiteral("USB_SEP_5");
    } else if (DeviceType == dtSep100) {
        WriteDebugLine(kLogSep, QStringLiteral("Open USB-SEP 100mA"));
        name = QStringLiteral("USB_SEP_100");
    } else {
        WriteDebugLine(kLogSep, QStringLiteral("Open USB-SEP: wrong device id"));
        return;
    }
    SetResetOnReopen(true);
    OpenDevice(name, false);
    m_openError = 0;

    uint8_t *tx = TxPayload();
    tx[0] = 2;
    tx[1] = 0;
    if (!SendCommand(SepCmd::DMODE, SepCmd::ACKNL)) {
        m_openError = ErrNoAnswer;
        return;
    }
    // Only an identity that arrives for this request counts. StoreIdentity leaves the flag false
    // for a reply that is too short, which then ends as ErrNoAnswer as well.
    m_devidReceived = false;
    if (!SendCommand(SepCmd::RDVID, SepCmd::DEVID) || !m_devidReceived) {
        m_openError = ErrNoAnswer;
        return;
    }

    // A busy device is asked again each round, up to a bound: the cached on state would make a
    // repeated switch-on a no-op.
    const qint64 deadline = Clock().NowMs() + SwitchOnTimeoutMs;
    // The deadline is looked at only after a busy reply, so at least one request goes out. With
    // 100 ms between rounds and a bound of 5000 ms there are about 50 rounds at most.
    for (;;) {
        const int status = RequestSwitchOn();
        if (status < 0) {
            m_openError = ErrNoAnswer;
            break;
        }
        if (status == dsBusy) {
            if (Clock().NowMs() >= deadline) {
                m_openError = ErrNoAnswer;
                break;
            }
            (void)WaitProcessingMessages(BusyRoundMs, [] { return false; });
            continue;
        }
        if (status == dsFailure)
            m_openError = ErrDeviceFailure;
        else
            m_deviceOn = true;
        break;
    }
    if (m_openError == 0) {
        // The value 1 fills the two payload bytes. A missing acknowledgement here leaves the open
        // error at 0.
        WriteU16LE(TxPayload(), 1, 1);
        SendCommand(SepCmd::CSTAT, SepCmd::ACKNL);
    }
}

int TUSBSep::RequestSwitchOn()
{
    // HandleResponse overwrites this with byte 2 of the SSTAT reply. A reply under 3 bytes leaves
    // -1, which no uint8_t status can equal, and so counts as no answer.
    m_deviceStatus = -1;
    if (!SendCommand(SepCmd::DV_ON, SepCmd::SSTAT)) return -1;
    return m_deviceStatus;
}

bool TUSBSep::SetDeviceOn(bool On)
{
    if (On == m_deviceOn) return true;
    const bool ok = On ? SendCommand(SepCmd::DV_ON, SepCmd::SSTAT) : SendCommand(SepCmd::DVOFF, SepCmd::ACKNL);
    // The cache follows the device only after a reply, so a failed switch is tried again by the
    // next call.
    if (ok) m_deviceOn = On;
    return ok;
}

bool TUSBSep::Program(const TZQStimSEP &Settings, bool CurrentOnly)
{
    // The first output wins when both are enabled; 0 means neither, which SendProgram logs as a
    // clear.
    const int output = Settings.Enbl1 ? 1 : (Settings.Enbl2 ? 2 : 0);
    return SendProgram(Settings.MaxCurr, Settings.RangeIndexOf(Settings.MaxCurr), output, Settings.PulseLen,
                       Settings.TriggerEdge, Settings.PulseCnt, Settings.PulseDst, Settings.Current, CurrentOnly);
}

bool TUSBSep::ProgramMinimum()
{
    // Keeps the output programmed last and lowers the rest: range code 0, one pulse, current 1.
    const int output = (m_output & 1) ? 1 : ((m_output & 2) ? 2 : 0);
    return SendProgram(1, 0, output, 0, false, 1, 0, 1, false);
}

bool TUSBSep::SendProgram(int MaxCurr, int RangeCode, int Output, int PulseCode, bool RisingEdge, int PulseCount,
                          int PulseDistance, int Current, bool CurrentOnly)
{
    // With CurrentOnly the device keeps its parameters and is not stopped; just the new current
    // goes out.
    if (!CurrentOnly) {
        SetDeviceOn(true);
        m_output = Output;
        if (Output == 0)
            Log(QStringLiteral("Clear SEP called"));
        else
            Log(Format(QStringLiteral("Program SEP called. MaxCurr=%duA, Range=%d, Chans=%d, Pulse=%d"),
                       {MaxCurr, RangeCode, Output, PulseCode}));
        if (IsRunning()) Stop();
        // Filled only after the Stop above, because Stop writes its own command to TxPayload.
        uint8_t *tx = TxPayload();
        tx[0] = uint8_t(RangeCode);
        tx[1] = uint8_t(Output);
        tx[2] = uint8_t(PulseCode);
        tx[3] = RisingEdge ? 1 : 0;
        // Positions in these calls count from 1: 5 and 7 fill bytes 4 to 7, right after tx[3],
        // which makes up the 8 bytes of PARAM.
        WriteU16LE(tx, 5, uint16_t(PulseCount));
        WriteU16LE(tx, 7, uint16_t(PulseDistance));
        if (!SendCommand(SepCmd::PARAM, SepCmd::ACKNL)) {
            // No current is sent after refused parameters, and LastCurrent then reads 0.
            m_current = 0;
            return false;
        }
    }
    return SendCurrent(Current);
}

bool TUSBSep::SendCurrent(int Current)
{
    // Noted before the device answers, so LastCurrent gives the requested value even when SETCU
    // fails.
    m_current = Current;
    Log(QStringLiteral("Program SEP current: ") + QString::number(Current));
    WriteU32LE(TxPayload(), 1, uint32_t(Current));
    return SendCommand(SepCmd::SETCU, SepCmd::ACKNL);
}

bool TUSBSep::Start()
{
    Log(QStringLiteral("Start SEP called"));
    // STATE serves both ways: sent with 1 or 0 it starts or stops, received it answers RSTAT.
    // m_running changes on the received one, not here.
    TxPayload()[0] = 1;
    TxPayload()[1] = 0;
    return SendCommand(SepCmd::STATE, SepCmd::ACKNL);
}

bool TUSBSep::Stop()
{
    Log(QStringLiteral("Stop SEP called"));
    TxPayload()[0] = 0;
    TxPayload()[1] = 0;
    return SendCommand(SepCmd::STATE, SepCmd::ACKNL);
}

bool TUSBSep::IsRunning()
{
    // Asks the device each time; no answer counts as not running.
    m_stateReceived = false;
    return SendCommand(SepCmd::RSTAT, SepCmd::STATE) && m_stateReceived && m_running;
}

bool TUSBSep::GetCurrentStatus(int &Current)
{
    Log(QStringLiteral("Get current status"));
    m_custaReceived = false;
    if (!SendCommand(SepCmd::RCUST, SepCmd::CUSTA) || !m_custaReceived) {
        Current = 0;
        return false;
    }
    // Current is filled in even when a nonzero status makes the result false.
    Current = int(m_custaCurrent);
    return m_custaStatus == 0;
}

void TUSBSep::StoreIdentity()
{
    // The three texts below take 10 + 6 + 10 = 26 bytes; later bytes are not used.
    if (RxLength() < 26) return;
    const uint8_t *p = RxPayload();
    m_devidReceived = true;
    m_identified = true;
    // Without the ini file the device still counts as identified; the texts are just not stored.
    if (TExtInifile *ini = GeneralData().SysIni) {
        ini->WriteString(DeviceName(), QStringLiteral("Serial"), PrintableText(p, 0, 10));
        ini->WriteString(DeviceName(), QStringLiteral("Hardware"), PrintableText(p, 10, 6));
        ini->WriteString(DeviceName(), QStringLiteral("Firmware"), PrintableText(p, 16, 10));
    }
}

void TUSBSep::HandleResponse()
{
    const uint16_t command = RxCommand();
    TZQUSBDev::HandleResponse();
    const uint8_t *p = RxPayload();
    switch (command) {
    case SepCmd::DEVID: StoreIdentity(); break;
    case SepCmd::SSTAT:
        if (RxLength() >= 3) m_deviceStatus = p[2];
        break;
    case SepCmd::STATE:
        if (RxLength() >= 1) {
            m_stateReceived = true;
            m_running = p[0] == 1;
        }
        break;
    case SepCmd::CUSTA: {
        if (RxLength() < 4) break;
        const uint32_t current = ReadU32LE(p, 1);
        // A requested report is kept for GetCurrentStatus; one that comes unasked goes to the
        // notify window.
        if (LastReply() == SepCmd::CUSTA) {
            m_custaReceived = true;
            m_custaCurrent = current;
            // A report of just 4 bytes carries no status and counts as status 0, in order.
            m_custaStatus = RxLength() >= 5 ? p[4] : 0;
        } else if (!PostWindowMessage(m_window, WM_SEPCURRENT, intptr_t(current), 0)) {
            Log(QStringLiteral("Current info but no handler: ") + QString::number(current));
        }
        break;
    }
    default: break;
    }
}
