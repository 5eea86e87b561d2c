/*
 * Owns the working objects behind the EOG main window and moves data between them. Creation runs
 * in separate steps, and later ones read what earlier ones left: CreateRecord notes whether
 * CreateG380 made a device, and AllocateBuffers takes its block length from the record. During a
 * run, FetchVoltageBlock has the A/D controller fill the channel buffers, while frames from the
 * stimulation computer enter through the link's callback and leave as the StimReply signal.
 * Release takes everything down and tolerates steps that never ran.
 */
#include "eog/session/eog_session.h"

#include "common/config/general_data.h"
#include "common/config/settings_access.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/stimdevs/stim_devs.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/lpt/lpt_port.h"
#include "devices/stimpc/sync_frame.h"
#include "devices/stimpc/sync_msg_io.h"
#include "eog/core/main_form_rules.h"
#include "eog/record/eog_data.h"

#include <algorithm>

namespace {
// Digits is a minimum width: 5 with two digits gives "05". Callers add the 0x themselves, because
// toUpper would turn it into 0X.
QString Hex(int Value, int Digits)
{
    return QStringLiteral("%1").arg(Value, Digits, 16, QLatin1Char('0')).toUpper();
}
} // namespace

TEOGSession::TEOGSession(QObject *Parent) : QObject(Parent) {}

TEOGSession::~TEOGSession()
{
    Release();
}

bool TEOGSession::LoadG370Port()
{
    const TExtInifile *sys = GeneralData().SysIni;
    const int port = sys ? sys->ReadInteger(QStringLiteral("Controls"), QStringLiteral("G370LPT"), 0) : 0;
    // A parallel-port register address is 16 bits wide; anything else is no port.
    G370Port = port > 0 && port <= 0xFFFF ? uint16_t(port) : 0;
    // A setup without this port is normal and counts as success.
    if (G370Port == 0) return true;
    WriteDebugLine(kLogG380, QStringLiteral("found LPT G370 mode @0x") + Hex(G370Port, 3));
    if (LptInit()) return true;
    ShowMessageText(QStringLiteral("DLL Init G370 LPT failed: inpout32.dll"));
    // With the port back at 0, ProgramG370 and Release skip their writes to it.
    G370Port = 0;
    return false;
}

void TEOGSession::ProgramG370(uint8_t Code)
{
    const uint8_t value = G370Value(Code);
    if (G370Port > 0) {
        LptWriteByte(G370Port, value);
        WriteDebugLine(kLogWorkflow, QStringLiteral("prg g370 to: 0x") + Hex(value, 2));
    } else {
        WriteDebugLine(kLogWorkflow, QStringLiteral("skip prg g370, no local LPT, cmd=0x") + Hex(value, 2));
    }
}

void TEOGSession::CreateStimLink()
{
    // Assumed until the first alive reply; the device flags keep their value.
    const uint16_t flags = StimInfo.DeviceFlags;
    StimInfo = TStimComputerInfo();
    StimInfo.DeviceFlags = flags;
    if (!GeneralData().StimulatorPC) return;
    m_syncLink = std::make_unique<TSyncMsgIO>();
    m_syncLink->SetOnCommand([this](TSyncMsgIO *, const uint8_t *Frame) {
        // A frame length below the header size gives no data instead of a negative count.
        const int count = std::max(SyncFrameLength(Frame) - SyncHeaderSize, 0);
        // QByteArray copies the bytes, so receivers do not depend on the link's frame memory.
        emit StimReply(Frame[7], QByteArray(reinterpret_cast<const char *>(Frame + SyncHeaderSize), count));
    });
    m_syncLink->Init(GetStimulatorComPort(), uint32_t(GetStimulatorBaudRate()));
}

void TEOGSession::GreetStimulator()
{
    if (!m_syncLink) return;
    (void)m_syncLink->SendBreak();
    (void)m_syncLink->SendCmd(kAliveCmd, 0, 0, nullptr, kAliveCmd);
}

TG380Ctrl *TEOGSession::CreateG380()
{
    const TStimDevs *devs = GeneralData().StimDevs;
    if (!devs || !devs->IsDevEnabled(kG380DevId)) return nullptr;
    m_g380 = std::make_unique<TG380Ctrl>();
    return m_g380.get();
}

void TEOGSession::CreateRecord()
{
    m_record = std::make_unique<TEOGData>();
    // CreateG380 has to run first, or the record says that there is no Ganzfeld.
    m_record->G380Present = m_g380 != nullptr;
}

void TEOGSession::ReplaceRecord(std::unique_ptr<TEOGData> Record)
{
    // A null Record leaves the current one in place. After a replacement, pointers obtained
    // earlier from Record() are dangling.
    if (Record) m_record = std::move(Record);
}

bool TEOGSession::CreateDevCtrl()
{
    m_devCtrl = std::make_unique<TDevCtrl>();
    m_devCtrl->InitHardware();
    return !m_devCtrl->Simulate();
}

void TEOGSession::AllocateBuffers(int ChannelCount)
{
    const int count = std::clamp(ChannelCount, 0, kBufferChannels);
    BlockLength = m_record ? BlockLengthFor(m_record->SamplesPerTick) : 0;
    // With ChannelCount 2, buffers 1, 2 and 8 get BlockLength zeros and 3 to 7 become empty. The
    // swap with a temporary also gives their memory back.
    for (int c = 1; c <= kBufferChannels; ++c) {
        std::vector<float> &buffer = m_buffers[size_t(c - 1)];
        if (c <= count || c == kOffChannel)
            buffer.assign(size_t(std::max(BlockLength, 0)), 0.0f);
        else
            std::vector<float>().swap(buffer);
    }
}

bool TEOGSession::FetchVoltageBlock()
{
    if (!m_devCtrl) return false;
    float *buffers[kBufferChannels] = {};
    for (int c = 0; c < kBufferChannels; ++c)
        buffers[c] = m_buffers[size_t(c)].empty() ? nullptr : m_buffers[size_t(c)].data();
    // No channel feeds the Off channel: it must read zeros, not the previous block.
    std::vector<float> &off = m_buffers[size_t(kOffChannel - 1)];
    std::fill(off.begin(), off.end(), 0.0f);
    int block = 0;
    int distance = 0;
    return m_devCtrl->GetVoltageBlock(buffers, block, distance);
}

void TEOGSession::FreeBuffers()
{
    for (std::vector<float> &buffer : m_buffers)
        std::vector<float>().swap(buffer);
}

void TEOGSession::ApplyDisplayRange()
{
    if (!m_record) return;
    DisplayRange = m_record->Channel(1).Range;
    // Every channel gets the gain of channel 1's range: 0.001 V gives 0.0002.
    if (m_devCtrl)
        for (int c = 1; c <= std::min(TEOGData::ChannelCount(), kBufferChannels); ++c)
            m_devCtrl->ChannelGain[size_t(c - 1)] = DisplayRange / 5;
    // ARMin and ARMax are percentages of the range: 20 at 0.001 V gives a limit of 0.0002 V.
    RangeLow = float(double(m_record->ARMin) * DisplayRange / 100);
    RangeHigh = float(double(m_record->ARMax) * DisplayRange / 100);
    WriteDebugLine(kLogWorkflow, QStringLiteral("Set new range: %1, AR: %2-%3")
                                     .arg(double(DisplayRange))
                                     .arg(double(RangeLow))
                                     .arg(double(RangeHigh)));
}

void TEOGSession::Release()
{
    // Written while the address is still known; the 0 that follows keeps a second Release, from
    // the destructor, from writing again.
    if (G370Port > 0) LptWriteByte(G370Port, 1);
    G370Port = 0;
    // The modules are reset while the controller still exists; the owned objects go afterwards.
    if (m_devCtrl) m_devCtrl->ResetAllModules();
    m_record.reset();
    FreeBuffers();
    m_syncLink.reset();
    m_devCtrl.reset();
    m_g380.reset();
}
