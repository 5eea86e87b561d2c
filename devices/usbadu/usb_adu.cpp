/*
 * Drives a two-channel USB data logger with commands and replies, while HandleResponse sorts what
 * arrives into configuration, status and sample blocks. Once the port is open, AfterOpen stops the
 * logger and reads its configuration; without a valid one Start refuses. SetADParameters and
 * SetStimDevice store their settings and send them through ProgramDevice. Sample blocks go into a
 * ring at the write index, the data handler is told, and GetVoltageBlock empties the slot at the
 * read index. The acquisition state decides whether an arriving block is kept, dropped or ends a
 * single sweep.
 */
#include "devices/usbadu/usb_adu.h"

#include "common/config/general_data.h"
#include "common/dialogs/waits.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/stimdevs/def_dc.h"
#include "common/translate/translate_errors.h"
#include "devices/usb/byte_pack.h"
#include "devices/usbadu/adu_commands.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cstring>

namespace {
// For this type SetStimDevice also sends the program flags as a control word, ahead of the normal
// programming.
constexpr int kAcousticStimulator = 51;
constexpr uint32_t kAcousticIdle = 0x2000000;
// Bytes of the MCONF payload cleared before it is filled. The last field, the off level of source
// 6, starts at offset 58 and ends the block at 60.
constexpr int kMConfSize = 60;
const QString kDeviceSection = QStringLiteral("USB_LX2C");

QString AIModeName(int Mode)
{
    switch (Mode) {
    case TUSBAdu::aiStopped: return QStringLiteral("stopped");
    case TUSBAdu::aiStopping: return QStringLiteral("stopping");
    case TUSBAdu::aiSampling: return QStringLiteral("sampling");
    case TUSBAdu::aiTrigger: return QStringLiteral("trigger");
    case TUSBAdu::aiSingle: return QStringLiteral("single");
    default: return QString::number(Mode);
    }
}

// std::clamp is undefined when low exceeds high, so a reversed range from the device leaves the
// value as it is. With limits of 20 and 1000, a value of 5 becomes 20.
uint32_t Clamp(uint32_t value, uint32_t low, uint32_t high)
{
    return low <= high ? std::clamp(value, low, high) : value;
}

// Negative results become 0 and large ones stop at UINT32_MAX, so the cast from 64 bits cannot
// wrap.
uint32_t RoundMicros(double value)
{
    const int64_t rounded = Round(value);
    return rounded < 0 ? 0 : uint32_t(std::min<int64_t>(rounded, UINT32_MAX));
}
} // namespace

// The ring gets its 16 slots here, but they have no sample storage until SetADParameters sizes it.
TUSBAdu::TUSBAdu(QObject *Owner, std::unique_ptr<TSerialTransport> Transport)
    : TZQUSBDev(Owner, std::move(Transport)), m_slots(RingSize)
{
    const TGeneralData &g = GeneralData();
    m_dataFile = OpenExtIniFile(ExistingNameIn(g.BasePath, QStringLiteral("usbadu.ini")), ofMustWrite);
    // The requested range excludes 0 because GetVoltageBlock divides by this factor. Without a
    // system ini it keeps its default of 1.
    if (g.SysIni)
        m_ampFactor =
            g.SysIni->ReadSingleInRange(QStringLiteral("MeasureHW"), QStringLiteral("AmpFactor"), 0.01f, 100.0f, 1.0f);
}

TUSBAdu::~TUSBAdu()
{
    // Closed while the members still exist, since the port handlers set in Open call into this
    // object.
    CloseDevice();
}

QString TUSBAdu::GetCmdName(uint16_t Code) const
{
    return AduCmdName(Code);
}

int TUSBAdu::GetCmdDataLen(uint16_t Code) const
{
    return AduCmdDataLen(Code);
}

// Two acknowledge codes report a state and not a failure; every other code counts as an error.
bool TUSBAdu::IsAckError(uint16_t Code) const
{
    return Code != AduAckRunning && Code != AduAckStopped;
}

void TUSBAdu::Open()
{
    if (IsConnected()) return;
    WriteDebugLine(kLogADU, QStringLiteral("Open USB-LX Called"));
    SetResetOnReopen(true);
    // The handlers are in place before OpenDevice, so that events raised during the opening
    // already reach this object.
    SetOnOpen([this](TSmallCPort *) { AfterOpen(); });
    TSmallCPort::SetOnError([this](TSmallCPort *) { PortError(); });
    SetOnReconnect([this](TSmallCPort *) { Reconnected(); });
    SetOnMessage([this](TUSBCPort *, const QString &text) { HandlePortMessage(text); });
    OpenDevice(kDeviceSection, false);
    // Without a logger SWVersion() still has to return something: the system ini's entry, or 1100,
    // which stands for 1.100.
    if (!IsConnected()) {
        if (TExtInifile *ini = GeneralData().SysIni)
            m_config.SWVersion = uint32_t(ini->ReadOrAddInteger(kDeviceSection, QStringLiteral("SW Version"), 1100));
        else
            m_config.SWVersion = 1100;
    }
}

void TUSBAdu::Close()
{
    CloseDevice();
}

void TUSBAdu::SetAIMode(int Mode)
{
    if (Mode != m_aiMode) Log(QStringLiteral("Set AIMode to: ") + AIModeName(Mode));
    m_aiMode = Mode;
}

// Drops the blocks not yet fetched but keeps the sample storage. Both indices count from 1 and
// meet at slot 1, so with no slot full the ring reads as empty.
void TUSBAdu::ResetRing()
{
    for (TDataSlot &slot : m_slots)
        slot.Full = false;
    m_writeIndex = 1;
    m_readIndex = 1;
}

void TUSBAdu::NotifyData()
{
    // The handler is copied before the call, so one that replaces or clears itself does not
    // destroy the function object that is running.
    if (const TNotifyEvent handler = m_onData) handler(this);
}

void TUSBAdu::NotifyTaskDone()
{
    if (const TNotifyEvent handler = m_onTaskDone) handler(this);
}

// Runs as the port's open handler. The logger is stopped first, so that sample blocks do not mix
// with the configuration replies. ConfigReceived sets m_configValid while SendCommand waits, and
// without it nothing more is asked. An exception that gets this far becomes status text and does
// not leave the handler.
void TUSBAdu::AfterOpen()
{
    try {
        Log(QStringLiteral("AduAfterOpen Called"));
        ResetReceiveState();
        Stop();
        // Cleared so that a configuration from an earlier connection cannot pass for the new one.
        m_configValid = false;
        SendCommand(AduCmd::RCONF, AduCmd::CONFG);
        if (!m_configValid) return;
        SendCommand(AduCmd::RDEVC, AduCmd::DEVIC);
        if (TExtInifile *ini = GeneralData().SysIni)
            ini->WriteInteger(QStringLiteral("USB-LX"), QStringLiteral("ConvCount"), int(m_config.SampleCountMax));
        if (GeneralData().LogMask & kLogADU) LogConfig();
    } catch (const std::exception &e) {
        SetStatusText(ExceptionMessage(e));
    }
}

void TUSBAdu::LogConfig() const
{
    const TAduConfig &c = m_config;
    // The remainder is padded to three digits: 1100 prints as 1.100 and 2005 as 2.005.
    const auto version = [](uint32_t v) { return Format(QStringLiteral("%d.%3.3d"), {v / 1000, v % 1000}); };
    const QString stars(41, QLatin1Char('*'));
    QStringList lines;
    lines << stars << QStringLiteral("ADU returned these config data:")
          << Format(QStringLiteral("Serial             : %d"), {c.Serial})
          << QStringLiteral("HW Version         : ") + version(c.HWVersion)
          << QStringLiteral("SW Version         : ") + version(c.SWVersion)
          << Format(QStringLiteral("Trigger period     : %d-%dus"), {c.TrigPeriodMin, c.TrigPeriodMax})
          << Format(QStringLiteral("Sample  period     : %d-%dus"), {c.SamplePeriodMin, c.SamplePeriodMax})
          << Format(QStringLiteral("Trigger pulse width: %d-%dus"), {c.TrigPulseMin, c.TrigPulseMax})
          << Format(QStringLiteral("Current pulse width: %d-%dus"), {c.CurrPulseMin, c.CurrPulseMax})
          << Format(QStringLiteral("Sample count       : %d-%d"), {c.SampleCountMin, c.SampleCountMax})
          << QStringLiteral("Device name        : ") + c.DeviceName
          << QStringLiteral("Manuf. name        : ") + c.Manufacturer << stars;
    for (const QString &line : lines)
        Log(line);
}

void TUSBAdu::HandleResponse()
{
    // Taken first: an error handler run by the base may wait, and frames handled meanwhile
    // replace the received one.
    const uint16_t command = RxCommand();
    TZQUSBDev::HandleResponse();
    if (command == AduCmd::ACKNL) return;
    switch (command) {
    case AduCmd::CONFG: ConfigReceived(); break;
    case AduCmd::DEVIC:
        // An empty reply leaves the stored value and the ini entry as they were.
        if (RxLength() < 1) break;
        m_devic = RxPayload()[0];
        m_dataFile->WriteInteger(kDeviceSection, QStringLiteral("Config"), m_devic);
        break;
    case AduCmd::STATM:
        m_statusReceived = true;
        // An empty status reply counts as 0, which Stop takes for stopped.
        m_statusByte = RxLength() >= 1 ? RxPayload()[0] : 0;
        break;
    case AduCmd::DATA1:
    case AduCmd::DATA2: DataBlockReceived(); break;
    default: break;
    }
}

// Replaces the configuration and mirrors it to the ini file. A payload under 212 bytes is reported
// and leaves the previous configuration and its validity in place.
void TUSBAdu::ConfigReceived()
{
    const uint8_t *payload = RxPayload();
    const int length = RxLength();
    if (length < AduConfigSize) {
        ReportDeviceError(
            Format(QStringLiteral("Configuration of %d bytes is shorter than %d, ignored"), {length, AduConfigSize}));
        return;
    }
    m_config = ParseAduConfig(payload);
    m_configValid = true;
    // Raised but not lowered here: from the initial 100, a device minimum of 150 gives 150, while
    // a minimum of 50 leaves 100.
    m_trigPulseWidth = std::max(m_trigPulseWidth, m_config.TrigPulseMin);
    const bool present = HasCurrentConversion(length);
    m_dataFile->WriteBool(kDeviceSection, QStringLiteral("Curr_Conversion"), present);
    // Cleared before parsing, so that tables from an earlier reply are not applied when this one
    // has none or is rejected.
    m_hasConversion = false;
    if (present) {
        if (!ParseCurrentConversion(payload, length, m_conversion)) {
            // Sources programmed with a broken conversion would give wrong intensities: the
            // logger counts as not set up at all.
            m_configValid = false;
            // Thrown ahead of the ini entries below, so the file keeps the name, serial and
            // versions of the last accepted logger.
            throw Exception(
                QStringLiteral("Serious: Data logger device not correctly set up (current conversion data)"));
        }
        m_hasConversion = true;
    }
    TExtInifile &file = *m_dataFile;
    file.WriteString(kDeviceSection, QStringLiteral("Device"),
                     m_config.DeviceName + QStringLiteral(", ") + m_config.Manufacturer);
    file.WriteInteger(kDeviceSection, QStringLiteral("Serial"), int(m_config.Serial));
    file.WriteInteger(kDeviceSection, QStringLiteral("HW Version"), int(m_config.HWVersion));
    file.WriteInteger(kDeviceSection, QStringLiteral("SW Version"), int(m_config.SWVersion));
    file.WriteInteger(kDeviceSection, QStringLiteral("SW Date"), int(m_config.SWDate));
    file.WriteString(kDeviceSection, QStringLiteral("LastFound"), DateTimeToStr(Clock().Now()));
}

// Stores the settings, sizes the ring for them and programs the logger. Periods are turned into µs
// and, once a configuration is known, held within the device limits: 0.0005 s becomes 500, and a
// rate of 50 Hz becomes a trigger period of 20000.
int TUSBAdu::SetADParameters(int ChannelMask, int Samples, double SamplePeriod, double StimRate, TOpMode OpMode,
                             int DataMode)
{
    m_channelMask = ChannelMask & 3;
    m_samples = std::max(Samples, 0);
    m_samplePeriod = RoundMicros(SamplePeriod * 1000000.0);
    if (m_configValid) m_samplePeriod = Clamp(m_samplePeriod, m_config.SamplePeriodMin, m_config.SamplePeriodMax);

    // Both channels are stored interleaved whatever the channel mask says, so 500 samples take
    // 1000 values per slot. The storage is rebuilt only when this size changes.
    const size_t size = size_t(m_samples) * 2;
    if (m_slots.size() != size_t(RingSize) || m_slots.front().Raw.size() != size) {
        m_slots.assign(RingSize, TDataSlot());
        for (TDataSlot &slot : m_slots)
            slot.Raw.assign(size, 0);
    }
    // Needed even if the storage was kept: blocks recorded with the old settings must not be
    // fetched under the new ones.
    ResetRing();

    m_opMode = OpMode;
    m_dataMode = DataMode;
    // A trigger period of 0 stands for single sweeps: ProgramDevice sends the device minimum in
    // its place, and Start chooses aiSingle. The test also keeps a rate of 0 out of the division.
    if (StimRate == 0 || OpMode == omSoft || OpMode == omExtern) {
        m_trigPeriod = 0;
    } else {
        m_trigPeriod = RoundMicros(1000000.0 / StimRate);
        if (m_configValid) m_trigPeriod = Clamp(m_trigPeriod, m_config.TrigPeriodMin, m_config.TrigPeriodMax);
    }
    ProgramDevice();
    return 0;
}

// Reads the background and stimulus level of a source, converts them and stores them at index
// Source - 1. The stimulus is added on top of the background, so a converted 4000 for on and 300
// for off make 4300, which is cut to 4095.
void TUSBAdu::LoadCurrentSource(const QString &Name, int Source, uint32_t ProgNo, uint16_t *On, uint16_t *Off)
{
    const QString suffix = QStringLiteral("_C") + QString::number(Source);
    // The off level follows the background program and the on level the stimulus program. With
    // background program 1, source 3 of MGF reads the key MGF_P1_C3.
    uint32_t off = uint32_t(m_dataFile->ReadOrAddInteger(
        QStringLiteral("CURRSRC_OFF"), Name + QStringLiteral("_P") + QString::number(m_backProg) + suffix, 0));
    uint32_t on = 0;
    // In still mode the stimulus stays 0, so both levels come out equal.
    if (!m_stillMode)
        on = uint32_t(m_dataFile->ReadOrAddInteger(QStringLiteral("CURRSRC_ON"),
                                                   Name + QStringLiteral("_P") + QString::number(ProgNo) + suffix, 0));
    // A level of 0 skips the conversion, so a dark source does not pick up the offset. With offset
    // 40 and divisor 5, a level of 1000 gives 40 + 200 = 240.
    if (m_hasConversion) {
        const int i = Source - 1;
        if (off != 0) off = m_conversion.OffOffset[i] + off / m_conversion.OffDivisor[i];
        if (on != 0) on = m_conversion.OnOffset[i] + on / m_conversion.OnDivisor[i];
    }
    // Added in 64 bits, so that two large values cannot wrap before the cut.
    const uint16_t onLevel = uint16_t(std::min<uint64_t>(uint64_t(on) + off, 4095));
    const uint16_t offLevel = uint16_t(std::min<uint32_t>(off, 4095));
    On[Source - 1] = onLevel;
    Off[Source - 1] = offLevel;
    WriteDebugLine(kLogDevDetails, Format(QStringLiteral("Load Current Source %s, Bit %d: On=%d, off=%d"),
                                          {Name, Source - 1, int(onLevel), int(offLevel)}));
}

// Returns the width in µs, limited to the device range once that is known. Still mode does not
// read the file and gives a fixed 10, which is not clamped.
uint32_t TUSBAdu::LoadPulseWidth(const QString &Name, uint32_t ProgNo)
{
    uint32_t width = 10;
    if (!m_stillMode) {
        // A negative entry becomes 0 here; the cast would otherwise turn it into a huge width.
        width = uint32_t(
            std::max(0, m_dataFile->ReadOrAddInteger(QStringLiteral("PULSEW_MICROS"),
                                                     Name + QStringLiteral("_P") + QString::number(ProgNo), 1000)));
        if (m_configValid) width = Clamp(width, m_config.CurrPulseMin, m_config.CurrPulseMax);
    }
    WriteDebugLine(kLogDevDetails, Format(QStringLiteral("Load Pulse Width %s: %d"), {Name, width}));
    return width;
}

// Collects the levels of the selected sources and sends two messages: MCONF with trigger, sampling
// and source data, then BGDTA with the background levels, which goes out only if the first
// succeeded. With flags of 0 or a type not listed below, no source is enabled and the levels stay
// 0.
void TUSBAdu::ProgramDevice()
{
    uint32_t pulseWidth = m_stillMode ? 10 : 1000;
    uint32_t enable = 0;
    std::array<uint16_t, 6> on{};
    std::array<uint16_t, 6> off{};
    const uint32_t flags = m_progFlags;
    if (flags != 0) {
        const auto load = [&](const QString &name, int source, uint32_t progNo) {
            enable |= 1u << (source - 1);
            LoadCurrentSource(name, source, progNo, on.data(), off.data());
        };
        // Bits 0 and 1 select sources 5 and 6, yet the whole value is also the program number in
        // the key: flags of 3 load both sources from their _P3 entries.
        const auto padSources = [&](const QString &name) {
            if (flags & 1) load(name, 5, flags);
            if (flags & 2) load(name, 6, flags);
            pulseWidth = LoadPulseWidth(name, flags);
        };
        switch (m_stimType) {
        // Sources 1 to 4 are loaded together whatever bits are set; the flags serve only as the
        // program number.
        case 100:
            for (int source = 1; source <= 4; ++source)
                load(QStringLiteral("MGF"), source, flags);
            pulseWidth = LoadPulseWidth(QStringLiteral("MGF"), flags);
            break;
        case 101: padSources(QStringLiteral("IOMPad")); break;
        // The low four bits are the program number, and 0x100 and 0x200 select sources 5 and 6,
        // with source 1 used when neither is set. Flags of 0x203 load program 3 on source 6.
        case 102: {
            const uint32_t progNo = flags & 0x0F;
            const QString name = QStringLiteral("LED4W");
            if (flags & 0x100) load(name, 5, progNo);
            if (flags & 0x200) load(name, 6, progNo);
            if ((flags & 0x300) == 0) load(name, 1, progNo);
            pulseWidth = LoadPulseWidth(name, progNo);
            break;
        }
        case 103: padSources(QStringLiteral("Flash")); break;
        default: break;
        }
    }

    uint8_t *p = TxPayload();
    std::memset(p, 0, kMConfSize);
    // Offsets from 0 in the comments; the packing routines count from 1.
    WriteU32LE(p, 1, m_triggerWord & 0xFF); // 0 trigger input
    WriteU32LE(p, 5, m_triggerWord >> 8);   // 4 trigger output selection
    const bool soft = m_opMode == omSoft || (m_opMode == omExtern && m_trigPeriod == 0);
    WriteU32LE(p, 9, soft ? 1 : 0);                                             // 8
    WriteU32LE(p, 13, m_trigPeriod ? m_trigPeriod : m_config.TrigPeriodMin);    // 12
    WriteU32LE(p, 17, m_trigPeriod ? m_trigPulseWidth : m_config.TrigPulseMin); // 16
    WriteU32LE(p, 21, m_samplePeriod);                                          // 20
    WriteU32LE(p, 25, uint32_t(m_samples));                                     // 24
    WriteU32LE(p, 29, enable);                                                  // 28
    WriteU32LE(p, 33, pulseWidth);                                              // 32
    for (int i = 0; i < 6; ++i) {
        WriteU16LE(p, 37 + 2 * i, on[i]);  // 36
        WriteU16LE(p, 49 + 2 * i, off[i]); // 48
    }
    const QString typeName = GetStimTypeName(m_stimType);
    WriteDebugLine(kLogDevice,
                   Format(QStringLiteral("Program USB Device %s: Prog=%d, Back=%d, Trg=%x, Still=%d, enbl=%d"),
                          {typeName, flags, m_backProg, m_triggerWord, m_stillMode ? 1 : 0, enable}));
    if (!SendCommand(AduCmd::MCONF, AduCmd::ACKNL)) return;

    WriteDebugLine(kLogDevice, QStringLiteral("Program USB device backlight: ") + typeName);
    // This payload has the enable mask at offset 0 and the six background levels from offset 4, 16
    // bytes in all.
    p = TxPayload();
    WriteU32LE(p, 1, enable);
    for (int i = 0; i < 6; ++i)
        WriteU16LE(p, 5 + 2 * i, off[i]);
    SendCommand(AduCmd::BGDTA, AduCmd::ACKNL);
}

// Refuses, with a report, while the configuration or the programming is missing. If blocks are
// already coming in, no command is sent and only the state changes, so that DataBlockReceived
// keeps them.
bool TUSBAdu::Start()
{
    ResetRing();
    if (!m_configValid) {
        ReportDeviceError(QStringLiteral("Connection not established"));
        return false;
    }
    if (m_dataMode == dmNotProgrammed) {
        ReportDeviceError(QStringLiteral("not programmed"));
        return false;
    }
    if (m_aiMode == aiSampling || m_aiMode == aiTrigger) {
        SetAIMode(aiSampling);
        return true;
    }
    // Set before the command goes out: a block may arrive while SendCommand waits and would be
    // dropped as stopped.
    SetAIMode(m_trigPeriod ? aiSampling : aiSingle);
    TxPayload()[0] = 1;
    SendCommand(AduCmd::MSTAT, AduCmd::ACKNL);
    return true;
}

// Asks for the status until it is 0, the port closes or 2 s have passed, and sends a stop command
// after each nonzero answer. However the loop ends, the state becomes aiStopped, the task-done
// handler runs and the result is true.
bool TUSBAdu::Stop()
{
    SetAIMode(aiStopping);
    const qint64 deadline = Clock().NowMs() + StopTimeoutMs;
    // A closed port "acknowledges" every send without sending it: nothing is left to stop.
    while (IsConnected() && Clock().NowMs() < deadline) {
        // Cleared before each request, so that an earlier answer is not taken for this one.
        m_statusReceived = false;
        SendCommand(AduCmd::RSTAT, AduCmd::STATM);
        if (!IsConnected()) break;
        if (m_statusReceived) {
            if (m_statusByte == 0) break;
            TxPayload()[0] = 0;
            SendCommand(AduCmd::MSTAT, AduCmd::ACKNL);
        } else {
            WaitMsProcessingMessages(100);
        }
    }
    SetAIMode(aiStopped);
    NotifyTaskDone();
    return true;
}

// Unpacks a block into the slot at the write index and announces it. Blocks that arrive in the
// stopping, stopped or trigger-only state are logged and dropped.
void TUSBAdu::DataBlockReceived()
{
    if (m_aiMode == aiTrigger) {
        Log(QStringLiteral("suppress data, trigger only"));
        return;
    }
    if (m_aiMode != aiSampling && m_aiMode != aiSingle) {
        Log(QStringLiteral("suppress data, stopped"));
        return;
    }
    const bool withDistance = RxCommand() == AduCmd::DATA2;
    // The head holds the block number, and in DATA2 the trigger distance as well. With 500 samples
    // of two 16-bit channels the payload must be 2004 or 2008 bytes long.
    const int head = withDistance ? 8 : 4;
    if (RxLength() != head + 4 * m_samples) {
        ReportDeviceError(QStringLiteral("Wrong plot length returned"));
        return;
    }
    TDataSlot &slot = m_slots[size_t(m_writeIndex - 1)];
    // A full slot at the write index means that all 16 wait unread. The new block is dropped and
    // the handler gets another chance to fetch; without a handler the ring is emptied, as nothing
    // would be fetched.
    if (slot.Full) {
        ReportDeviceError(QStringLiteral("AD Buffer overflow: ") + QString::number(m_writeIndex));
        if (m_onData)
            NotifyData();
        else
            ResetRing();
        return;
    }
    if (m_onData) {
        Log(QStringLiteral("deliver data block: ") + QString::number(m_writeIndex));
        const uint8_t *payload = RxPayload();
        slot.BlockNo = ReadU32LE(payload, 1);
        slot.TrigDist = withDistance ? ReadU32LE(payload, 5) : 0;
        const uint8_t *samples = payload + head;
        for (size_t i = 0; i < slot.Raw.size(); ++i)
            slot.Raw[i] = ReadU16LE(samples, int(2 * i + 1));
        // Flag and index are set before the notification: the handler may call GetVoltageBlock at
        // once, and a block arriving meanwhile must go to the next slot. After 16 the index
        // returns to 1.
        slot.Full = true;
        m_writeIndex = m_writeIndex == RingSize ? 1 : m_writeIndex + 1;
        NotifyData();
    } else {
        Log(QStringLiteral("data: notifier off"));
    }
    if (m_aiMode == aiSingle) {
        // Stopped before the handler hears of it: a handler that starts the next sweep must
        // find the state it set still in force afterwards.
        SetAIMode(aiStopped);
        NotifyTaskDone();
    }
}

// Converts the oldest full slot to volts and frees it. The range is mirrored about the zero level:
// with zero 2000 and minimum 100, raw values are cut to 100..3900, and a raw 100 gives the full
// positive range before the amplifier factor. Higher raw values give lower voltages.
bool TUSBAdu::GetVoltageBlock(float *Chan1, float *Chan2, uint32_t &BlockNo, uint32_t &TrigDist)
{
    TDataSlot &slot = m_slots[size_t(m_readIndex - 1)];
    if (!slot.Full) return false;
    const double range = GeneralData().AduRange;
    const size_t n = slot.Raw.size() / 2;
    float *const outputs[2] = {Chan1, Chan2};
    for (int k = 0; k < 2; ++k) {
        float *out = outputs[k];
        if (!out) continue;
        // Signed 64-bit copies, as 2 * z - m and z - r can fall below 0.
        const int64_t z = m_config.ZeroLevel[size_t(k)];
        const int64_t m = m_config.MinValue[size_t(k)];
        const int64_t high = 2 * z - m;
        const int64_t lo = std::min(m, high);
        const int64_t hi = std::max(m, high);
        // Equal levels, as in a configuration that was not read, would divide by 0; a scale of 0
        // gives a flat line.
        const float scale = z != m ? float(range / double(z - m)) : 0.0f;
        // The test signals replace channel 1: a zero line, or a square wave around zero that
        // starts below the zero level and changes every quarter block.
        int64_t amplitude = 0;
        // Full deflection to one side is half of hi - lo. With limits of 100 and 3900, mode 2
        // swings by 950 around 2000 and mode 3 by 1900.
        if (k == 0 && m_testSignal == 2) amplitude = (hi - lo) / 4;
        if (k == 0 && m_testSignal == 3) amplitude = (hi - lo) / 2;
        // At least 1, since a block of fewer than four samples would otherwise divide by 0 below.
        const size_t quarter = std::max<size_t>(1, n / 4);
        for (size_t i = 0; i < n; ++i) {
            int64_t r = slot.Raw[2 * i + size_t(k)];
            if (k == 0 && m_testSignal == 1) r = z;
            if (k == 0 && (m_testSignal == 2 || m_testSignal == 3))
                r = (i / quarter) % 2 == 0 ? z - amplitude : z + amplitude;
            r = std::clamp(r, lo, hi);
            out[i] = float(z - r) * scale / m_ampFactor;
        }
    }
    BlockNo = slot.BlockNo;
    TrigDist = slot.TrigDist;
    Log(Format(QStringLiteral("Deliver buffer %d, blk=%d, td=%d"), {m_readIndex, slot.BlockNo, slot.TrigDist}));
    slot.Full = false;
    m_readIndex = m_readIndex == RingSize ? 1 : m_readIndex + 1;
    return true;
}

void TUSBAdu::SetTriggerWord(uint32_t Word)
{
    if (Word != m_triggerWord)
        WriteDebugLine(kLogDevice, QStringLiteral("LX sets trigger word to 0x") + QString::number(Word, 16).toUpper());
    m_triggerWord = Word;
}

void TUSBAdu::SendControlWord(uint32_t Word)
{
    WriteDebugLine(kLogAep, QStringLiteral("LX sends aep control word 0x") + IntToHex(Word, 8));
    WriteU32LE(TxPayload(), 1, Word);
    SendCommand(AduCmd::AEPDT, AduCmd::ACKNL);
}

void TUSBAdu::SetStimDevice(int TypeCode, uint32_t ProgFlags, int BackProg)
{
    m_stimType = TypeCode;
    m_progFlags = ProgFlags;
    m_backProg = BackProg;
    // The control word goes out ahead of the programming, and the pulse width is reset to 100 µs
    // for the MCONF that follows.
    if (TypeCode == kAcousticStimulator) {
        SendControlWord(ProgFlags);
        m_trigPulseWidth = 100;
    }
    ProgramDevice();
}

// The acoustic type is switched off with its idle word alone and returns without programming. That
// word stays in m_progFlags, but with type 0 a later ProgramDevice enables no source for it.
void TUSBAdu::ResetStimDevice()
{
    m_backProg = 0;
    if (m_stimType == kAcousticStimulator) {
        m_stimType = 0;
        m_progFlags = kAcousticIdle;
        SendControlWord(kAcousticIdle);
        return;
    }
    m_stimType = 0;
    m_progFlags = 0;
    ProgramDevice();
}

void TUSBAdu::SendAmplifierWord(const uint8_t *Data, int ModuleCount)
{
    if (ModuleCount > 1 || !Data) return;
    // Reads 8 bytes from Data even for a count of 0, so the caller must provide that many.
    std::memcpy(TxPayload(), Data, 8);
    SendCommand(AduCmd::AMPLD, AduCmd::ACKNL);
}

// Programs the stored settings again without rereading the configuration. Acquisition is not
// resumed; it stays stopped until Start is called.
void TUSBAdu::Reconnected()
{
    Log(QStringLiteral("USB-LX reconnected"));
    ResetReceiveState();
    Stop();
    ProgramDevice();
}

void TUSBAdu::PortError()
{
    Log(QStringLiteral("VCP closed or reopen failed: ") + LastError());
}

void TUSBAdu::HandlePortMessage(const QString &Text)
{
    ReportDeviceError(Text);
}
