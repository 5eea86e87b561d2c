/*
 * Drives a data logger with two FTDI channels: commands and replies use the control device,
 * samples stream in over a separate data device. Open reads calibration, logger and VQTR
 * information, each adding a bit to StateBits, and the data channel opens only when all three are
 * in. SetADParameters sizes the blocks and programs the logger, and Start begins the stream.
 * DataReceived cuts the bytes into frames, one per sample, and fills a block; full blocks are
 * announced and GetVoltageBlock hands out the oldest. m_busy keeps Start, Stop and ProgramDevice
 * from running inside one another.
 */
#include "devices/usblx2/usb_lx2.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/stimdevs/def_dc.h"
#include "common/stimdevs/stim_devs.h"
#include "common/translate/translate_errors.h"
#include "devices/ftdi/ftdi_dev.h"
#include "devices/ftdi/ftdi_wrapper.h"
#include "devices/usb/byte_pack.h"
#include "devices/usblx2/vqtr.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/wait/wait.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kCtrlBlockSize = 1024;
constexpr int kOpenDataBlockSize = 10240;
// Start closes the data device and opens it again with this larger block.
constexpr int kRunDataBlockSize = 31744;
constexpr int kStopWaitMs = 2000;
constexpr int kStopPollMs = 100;
constexpr uint8_t kSamplingBit = 8;
// Set in a frame's status byte; on the first sample of a block it ends the wait for the trigger.
constexpr uint8_t kTriggerMark = 0x80;
constexpr uint8_t kFifoOverflow = 0x80;
constexpr uint32_t kAepClearWord = 0x2000000;
constexpr int kAepProgram = 51;
constexpr int kAepDevice = 161;
// Rows of the device table with this bit depend on a VQTR module; UpdateStimDevs leaves the others
// alone.
constexpr int kNeedsVQTR = 0x10;
const QString kSection = QStringLiteral("USBLXII");

// The same code stands for different commands at the two bus addresses, so an entry has a name and
// a data length for each. A null module name means that the code is not defined for the module.
struct TCmdName
{
    const char *Logger;
    const char *Module;
    int LoggerLen;
    int ModuleLen;
};

// Looked up by code minus 1, so the order is the protocol's numbering and entries must not be
// moved. Code 3 is SINFO for both, with 256 bytes from the logger and 272 from the module.
constexpr std::array<TCmdName, 17> kCommands{{
    {"ACKNL", "ACKNL", 4, 4},
    {"RINFO", "RINFO", 0, 0},
    {"SINFO", "SINFO", 256, 272},
    {"RAMPL", "RSDAT", 4, 0},
    {"AMPLD", "SDATA", 20, 4},
    {"RAEPD", "ROPMD", 0, 4},
    {"AEPDT", "OPMOD", 4, 228},
    {"RMCFG", "RSTIM", 0, 0},
    {"MCONF", "STIMD", 24, 224},
    {"RSTAT", "RBGMD", 0, 0},
    {"MSTAT", "BGMOD", 4, 4},
    {"RTRIG", nullptr, 0, 0},
    {"TRIGG", nullptr, 4, 0},
    {"RCADL", nullptr, 0, 0},
    {"CALDT", nullptr, 128, 0},
    {"RTINT", nullptr, 0, 0},
    {"TRGIN", nullptr, 8, 0},
}};

// Gives null for code 0 and for codes above 17, which the callers have to check.
const TCmdName *Command(uint16_t Code)
{
    return Code >= 1 && Code <= kCommands.size() ? &kCommands[Code - 1] : nullptr;
}

QString AIModeName(TLX2AIMode Mode)
{
    // In the order of the enum, as the mode's value is the index.
    static const char *const names[] = {"stopped", "stopping", "sampling", "trigger", "single"};
    return QLatin1String(names[int(Mode)]);
}

// The text ends at the first 0 or at Size, so a field filled to its last byte is not read beyond
// its end.
QString FixedText(const uint8_t *Data, int Size)
{
    int n = 0;
    while (n < Size && Data[n] != 0)
        ++n;
    return QString::fromLatin1(reinterpret_cast<const char *>(Data), n);
}

TExtInifile *SysIni()
{
    return GeneralData().SysIni;
}

std::unique_ptr<TUSBLX2> &Instance()
{
    static std::unique_ptr<TUSBLX2> instance;
    return instance;
}

} // namespace

// The instance is freed through FreeLX2 only, so no owner may delete it as well.
TUSBLX2 *CreateLX2(QObject *)
{
    if (!Instance()) Instance() = std::make_unique<TUSBLX2>(nullptr);
    return Instance().get();
}

TUSBLX2 *GetLX2()
{
    return Instance().get();
}

// Pointers obtained from CreateLX2 or GetLX2 are invalid after this. GetLX2 then returns null
// until CreateLX2 builds a new object.
void FreeLX2()
{
    Instance().reset();
}

// Finds the two devices but does not open them. The data device is looked up by the control
// device's serial number, so that both channels belong to the same logger. Without a control
// device, the devices that were found are listed in the log.
TUSBLX2::TUSBLX2(QObject *Owner) : TFTDICtrlDev(Owner)
{
    SetHeaderLength(12);
    SetLogBit(kLogADU);
    const TFTDIDevInfoList list = EnumerateFTDIDevices();
    TFTDIWrapper &ftdi = GetFTDIWrapper();
    // Written ahead of the test for an empty list, so the ini shows the library's load result even
    // when no device is found.
    if (TExtInifile *ini = SysIni()) ini->WriteString(kSection, QStringLiteral("FTDILib"), ftdi.LoadErrorText());
    if (list.isEmpty()) return;
    TFTDIDev *ctrl = FindCtrlDevice(this, list);
    if (ctrl) {
        m_dataDev = FindDataDevice(this, list, ctrl->Info().SerialNumber);
        if (!m_dataDev) WriteDebugLine(kLogADU, QStringLiteral("LX2 data device not found"));
        SetControlDevice(ctrl);
    } else {
        WriteDebugLine(kLogADU, QStringLiteral("LX2 ctrl device not found"));
        for (int i = 0; i < list.size(); ++i)
            WriteDebugLine(kLogADU, Format(QStringLiteral("%d: \"%s\" \"%s\" %d"),
                                           {i, list[i]->Description, list[i]->SerialNumber, int(list[i]->ID)}));
    }
}

TUSBLX2::~TUSBLX2()
{
    // Deleted before the blocks, because its data handler writes into them.
    delete m_dataDev;
    m_dataDev = nullptr;
    FreeBlocks();
}

// A code without a name still gives a readable text: code 30 becomes LX2_C30 for the logger,
// CSM_C30 for the module and D5-C30 for address 5.
QString TUSBLX2::GetCmdName(int Address, uint16_t Cmd) const
{
    const TCmdName *entry = Command(Cmd);
    if (Address == LX2Address)
        return entry && entry->Logger ? QLatin1String(entry->Logger) : QStringLiteral("LX2_C") + QString::number(Cmd);
    if (Address == VQTRAddress)
        return entry && entry->Module ? QLatin1String(entry->Module) : QStringLiteral("CSM_C") + QString::number(Cmd);
    return QStringLiteral("D") + QString::number(Address) + QStringLiteral("-C") + QString::number(Cmd);
}

int TUSBLX2::GetCmdDataLen(int Address, uint16_t Cmd) const
{
    const TCmdName *entry = Command(Cmd);
    if (!entry) return 0;
    if (Address == LX2Address) return entry->LoggerLen;
    if (Address == VQTRAddress) return entry->Module ? entry->ModuleLen : 0;
    return 0;
}

bool TUSBLX2::IsAckError() const
{
    return AckCode() != 0;
}

void TUSBLX2::SetAIMode(TLX2AIMode Mode)
{
    if (Mode == m_aiMode) return;
    WriteDebugLine(kLogADU, QStringLiteral("Set AIMode from ") + AIModeName(m_aiMode) + QStringLiteral(" to ") +
                                AIModeName(Mode));
    m_aiMode = Mode;
}

void TUSBLX2::SetOnTaskDone(TNotify Handler)
{
    WriteDebugLine(kLogADU, Handler ? QStringLiteral("LX2: set   svcdone handler")
                                    : QStringLiteral("LX2: clear svcdone handler"));
    m_onTaskDone = std::move(Handler);
}

int TUSBLX2::ReaderLoad() const
{
    return m_dataDev ? m_dataDev->GetBufferLoad() : 0;
}

// Reads the configuration in a fixed order: calibration sets StateBits to 1, then the logger's
// information adds 2 and the module's adds 4. Each step looks at what the response handlers stored
// while SendCommand waited, so the steps cannot be swapped. Exceptions from the opening and from
// the exchanges are logged and do not leave the method.
void TUSBLX2::Open()
{
    if (IsConnected()) return;
    WriteDebugLine(kLogADU, QStringLiteral("Open USB-LX II Called"));
    SetOnMessage([this](QObject *, const QString &Text) { ReportDeviceError(Text, 0); });
    try {
        OpenChannel(kCtrlBlockSize);
    } catch (const std::exception &e) {
        Log(ExceptionMessage(e));
    }
    try {
        if (IsConnected()) {
            ControlDevice()->SetOnReadError([this](TFTDIDev *) { Reconnect(); });
            TFTDIWrapper &ftdi = GetFTDIWrapper();
            FT_HANDLE handle = ControlDevice()->Handle();
            uint32_t driver = 0;
            ftdi.GetDriverVersion(handle, driver);
            // Shown as six hex digits: a driver number of 0x21228 reads 021228.
            m_driverVersion = QString::number(driver, 16).toUpper().rightJustified(6, QLatin1Char('0'));
            m_libraryVersion = ftdi.LibraryVersion();
            // The control channel runs as a serial line with 750000 baud, 8 data bits, one stop
            // bit, no parity and no flow control.
            ftdi.SetBaudRate(handle, 750000);
            ftdi.SetDataCharacteristics(handle, 8, 0, 0);
            ftdi.SetFlowControl(handle, 0, 0, 0);
        }
        WriteDebugLine(kLogADU, QStringLiteral("Reading config values after open"));
        // Cleared so that results of an earlier connection do not count; the two information
        // handlers add to StateBits and rely on this start.
        m_info.StateBits = 0;
        m_info.VQTRModules = 0;
        SendCommand(LX2Address, LX2Cmd::RCADL, LX2Cmd::CALDT);
        if (m_info.StateBits == 1) {
            SendCommand(LX2Address, LX2Cmd::RINFO, LX2Cmd::SINFO);
            if (m_info.VQTRModules > 0) {
                const bool got = SendCommand(VQTRAddress, CSMCmd::RINFO, CSMCmd::SINFO);
                if (got && (m_info.StateBits & 4) && m_info.VQTRValue193 != 0) {
                    std::memset(SendPayload(), 0, 4);
                    SendCommand(VQTRAddress, CSMCmd::OPMOD, LX2Cmd::ACKNL);
                }
            } else {
                WriteDebugLine(kLogADU, QStringLiteral("skip VQTR init - no devices"));
                // Without modules there is nothing to ask, so this part counts as done and 1 + 2 +
                // 4 still makes 7. If the logger's information did not arrive, the sum is 5 and
                // the data channel stays closed.
                m_info.StateBits += 4;
                m_info.VQTRSerial = 0;
            }
        }
        if (m_info.StateBits == 7 && m_dataDev) {
            // Parser state and handlers are set up before the channel opens, since data can come
            // in as soon as it runs.
            m_state = 1;
            m_dataDev->SetOnReadError([this](TFTDIDev *) { Reconnect(); });
            m_dataDev->SetOnData([this](TFTDIDev *Sender, uint8_t *Data, uint32_t, int, int Length) {
                DataReceived(Sender, Data, Length);
            });
            m_dataDev->Open(kOpenDataBlockSize, true);
        }
        if ((GeneralData().LogMask & kLogADU) != 0) {
            QStringList lines;
            ListConfig(lines, false);
            WriteDebugLines(kLogADU, lines);
        }
        // Called even if there is no connection or the configuration is incomplete, so the handler
        // has to check for itself.
        if (m_onTaskDone) m_onTaskDone();
    } catch (const std::exception &e) {
        Log(ExceptionMessage(e));
        SetLastErrorText(ExceptionMessage(e));
    }
    // Without a logger the devices that need a module are all enabled, and the version comes from
    // the ini file.
    if (!IsConnected()) {
        UpdateStimDevs();
        if (TExtInifile *ini = SysIni())
            m_info.SwVersion = uint32_t(ini->ReadOrAddInteger(kSection, QStringLiteral("SW Version"), 0));
    }
}

// Opens, and if that gives no connection or a serial number of 0, tries once more after Close,
// which also resets the control device. Without a control device the retry is skipped.
void TUSBLX2::Connect()
{
    Open();
    if ((IsConnected() && m_info.Serial != 0) || !ControlDevice()) return;
    WriteDebugLine(kLogADU, QStringLiteral("open failed, reset LX2 device"));
    Close();
    WriteDebugLine(kLogADU, QStringLiteral("open failed, retry open"));
    Open();
}

void TUSBLX2::Close()
{
    WriteDebugLine(kLogADU, QStringLiteral("Close USB-LX II Called"));
    try {
        // A reset may throw; the exception is caught here so that both channels are still closed.
        if (ControlDevice()) ControlDevice()->Reset();
    } catch (const std::exception &e) {
        Log(ExceptionMessage(e));
    }
    CloseChannel();
    if (m_dataDev) m_dataDev->Close();
}

// Serves both channels as their read-error handler. The disconnect is reported only when Connect,
// including its own retry, has failed; acquisition is not started again.
void TUSBLX2::Reconnect()
{
    Close();
    Connect();
    if (!IsConnected()) ReportDeviceError(QStringLiteral("LXII closed (unexpected disconnect)"), LX2CodeDisconnect);
}

// The address is compared along with the command, because the logger and the module number their
// commands alike.
void TUSBLX2::HandleResponse()
{
    TFTDICtrlDev::HandleResponse();
    if (ReceivedCommand() == LX2Cmd::CALDT && ReceivedAddress() == LX2Address)
        HandleCalibration();
    else if (ReceivedCommand() == LX2Cmd::SINFO && ReceivedAddress() == LX2Address)
        HandleLoggerInfo();
    else if (ReceivedCommand() == CSMCmd::SINFO && ReceivedAddress() == VQTRAddress)
        HandleVQTRInfo();
    else if (ReceivedCommand() == LX2Cmd::MSTAT && ReceivedAddress() == LX2Address && ReceivedLength() >= 1) {
        // A set sampling bit leaves the state alone, so Stop still finds aiStopping and sends its
        // stop word again.
        if (!(ReceivePayload()[0] & kSamplingBit)) SetAIMode(aiStopped);
    }
}

void TUSBLX2::HandleCalibration()
{
    // A short reply leaves StateBits at 0, and Open then asks for nothing further.
    if (ReceivedLength() < 128) return;
    WriteDebugLine(kLogADU, QStringLiteral("got calibration message"));
    m_info.StateBits = 1;
    const uint8_t *p = ReceivePayload();
    TExtInifile *ini = SysIni();
    for (int n = 0; n < LX2MaxChannels; ++n) {
        // The payload holds two tables of 32-bit words, the scale factors from offset 0 and the
        // zero offsets from 64.
        const uint32_t vpd = ReadU32LE(p, 1 + 4 * n);
        const uint32_t off = ReadU32LE(p, 65 + 4 * n);
        // Sent in units of 1e-9 V: a value of 305176 is 0.000305176 V per digit.
        m_info.VoltsPerDigit[size_t(n)] = vpd * 1e-9;
        // Offsets up to 16384 count from mid-scale and are moved there: 100 becomes 32868, while
        // 32700 is taken as it stands.
        m_info.ZeroOffset[size_t(n)] = off <= 16384 ? int(off) + 32768 : int(off);
        if (ini) {
            ini->WriteString(QStringLiteral("AMPLCFG"), QStringLiteral("VPD") + QString::number(n + 1),
                             QString::number(vpd));
            ini->WriteString(QStringLiteral("AMPLCFG"), QStringLiteral("OFF") + QString::number(n + 1),
                             QString::number(off));
        }
    }
}

// Takes over the logger's identity and module counts, mirrors them to the ini file and narrows the
// program's channel setup to what is fitted. The module counts are capped, so a wild value cannot
// drive later loops too far.
void TUSBLX2::HandleLoggerInfo()
{
    if (ReceivedLength() < 256) return;
    WriteDebugLine(kLogADU, QStringLiteral("got LX2 info message"));
    m_info.StateBits += 2;
    const uint8_t *p = ReceivePayload();
    m_info.Text1 = FixedText(p, 64);
    m_info.Text2 = FixedText(p + 64, 64);
    m_info.HwVersion = ReadU32LE(p, 129);
    m_info.SwVersion = ReadU32LE(p, 133);
    m_info.SwDate = ReadU32LE(p, 141);
    m_info.Serial = ReadU32LE(p, 169);
    m_info.VQTRModules = int(std::min<uint32_t>(ReadU32LE(p, 173), 255));
    m_info.ADModules = int(std::min<uint32_t>(ReadU32LE(p, 177), 2));
    int channels = 0;
    for (int k = 0; k < 4; ++k) {
        m_info.ModuleValues[size_t(k)] = ReadU32LE(p, 181 + 4 * k);
        // Only fitted AD modules add channels, up to four each: two modules with 4 and 2 channels
        // give 6 and a mask of 0x3F.
        if (k < m_info.ADModules) channels += int(std::min<uint32_t>(ReadU32LE(p, 213 + 4 * k), 4));
    }
    m_info.ChannelCount = channels;
    m_info.SupportedMask = (1 << channels) - 1;
    if (TExtInifile *ini = SysIni()) {
        ini->WriteString(kSection, QStringLiteral("Device"), m_info.Text2 + QStringLiteral(", ") + m_info.Text1);
        ini->WriteInteger(kSection, QStringLiteral("Serial"), int(m_info.Serial));
        ini->WriteInteger(kSection, QStringLiteral("HW Version"), int(m_info.HwVersion));
        ini->WriteInteger(kSection, QStringLiteral("SW Version"), int(m_info.SwVersion));
        ini->WriteInteger(kSection, QStringLiteral("SW Date"), int(m_info.SwDate));
        ini->WriteString(kSection, QStringLiteral("LastFound"), DateTimeToStr(Now()));
        ini->WriteInteger(kSection, QStringLiteral("ADChannels"), channels);
    }
    TGeneralData &g = GeneralData();
    // The channel count is only lowered here. A smaller choice stays with its mask, while a larger
    // one is replaced by all the channels the logger has.
    if (g.ChannelCount > channels) {
        g.ChannelCount = channels;
        g.ChannelMask = m_info.SupportedMask;
    }
}

void TUSBLX2::HandleVQTRInfo()
{
    if (ReceivedLength() < 272) return;
    WriteDebugLine(kLogADU, QStringLiteral("got vqtr info message"));
    m_info.StateBits += 4;
    const uint8_t *p = ReceivePayload();
    m_info.VQTRSerial = ReadU32LE(p, 129);
    m_info.VQTRValue193 = ReadU32LE(p, 193);
    // Capped at 3, the number of device entries in the reply, because it bounds the later loops
    // over DeviceTypes.
    m_info.DeviceCount = int(std::min<uint32_t>(ReadU32LE(p, 197), 3));
    TExtInifile *ini = SysIni();
    if (ini) {
        ini->WriteInteger(QStringLiteral("VQTR"), QStringLiteral("Serial"), int(m_info.VQTRSerial));
        ini->WriteInteger(QStringLiteral("VQTR"), QStringLiteral("NumDevs"), m_info.DeviceCount);
    }
    for (int k = 0; k < 3; ++k) {
        // Entries are 24 bytes apart: 20 bytes of name from offset 200 and the type word at 220.
        QString name = FixedText(p + 200 + 24 * k, 20);
        uint32_t type = ReadU32LE(p, 221 + 24 * k);
        // A known adapter name overrides the type word: a name with Adapter4W gives 12 whatever
        // the reply says.
        if (name.contains(QLatin1String("AdapterFG")))
            type = 11;
        else if (name.contains(QLatin1String("Adapter4W")))
            type = 12;
        else if (name.contains(QLatin1String("AdapterPH")))
            type = 13;
        m_info.DeviceTypes[size_t(k)] = type;
        m_info.DeviceNames[size_t(k)] = name;
        if (ini) {
            ini->WriteInteger(QStringLiteral("VQTR"), QStringLiteral("Dev") + QString::number(k + 1), int(type));
            ini->WriteString(QStringLiteral("VQTR"), QStringLiteral("DevSn") + QString::number(k + 1), name);
        }
    }
    UpdateStimDevs();
}

// Sets the Enabled flag of the stimulus devices that need a module. While connected, one is
// enabled only if the module lists a device of the matching type; without a connection all of them
// are, so they can still be selected. Devices missing from the table keep their flag.
void TUSBLX2::UpdateStimDevs()
{
    TStimDevs *devs = GeneralData().StimDevs;
    if (!devs) return;
    const bool connected = IsConnected();
    for (int i = 0; i < devs->Count(); ++i) {
        TStimDev *dev = devs->GetDev(i);
        const auto row = std::find_if(DefDCTable.begin(), DefDCTable.end(),
                                      [dev](const TDefDC &d) { return d.DevId == dev->DevId; });
        if (row == DefDCTable.end() || !(row->HwGroup & kNeedsVQTR)) continue;
        const int wanted = TVQTR::DeviceIdOfStimType(dev->DevId);
        bool present = false;
        for (int k = 0; k < m_info.DeviceCount; ++k)
            if (int(m_info.DeviceTypes[size_t(k)]) == wanted) present = true;
        dev->Enabled = !connected || present;
    }
}

namespace {

// Thousandths are split off as the minor number, and values above 10000 get an X in front: 1203
// gives 1.203 and 11203 gives X1.203.
QString VersionText(uint32_t Value)
{
    const bool beta = Value > 10000;
    const uint32_t v = beta ? Value - 10000 : Value;
    return (beta ? QStringLiteral("X") : QString()) + QString::number(v / 1000) + QLatin1Char('.') +
           QString::number(v % 1000);
}

} // namespace

void TUSBLX2::ListConfig(QStringList &List, bool Append) const
{
    if (!Append) List.clear();
    List << QStringLiteral("LXII returned these config data:");
    List << QStringLiteral("Driver version     : ") + m_driverVersion;
    List << QStringLiteral("DLL                : ") + m_libraryVersion;
    List << Format(QStringLiteral("Serial/HW-/SW-Ver. : %d/%s/%s"),
                   {int(m_info.Serial), VersionText(m_info.HwVersion), VersionText(m_info.SwVersion)});
    List << QStringLiteral("Device             : ") + m_info.Text2 + QLatin1Char(' ') + m_info.Text1;
    List << QStringLiteral("AD/CS modules      : ") + QString::number(m_info.ADModules) + QLatin1Char('/') +
                QString::number(m_info.VQTRModules);
    // The module count can be as high as 255, so the size of ModuleValues limits the loop as well.
    for (int n = 0; n < m_info.VQTRModules && n < int(m_info.ModuleValues.size()); ++n)
        List << QStringLiteral("CS") + QString::number(n + 1) + QStringLiteral(": ") +
                    QString::number(m_info.ModuleValues[size_t(n)]);
    List << QStringLiteral("CS devices         : ") + QString::number(m_info.DeviceCount);
    for (int k = 0; k < m_info.DeviceCount; ++k)
        List << QStringLiteral("   ID") + QString::number(k + 1) + QStringLiteral("            : ") +
                    QString::number(m_info.DeviceTypes[size_t(k)]) + QStringLiteral(": ") +
                    m_info.DeviceNames[size_t(k)];
}

bool TUSBLX2::SetADParameters(int Mask, int Samples, double SamplePeriod, int Pretrigger, float StimRate,
                              TOpMode OpMode, uint8_t DataMode)
{
    // Channels the logger did not report are dropped, so buffers are allocated only for channels
    // it has.
    m_channelMask = Mask & m_info.SupportedMask;
    m_samples = std::max(Samples, 1);
    // The pretrigger part lies within the block: of 1000 samples with a pretrigger of 100, 900
    // follow the trigger.
    m_pretrigger = std::clamp(Pretrigger, 0, m_samples);
    m_dataMode = DataMode;
    const double us = SamplePeriod * 1000000.0;
    // Kept between 20 µs and 1 s, so 0.00001 s becomes 20. The upper limit is tested before the
    // cast, which a huge value would overflow.
    m_samplePeriod = us >= 1000000.0 ? 1000000 : std::max(int(us), 20);
    m_opMode = OpMode;
    // A period of 0 means that the logger's own timer does not trigger; it also keeps a rate of 0
    // out of the division.
    if (OpMode == omSoft || OpMode == omExtern || OpMode == omContExtern || StimRate == 0.0f)
        m_stimPeriod = 0;
    else
        m_stimPeriod = int(Round(1000000.0 / double(StimRate)));
    AllocBlocks(LX2BlockCount);
    ProgramDevice();
    return false;
}

// Keeps the buffers when block count, sample count and channels are unchanged and only marks them
// free; otherwise it builds new ones. Which channels the old buffers had is read from the first
// block, where an unused channel has an empty Raw vector.
void TUSBLX2::AllocBlocks(int Count)
{
    const bool same = int(m_blocks.size()) == Count && int(m_blocks.front().Counter.size()) == m_samples;
    int mask = 0;
    if (same)
        for (int c = 0; c < LX2MaxChannels; ++c)
            if (!m_blocks.front().Raw[size_t(c)].empty()) mask |= 1 << c;
    if (same && mask == m_channelMask) {
        ResetBlocks();
        return;
    }
    WriteDebugLine(kLogADU, QStringLiteral("alloc data buffers: ") + QString::number(Count));
    FreeBlocks();
    m_blocks.resize(size_t(Count));
    for (TBlock &block : m_blocks) {
        block.Counter.assign(size_t(m_samples), 0);
        block.Status.assign(size_t(m_samples), 0);
        for (int c = 0; c < LX2MaxChannels; ++c)
            if (m_channelMask & (1 << c)) block.Raw[size_t(c)].assign(size_t(m_samples), 0);
    }
    NextBlock();
}

void TUSBLX2::FreeBlocks()
{
    if (m_blocks.empty()) return;
    WriteDebugLine(kLogADU, QStringLiteral("reset data buffers"));
    // Points into m_blocks and would dangle after the clear.
    m_fill = nullptr;
    m_blocks.clear();
}

// Marks each block as free, so those not yet fetched are lost, and picks a block to fill.
void TUSBLX2::ResetBlocks()
{
    for (TBlock &block : m_blocks) {
        block.Id = 0;
        block.Ready = false;
    }
    m_fill = nullptr;
    NextBlock();
}

// Takes the first block whose Id is 0, the mark for free, and gives it the next number; rising
// numbers let GetVoltageBlock find the oldest. If none is free, the loss is reported and m_fill
// stays null. Frames are then parsed without being stored, and SampleComplete tries again after
// each one.
void TUSBLX2::NextBlock()
{
    m_state = 1;
    m_fill = nullptr;
    for (TBlock &block : m_blocks)
        if (block.Id == 0) {
            m_fill = &block;
            break;
        }
    if (!m_fill) {
        if (!m_blocks.empty()) ReportDeviceError(QStringLiteral("Data loss: no free data buffer"), LX2CodeNoBuffer);
        return;
    }
    // Count is the number of the sample being filled, from 1, so its values go to index Count - 1.
    m_fill->Count = 1;
    m_fill->Id = m_nextId++;
    m_fill->Ready = false;
}

bool TUSBLX2::SendMStat(uint8_t Value)
{
    uint8_t *p = SendPayload();
    std::memset(p, 0, 4);
    p[0] = Value;
    return SendCommand(LX2Address, LX2Cmd::MSTAT, LX2Cmd::ACKNL);
}

// Sends the sampling setup, the trigger word, the trigger timing and the VQTR program, each only
// if the one before succeeded. A call made while another exchange is running returns false and
// sends nothing.
bool TUSBLX2::ProgramDevice()
{
    if (m_busy) return false;
    m_busy = true;
    WriteDebugLine(kLogADU, Format(QStringLiteral("Program LX2 Device %s: Prog=%d, Trg=%x, Still=%d, SC=%d, "
                                                  "PTRG=%d, SDIST=%d, TDst=%d"),
                                   {GetStimTypeName(m_outputProg), int(m_outputValue), int(m_triggerWord), int(BioMode),
                                    m_samples - m_pretrigger, m_pretrigger, m_samplePeriod, m_stimPeriod}));
    const int after = m_samples - m_pretrigger;
    uint8_t *p = SendPayload();
    WriteU32LE(p, 1, uint32_t(m_pretrigger));
    WriteU32LE(p, 5, uint32_t(m_samplePeriod));
    WriteU32LE(p, 9, uint32_t(after));
    WriteU32LE(p, 13, uint32_t(m_samplePeriod));
    // The time after the trigger in µs, multiplied in 64 bits: 900 samples at 1000 µs give 900000.
    WriteU32LE(p, 17, uint32_t(int64_t(after) * m_samplePeriod));
    WriteU32LE(p, 21, 1);
    bool ok = SendCommand(LX2Address, LX2Cmd::MCONF, LX2Cmd::ACKNL);
    if (ok) {
        // Bit 31 is added when the block has no pretrigger samples.
        WriteU32LE(SendPayload(), 1, m_triggerWord | (m_pretrigger == 0 ? 0x80000000u : 0));
        ok = SendCommand(LX2Address, LX2Cmd::TRIGG, LX2Cmd::ACKNL);
    }
    if (ok) {
        // Only these modes use the stimulus period, sent behind a first word of 0. In the other
        // cases the first word is 1 and the period a fixed 500.
        const bool given = (m_opMode == omOff || m_opMode == omAuto || m_opMode == omFree) && m_stimPeriod != 0;
        WriteU32LE(SendPayload(), 1, given ? 0 : 1);
        WriteU32LE(SendPayload(), 5, given ? uint32_t(m_stimPeriod) : 500);
        ok = SendCommand(LX2Address, LX2Cmd::TRGIN, LX2Cmd::ACKNL);
    }
    if (ok) ok = ProgramVQTR();
    m_busy = false;
    return ok;
}

// Turns the output program into the module's table. In still mode or without a program, the
// backlight goes off and a table of defaults is sent. A device that is not connected, or a step
// that does not exist, sends nothing and still returns true, so ProgramDevice does not fail over
// it.
bool TUSBLX2::ProgramVQTR()
{
    if (m_info.VQTRModules <= 0) {
        WriteDebugLine(kLogADU, QStringLiteral("Skip VQTR programming - no device"));
        return true;
    }
    constexpr int arrays = 7;
    // The table has seven arrays of eight 32-bit columns, 224 bytes in all. Array a, column c lies
    // at offset 32a + 4c, so array 3, column 2 is at 104. Columns without a source keep the
    // defaults, in which both levels are 0.
    auto clear = [this] {
        uint8_t *p = SendPayload();
        static const uint32_t defaults[arrays] = {0, 0, 0, 1, 1, 2, 1};
        for (int a = 0; a < arrays; ++a)
            for (int col = 0; col < 8; ++col)
                WriteU32LE(p, 1 + 32 * a + 4 * col, defaults[a]);
    };
    if (BioMode || m_outputProg == 0 || m_outputValue == 0) {
        // Has to come before clear(), because SetBacklight puts its own payload into the send
        // buffer.
        SetBacklight(false);
        clear();
        return SendCommand(VQTRAddress, CSMCmd::STIMD, LX2Cmd::ACKNL);
    }
    int dev = 0, stepNo = 0, group = 0;
    TVQTR::SplitProgramWord(m_outputValue, dev, stepNo, group);
    int slot = -1;
    for (int k = 0; k < m_info.DeviceCount; ++k)
        if (int(m_info.DeviceTypes[size_t(k)]) == dev) {
            slot = k;
            break;
        }
    if (slot < 0) return true;
    TVQTRProg prog;
    prog.SetStepCount(1);
    GetVQTR().LoadProgram(dev, group, prog);
    // The loaded program counts only if it carries the requested device and group and contains the
    // step. Steps are numbered from 1 here, while GetStep counts from 0.
    if (prog.DeviceId != dev || prog.GroupId != group || stepNo < 1 || prog.StepCount() < stepNo) return true;
    clear();
    // First column by slot: the first device has columns 0 to 3, the second 4 and 5, the third 6
    // and 7. The loop below ends at column 8, so a long source list cannot write past an array.
    static const int offsets[3] = {0, 4, 6};
    const int offset = offsets[slot];
    const TVQTRStep &step = *prog.GetStep(stepNo - 1);
    uint8_t *p = SendPayload();
    // The module takes the burst delay before the burst count.
    static const int valueOf[arrays] = {vqFore, vqBack, vqPWOn, vqPWOff, vqPulseCnt, vqBurstDly, vqBurstCnt};
    for (int i = 0; i < prog.SourceCount && offset + i < 8; ++i)
        for (int a = 0; a < arrays; ++a)
            WriteU32LE(p, 1 + 32 * a + 4 * (offset + i), uint32_t(step.Sources[size_t(i)][size_t(valueOf[a])]));
    const bool ok = SendCommand(VQTRAddress, CSMCmd::STIMD, LX2Cmd::ACKNL);
    // Switched on only after the new table has been sent.
    SetBacklight(true);
    return ok;
}

void TUSBLX2::SetBacklight(bool On)
{
    if (m_info.VQTRModules <= 0) return;
    WriteDebugLine(kLogADU, QStringLiteral("VQTR Backlight -> ") + QString::number(On ? 1 : 0));
    uint8_t *p = SendPayload();
    std::memset(p, 0, 4);
    p[0] = On ? 1 : 0;
    SendCommand(VQTRAddress, CSMCmd::BGMOD, LX2Cmd::ACKNL);
}

// Frees the blocks, reopens the data channel and sends the two start words. It needs at least the
// calibration read by Open and a data mode other than 2; otherwise it reports the reason and
// returns false.
bool TUSBLX2::Start()
{
    if (m_busy) return false;
    m_prevCounter = 0;
    m_firstBlock = true;
    ResetBlocks();
    m_bufferLoad = 0;
    if (m_info.StateBits == 0) {
        ReportDeviceError(QStringLiteral("Connection not established"), 0);
        return false;
    }
    if (m_dataMode == 2) {
        ReportDeviceError(QStringLiteral("not programmed"), 0);
        return false;
    }
    if (m_dataDev) {
        m_dataDev->Close();
        try {
            m_dataDev->Open(kRunDataBlockSize, true);
        } catch (const std::exception &e) {
            ReportDeviceError(ExceptionMessage(e), 0);
        }
        // The load is read before ClearRing and so shows what had piled up. Clearing drops old
        // bytes that would otherwise be parsed as the first frames.
        m_bufferLoad = ReaderLoad();
        m_dataDev->ClearRing();
        if (TExtInifile *ini = GeneralData().ProgIni) {
            if (ini->ReadOrAddBool(QStringLiteral("Debug"), QStringLiteral("FTDILog"), false))
                m_dataDev->SetDebugLog(true);
            if (ini->ReadOrAddBool(QStringLiteral("Debug"), QStringLiteral("FTDIStream"), false))
                m_dataDev->StartStreamFiles(Now());
        }
    }
    // Set before the start words go out, because frames that arrive during these exchanges would
    // be flushed in the stopped state.
    SetAIMode(m_opMode == omSoft || m_opMode == omExtern ? aiSingle : aiSampling);
    // Keeps a block of several samples at its first one until a frame carries the trigger mark.
    m_waitTrigger = true;
    // A Stop called from a handler during the exchange returns at once and does not mix its
    // commands with these.
    m_busy = true;
    SendMStat(1);
    SendMStat(3);
    m_busy = false;
    return true;
}

// Asks for the status and repeats the stop word until HandleResponse has seen the sampling bit
// cleared, for at most 2 s. If that fails, it returns false and leaves aiStopping in force, so
// data still arriving is flushed. Called during another exchange, it does nothing and returns
// true.
bool TUSBLX2::Stop()
{
    if (m_busy) return true;
    m_busy = true;
    WriteDebugLine(kLogADU, QStringLiteral("Stop ADU called"));
    SetAIMode(aiStopping);
    SendMStat(0);
    const int64_t started = Clock().NowMs();
    while (Clock().NowMs() - started < kStopWaitMs) {
        SendCommand(LX2Address, LX2Cmd::RSTAT, LX2Cmd::MSTAT);
        if (m_aiMode != aiStopped && IsConnected()) {
            SendMStat(0);
        } else {
            // A lost connection can no longer report its status, so the state is set here.
            if (!IsConnected()) SetAIMode(aiStopped);
            // The condition is false each time, so this waits the full 100 ms and lets data still
            // under way be flushed before the blocks are reset.
            WaitProcessingMessages(kStopPollMs, [] { return false; });
            break;
        }
    }
    // Cleared before the task-done handler runs, so that the handler can call Start.
    m_busy = false;
    if (m_aiMode != aiStopped) return false;
    ResetBlocks();
    if (m_onTaskDone) {
        WriteDebugLine(kLogADU, QStringLiteral("call svc done"));
        m_onTaskDone();
    } else {
        WriteDebugLine(kLogADU, QStringLiteral("svc done: handler not set"));
    }
    if (m_dataDev) {
        m_dataDev->StopStreamFiles();
        m_dataDev->SetDebugLog(false);
    }
    return true;
}

// Feeds the received bytes to the parser. Whole frames are taken by ParseFrame, and a frame split
// between two deliveries goes through ParseByte, with m_state keeping the position in between. In
// the stopping and stopped states the data is discarded and the block being filled is released.
void TUSBLX2::DataReceived(TFTDIDev *, const uint8_t *Data, int Count)
{
    if (m_state == 0) m_state = 1;
    if (m_aiMode == aiStopped || m_aiMode == aiStopping) {
        m_state = 1;
        if (m_fill) {
            WriteDebugLine(kLogADU, QStringLiteral("flush sample data idx:") + QString::number(m_fill->Count) +
                                        QStringLiteral(", count:") + QString::number(Count));
            m_fill->Id = 0;
            m_fill = nullptr;
        } else {
            WriteDebugLine(kLogADU, QStringLiteral("flush sample data, count:") + QString::number(Count));
        }
        if (m_aiMode == aiStopped && !m_busy && IsConnected()) {
            m_busy = true;
            const bool asked = SendCommand(LX2Address, LX2Cmd::RSTAT, LX2Cmd::MSTAT);
            m_busy = false;
            if (asked && m_aiMode != aiStopped) Stop();
        }
        return;
    }
    const int frame = LX2FrameLength(m_info.ADModules);
    m_blockError = false;
    int i = 0;
    // An error ends the loop: the rest of this delivery is dropped, and the next one is parsed
    // from a frame start.
    while (i < Count && !m_blockError) {
        if (m_state == 1 && Count - i >= frame) {
            ParseFrame(Data + i);
            i += frame;
        } else {
            ParseByte(Data[i]);
            ++i;
        }
    }
}

void TUSBLX2::ParseFrame(const uint8_t *F)
{
    if (F[0] != 0xFF || F[1] != 0xFF || F[2] != 0xFF || F[3] != 0) {
        ReportBlockError(LX2ErrFrameStart);
        return;
    }
    // Without a free block the frame is still consumed, which keeps the stream aligned.
    if (m_fill) {
        const size_t s = size_t(m_fill->Count - 1);
        // The 48-bit counter comes low byte first in pairs, with a separator byte after each pair;
        // that is why F[6] and F[9] are left out.
        m_fill->Counter[s] = uint64_t(F[4]) | uint64_t(F[5]) << 8 | uint64_t(F[7]) << 16 | uint64_t(F[8]) << 24 |
                             uint64_t(F[10]) << 32 | uint64_t(F[11]) << 40;
        m_fill->Status[s] = F[14];
        if (m_fill->Count == 1 && (F[14] & kTriggerMark)) m_waitTrigger = false;
        for (int c = 0; c < FrameChannels(); ++c) {
            std::vector<uint16_t> &raw = m_fill->Raw[size_t(c)];
            // Channel c has its low byte at 16 + 3c, so channel 2 is read from F[22] and F[23].
            // Channels that were not selected have no storage and are skipped.
            if (!raw.empty()) raw[s] = uint16_t(F[16 + 3 * c] | F[17 + 3 * c] << 8);
        }
    }
    SampleComplete();
}

// Handles a frame one byte at a time, so that it may be split anywhere. The layout is that of
// ParseFrame: FF FF FF 00, the counter from offset 4, the overflow flag at 13, the status at 14
// and the channels from 16.
void TUSBLX2::ParseByte(uint8_t Byte)
{
    // The state is the frame offset of the byte plus one.
    const int offset = m_state - 1;
    const int channels = FrameChannels();
    // Offset of the first of the four closing bytes. With 4 channels it is 27, the last byte is at
    // 30 and the frame is 31 bytes long.
    const int trailer = 15 + 3 * channels;
    const size_t s = m_fill ? size_t(m_fill->Count - 1) : 0;
    auto counterByte = [&](int Shift) {
        if (m_fill) {
            uint64_t &c = m_fill->Counter[s];
            // The old byte is masked out first, since a reused block still holds the values of an
            // earlier recording.
            c = (c & ~(uint64_t(0xFF) << Shift)) | uint64_t(Byte) << Shift;
        }
    };
    if (offset == 0) {
        if (Byte != 0xFF) return ReportBlockError(LX2ErrStartByte);
    } else if (offset == 1 || offset == 2) {
        if (Byte != 0xFF) return ReportBlockError(LX2ErrStartSequence);
    } else if (offset == 3 || offset == 6 || offset == 9 || offset == 12 ||
               (offset >= 15 && offset < trailer && (offset - 15) % 3 == 0)) {
        if (Byte != 0) return ReportBlockError(LX2ErrSeparator);
    } else if (offset == 4 || offset == 5) {
        counterByte(8 * (offset - 4));
    } else if (offset == 7 || offset == 8) {
        counterByte(16 + 8 * (offset - 7));
    } else if (offset == 10 || offset == 11) {
        counterByte(32 + 8 * (offset - 10));
    } else if (offset == 13) {
        // The logger's FIFO has overflowed, so the unfinished block would have a gap. It is
        // released and another one is started.
        if (Byte & kFifoOverflow) {
            if (m_fill) m_fill->Id = 0;
            m_fill = nullptr;
            ReportBlockError(LX2ErrFifoOverflow);
            NextBlock();
            return;
        }
    } else if (offset == 14) {
        if (m_fill) {
            m_fill->Status[s] = Byte;
            if (m_fill->Count == 1 && (Byte & kTriggerMark)) m_waitTrigger = false;
        }
    } else if (offset < trailer) {
        // Offsets 16 and 17 belong to channel 0, 19 and 20 to channel 1: (19 - 16) / 3 = 1. The
        // separators between them, such as 18, were taken by a branch above.
        const int c = (offset - 16) / 3;
        if (m_fill && !m_fill->Raw[size_t(c)].empty()) {
            uint16_t &v = m_fill->Raw[size_t(c)][s];
            v = (offset - 16) % 3 == 0 ? uint16_t((v & 0xFF00) | Byte) : uint16_t((v & 0x00FF) | Byte << 8);
        }
    } else if (offset == trailer + 3) {
        SampleComplete();
        return;
    }
    ++m_state;
}

// Goes on to the next sample or finishes the block. With 1000 samples Count runs from 1 to 1000,
// and the frame stored at 1000 completes it. While the trigger is awaited, Count stays and the
// next frame overwrites the same sample.
void TUSBLX2::SampleComplete()
{
    m_state = 1;
    // No block was free before. Trying again only here makes a new block start with a whole frame.
    if (!m_fill) {
        NextBlock();
        return;
    }
    if (m_fill->Count >= m_samples)
        CompleteBlock();
    else if (!m_waitTrigger)
        ++m_fill->Count;
}

// Announces a full block when sampling is on and a handler is set. A block that is not announced
// is released and used again.
void TUSBLX2::CompleteBlock()
{
    TBlock *block = m_fill;
    if ((m_aiMode == aiSampling || m_aiMode == aiSingle) && m_onDataAvail) {
        m_bufferLoad = ReaderLoad();
        // When the reader has this much data waiting, the block is dropped instead, so that the
        // backlog can shrink.
        if (m_bufferLoad < LX2DropLoad) {
            block->Ready = true;
            m_onDataAvail();
        }
        if (m_aiMode == aiSingle) Stop();
    } else if (m_aiMode == aiStopped || m_aiMode == aiStopping) {
        WriteDebugLine(kLogADU, QStringLiteral("suppress data, stopped"));
    }
    // The handler or the stop may have reset the blocks already.
    if (m_fill == block && !block->Ready) block->Id = 0;
    // If a reset has already chosen another block, that one is kept and no second one is taken.
    if (m_fill == block || !m_fill) NextBlock();
}

void TUSBLX2::ReportBlockError(int Code)
{
    // Saved before the reset, so that the message tells where in the frame the parser was.
    const int pos = m_state;
    m_blockError = true;
    m_state = 1;
    if (Code == LX2ErrFifoOverflow)
        ReportDeviceError(QStringLiteral("FIFO overflow @LX2 pos=") + QString::number(pos), 0);
    else
        ReportDeviceError(QStringLiteral("block error ") + QString::number(Code) + QStringLiteral(", pos=") +
                              QString::number(pos),
                          0);
    // With the deliverer log on, the ring is written to it and the acquisition ends, so the log
    // closes with the data around the error.
    if (m_dataDev && m_dataDev->DelivererLog()) {
        m_dataDev->LogRing(m_dataDev->DelivererLog(), 0, nullptr, 0, 8, 0);
        Stop();
    }
}

// Picks the announced block with the lowest Id, which is the oldest, converts its channels and
// frees it. A null buffer or a channel that was not recorded is skipped; Buffers needs an entry
// for each configured channel, up to 8.
bool TUSBLX2::GetVoltageBlock(float *const *Buffers, int &BlockNo, int &Distance)
{
    TBlock *block = nullptr;
    for (TBlock &b : m_blocks)
        if (b.Id != 0 && b.Ready && (!block || b.Id < block->Id)) block = &b;
    if (!block) return false;
    const int channels = std::min(GeneralData().ChannelCount, 8);
    const int L = m_samples / 10;
    const int R = int(QRandomGenerator::global()->bounded(100));
    for (int c = 0; c < channels; ++c) {
        float *out = Buffers[c];
        const std::vector<uint16_t> &raw = block->Raw[size_t(c)];
        if (!out || raw.empty()) continue;
        const double vpd = m_info.VoltsPerDigit[size_t(c)];
        const int zero = m_info.ZeroOffset[size_t(c)];
        for (int i = 0; i < m_samples; ++i) {
            // The sign is inverted: with 0.001 V per digit and a zero of 32768, a raw value of
            // 33768 gives -1 V.
            if (TestMode == 0) out[i] = float(-(vpd * (int(raw[size_t(i)]) - zero)));
            // A block too short for a tooth of ten samples gets the zero line.
            else if ((TestMode == 2 || TestMode == 3) && L > 0)
                out[i] = float(double(TestMode * 10 - 10) / L * ((R + i + 1) % L) - 10);
            else
                out[i] = 0.0f;
        }
    }
    BlockNo = int(block->Id);
    const uint32_t first = uint32_t(block->Counter[0] & 0xFFFFFFFFu);
    // The counter distance between the first samples of this block and the one fetched before, or
    // 0 for the first after Start. Unsigned subtraction survives a wrap of the low 32 bits: 0x10
    // after 0xFFFFFFF0 gives 32.
    Distance = m_firstBlock ? 0 : int(first - m_prevCounter);
    m_firstBlock = false;
    m_prevCounter = first;
    block->Id = 0;
    block->Ready = false;
    return true;
}

void TUSBLX2::SetTriggerWord(uint32_t Word)
{
    if (Word == m_triggerWord) return;
    WriteDebugLine(kLogDevice, Format(QStringLiteral("LX2 sets trigger word to 0x%.4x"), {int(Word)}));
    // Only stored here; ProgramDevice sends it with the TRIGG command.
    m_triggerWord = Word;
}

void TUSBLX2::SetOutputProgram(int Prog, uint32_t Value)
{
    m_outputProg = Prog;
    // Program 0 also clears the value, so that ProgramVQTR takes the branch that switches the
    // sources off.
    m_outputValue = Prog == 0 ? 0 : Value;
    if (Prog == kAepProgram) SendAepControlWord(Value);
    ProgramDevice();
}

// Sends nothing to the VQTR module, which keeps its table until the next ProgramDevice.
void TUSBLX2::ClearOutputProgram()
{
    if (m_outputProg == kAepProgram) SendAepControlWord(kAepClearWord);
    m_outputProg = 0;
    m_outputValue = 0;
}

void TUSBLX2::SendAepControlWord(uint32_t Word)
{
    const TStimDevs *devs = GeneralData().StimDevs;
    // Skipped with a log entry when there is no device list or the device is disabled in it.
    if (devs && devs->IsDevEnabled(kAepDevice)) {
        WriteDebugLine(kLogAep, Format(QStringLiteral("LX2 sends aep control word 0x%.8x"), {int(Word)}));
        WriteU32LE(SendPayload(), 1, Word);
        SendCommand(LX2Address, LX2Cmd::AEPDT, LX2Cmd::ACKNL);
    } else {
        WriteDebugLine(kLogAep, QStringLiteral("LX2 aep not avail., skipped"));
    }
}

void TUSBLX2::SendAmplifierSettings(const uint8_t *Image, int Count)
{
    // Count is in halves of a module and is cut to what the AD modules hold. With two AD modules,
    // a count of 3 sends two messages and reads 32 bytes from Image.
    const int n = std::min(Count, 2 * m_info.ADModules);
    for (int m = 0; m < (n + 1) / 2; ++m) {
        uint8_t *p = SendPayload();
        std::memset(p, 0, 20);
        p[0] = uint8_t(m);
        // Byte 0 holds the module number and the 16 settings start at byte 4. In test mode the
        // values 1 to 16 are sent and Image is not read.
        for (int b = 0; b < 16; ++b)
            p[4 + b] = AmplifierTest ? uint8_t(b + 1) : Image[16 * m + b];
        SendCommand(LX2Address, LX2Cmd::AMPLD, LX2Cmd::ACKNL);
    }
}
