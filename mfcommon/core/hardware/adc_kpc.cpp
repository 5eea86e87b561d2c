/*
 * Runs the sampling task of the A/D board and sorts its data into one ring per recorded input.
 * OpenHardware leaves simulation, StartSampling lays out the task, SetRunning starts or stops it,
 * and ReadSamples empties the rings. In between, OnDataAvail fetches block after block, and
 * ProcessBuffer keeps either every scan or the decimated ones after a sync pulse. Driver errors
 * arrive through a handler that only records them, so requests clear the record first and raise it
 * afterwards. Losses from several places add up in m_overruns until CheckOverrun reports them.
 */
#include "mfcommon/core/hardware/adc_kpc.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/adc/ctrl/adc_drivers.h"
#include "platform/registry/registry.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>

namespace {

const QString kDriverName = QStringLiteral("KPCI3100");
const QString kVersionKey =
    QStringLiteral("SOFTWARE\\Scientific_Software_Tools\\DriverLINX\\InstalledDrivers\\KPCI3100");
const QString kNotOpened = QStringLiteral("AD Converter software does not respond or is not initialised!");
// The simulated signal may wander 1048 counts to either side of the mid-scale value 2048.
constexpr int kSimLow = 1000;
constexpr int kSimHigh = 3096;

// Counts of the 12-bit board as the rings keep them.
uint16_t OffsetBinary(float Counts)
{
    // Shifts signed counts to unsigned: -2048 becomes 0, 0 becomes 2048 and 2047 becomes 4095. The
    // fraction is cut off first, and the clamp keeps the cast from wrapping.
    return uint16_t(std::clamp(int(Counts) + 2048, 0, 0xFFFF));
}

} // namespace

TAdc::TAdc(QObject *Owner) : m_board(CreatePciBoardDriver(Owner))
{
    m_seedSource = [] { return QRandomGenerator::global()->generate(); };
    m_levels.fill(2048);
    if (!m_board) return;
    // Only records the report, so nothing is thrown through the driver; CheckRequest and
    // OpenHardware read it after the call.
    m_board->SetErrorHandler([this](const QString &Msg, int Val) {
        m_driverText = Msg;
        m_driverCode = Val;
    });
    m_board->SetSimulationMode(true);
}

TAdc::~TAdc()
{
    if (!m_board) return;
    // The callbacks capture this and use the rings, which are destroyed before m_board because it
    // is declared first. They are detached before Stop, so that no late buffer comes in.
    m_board->SetOnDataAvail(nullptr);
    m_board->SetOnDataLost(nullptr);
    if (m_running && !SimulationMode()) m_board->Stop();
    m_board->SetErrorHandler(nullptr);
}

void TAdc::RaiseError(const QString &Text)
{
    // The status keeps the bare text; only the exception carries the prefix.
    m_status = Text;
    throw ELinkIOFailed(QStringLiteral("DrvLINX-ERROR: ") + Text);
}

void TAdc::CheckRequest(bool Ok, int Stage)
{
    if (Ok) return;
    // Indexed by Stage, 1 to 3, and used when the driver gave no text. A start refused silently
    // reads "the task did not start (0 at 2)".
    static const QString kStages[] = {QString(), QStringLiteral("the board refused the set-up"),
                                      QStringLiteral("the task did not start"),
                                      QStringLiteral("the task did not stop")};
    const QString text = m_driverText.isEmpty() ? kStages[Stage] : m_driverText;
    RaiseError(text + QStringLiteral(" (") + QString::number(m_driverCode) + QStringLiteral(" at ") +
               QString::number(Stage) + QLatin1Char(')'));
}

void TAdc::RequireOpened()
{
    if (!m_opened) RaiseError(kNotOpened);
}

bool TAdc::OpenHardware()
{
    m_opened = false;
    m_running = false;
    m_status = QStringLiteral("Opening DrvLINX-Hardware");
    m_lastError.clear();
    if (!m_board) {
        m_status = QStringLiteral("No driver for the board ") + kDriverName + QStringLiteral(" in this build");
        return false;
    }
    m_driverText.clear();
    m_driverCode = 0;
    try {
        const bool accepted = m_board->Open(kDriverName);
        // Read before the checks, so DriverVersion is filled even when opening fails below.
        m_driverVersion = GetDriverVersion();
        const TPciCapabilities caps = m_board->Capabilities();
        if (!caps.Known)
            RaiseError(m_driverText.isEmpty()
                           ? kDriverName + QStringLiteral(" not found: no board registered with its driver")
                           : m_driverText);
        if (!caps.DigitalOutput) RaiseError(QStringLiteral("No Digital Subsystem found"));
        if (!caps.DigitalInput) RaiseError(QStringLiteral("No Digital Input Subsystem found"));
        if (!caps.AnalogInput) RaiseError(QStringLiteral("No Analog Input Subsystem found"));
        if (!caps.Counter) RaiseError(QStringLiteral("No Counter Subsystem found"));
        m_digitalInputs = caps.DigitalInputs;
        m_analogInputs = caps.AnalogInputs;
        // This shortage goes to m_lastError with a plain return, not through RaiseError like the
        // other failures.
        if (m_analogInputs < 8) {
            m_lastError = QStringLiteral("Cannot found 8 analog Input-Channels (Found ") +
                          QString::number(m_analogInputs) + QLatin1Char(')');
            m_board->SetSimulationMode(true);
            return false;
        }
        // Checked after the capabilities, so that a missing board or subsystem is named rather
        // than a general refusal.
        if (!accepted)
            RaiseError(m_driverText.isEmpty() ? kDriverName + QStringLiteral(" refused by its driver") : m_driverText);
        m_board->SetOnDataLost([this] { OnDataLost(); });
        m_board->SetOnDataAvail([this] { OnDataAvail(); });
        // Gate and amplifier writes go to a board only out of simulation.
        m_board->SetSimulationMode(false);
        // The outcome of SelectOutputPort is judged by the recorded text alone, so older reports
        // must be gone first.
        m_driverText.clear();
        m_board->SelectOutputPort(0);
        if (!m_driverText.isEmpty()) RaiseError(m_driverText);
        m_opened = true;
        return true;
    } catch (const ELinkIOFailed &) {
        // m_opened is set last in the try block, so here it is still false; the callbacks and the
        // simulation mode have to be put back.
        m_board->SetOnDataLost(nullptr);
        m_board->SetOnDataAvail(nullptr);
        m_board->SetSimulationMode(true);
        return false;
    }
}

QString TAdc::GetDriverVersion()
{
    TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly(kVersionKey) && reg.ValueExists(QStringLiteral("Version")))
        return reg.ReadString(QStringLiteral("Version"));
    return QStringLiteral("not installed");
}

bool TAdc::SimulationMode() const
{
    return !m_board || m_board->SimMode();
}

void TAdc::SetSimulationMode(bool On)
{
    if (m_board) m_board->SetSimulationMode(On);
    // Reseeds in both directions; without a seed source the seed is 0 and the noise repeats.
    m_random.SetSeed(m_seedSource ? m_seedSource() : 0);
    if (On) m_levels.fill(2048);
}

void TAdc::StartSampling(uint32_t ChannelMask, bool Sync, int, int IntervalUs, int Samples)
{
    m_overruns = 0;
    if (SimulationMode()) return;
    RequireOpened();
    // The task must stand still before the rings and sample buffers it fills are rebuilt.
    SetRunning(false);
    if (IntervalUs < 1) RaiseError(QStringLiteral("illegal sample interval ") + QString::number(IntervalUs));

    m_setup = AdcSetupOf(ChannelMask, Sync, IntervalUs, Samples);
    for (int c = 0; c < 8; ++c) {
        const bool listed =
            std::find(m_setup.ChannelList.begin(), m_setup.ChannelList.end(), c) != m_setup.ChannelList.end();
        // Inputs 0 to 5 get a ring. The sync input 7 gets only a sample buffer, as its level is
        // evaluated but not handed out.
        if (listed && c < 6) {
            if (!m_rings[size_t(c)]) m_rings[size_t(c)] = std::make_unique<TMRingBuffer>(RingCapacity);
            m_rings[size_t(c)]->Clear();
        } else {
            m_rings[size_t(c)].reset();
        }
        m_samples[size_t(c)].assign(listed ? size_t(m_setup.BufferSamples) : 0, 0.0f);
    }
    // -1 means that no sync pulse has been seen yet, so nothing is kept.
    m_counter = -1;
    m_syncHigh = false;
    m_samplesPerPulse = std::max(Samples, 0);

    TAdcParameters params;
    // Built from the list, so it includes the sync input: channels 1 and 2 in sync mode give 0x83.
    for (int c : m_setup.ChannelList)
        params.ChannelMask |= 1u << c;
    params.ChannelList = m_setup.ChannelList;
    params.BoardRate = m_setup.BoardRate;
    params.SampleCount = uint32_t(m_setup.BufferSamples);
    // Seconds from one scan to the next: 3 entries at 21000 conversions per second give 1/7000 s.
    params.SamplePeriod = m_setup.BoardRate > 0 ? double(m_setup.ChannelList.size()) / m_setup.BoardRate : 0;
    params.Buffers = m_setup.Buffers;
    params.OpMode = m_setup.OpMode;
    params.DataMode = 0;
    m_driverText.clear();
    m_driverCode = 0;
    CheckRequest(m_board->SetADParameters(params), 1);
}

void TAdc::SetRunning(bool Run)
{
    if (Run == m_running) return;
    if (SimulationMode()) {
        m_running = Run;
        return;
    }
    RequireOpened();
    m_driverText.clear();
    m_driverCode = 0;
    if (Run) {
        m_counter = -1;
        m_syncHigh = false;
        m_keptGroups = 0;
        m_overruns = 0;
        // Buffers the driver hands over while it starts already count.
        m_running = true;
        const bool started = m_board->Start();
        if (!started) m_running = false;
        CheckRequest(started, 2);
    } else {
        // Cleared before Stop, so ProcessBuffer drops whatever the driver still delivers while
        // stopping.
        m_running = false;
        CheckRequest(m_board->Stop(), 3);
    }
}

void TAdc::Restart()
{
    // Stopping first is needed, as SetRunning(true) on a running task returns at once and resets
    // nothing.
    SetRunning(false);
    SetRunning(true);
}

int TAdc::ReadSamples(int Channel, uint16_t *Dest, int Count)
{
    if (Count <= 0) return 0;
    if (SimulationMode()) return SimulatedRead(Channel, Dest, Count);
    RequireOpened();
    if (Channel < 1 || Channel > 8) return 0;
    TMRingBuffer *ring = m_rings[size_t(Channel - 1)].get();
    return ring ? ring->Read(Dest, Count) : 0;
}

int TAdc::SimulatedRead(int Channel, uint16_t *Dest, int Count)
{
    if (!Dest || Channel < 1 || Channel > int(m_levels.size())) return 0;
    // Never more than the caller has room for.
    const int k = std::min(int(SamplesPerPoll), Count);
    uint16_t &level = m_levels[size_t(Channel - 1)];
    for (int i = 0; i < k; ++i) {
        // A random walk that goes on from the last poll and redraws steps leaving the range: from
        // 1000, a draw of 100 gives 850 and is rejected, a draw of 300 gives 1050 and is kept.
        int next;
        do
            next = int(level) + int(m_random.Random(500)) - 250;
        while (next < kSimLow || next > kSimHigh);
        level = uint16_t(next);
        Dest[i] = level;
    }
    return k;
}

int TAdc::CheckOverrun()
{
    if (m_overruns == 0) return 0;
    // However many losses were counted, the caller gets one code, and the count starts afresh.
    m_overruns = 0;
    WriteDebugLine(kLogADU, QStringLiteral("ADU E_OVERSAMPLED"));
    return OverrunCode;
}

const TMRingBuffer *TAdc::Ring(int Input) const
{
    return Input >= 0 && Input < 8 ? m_rings[size_t(Input)].get() : nullptr;
}

void TAdc::OnDataAvail()
{
    std::array<float *, 8> buffers{};
    for (size_t c = 0; c < 8; ++c)
        buffers[c] = m_samples[c].empty() ? nullptr : m_samples[c].data();
    // One notice may stand for several blocks. Each fetch overwrites m_samples, so a block is
    // processed before the next is fetched.
    int blockNo = 0, distance = 0;
    while (m_board->GetVoltageBlock(buffers.data(), blockNo, distance))
        ProcessBuffer(blockNo);
}

void TAdc::ProcessBuffer(int BlockNo)
{
    const std::vector<int> &list = m_setup.ChannelList;
    const int m = int(list.size());
    if (m < 1 || !m_running) return;
    const int scans = m_setup.BufferSamples;
    const int d = m_setup.Oversampling;
    // Runs before the new samples are pushed, so an overflow caused by this buffer is counted with
    // the next one.
    const auto countOverflows = [this, &list](const QString &Text) {
        for (int c : list) {
            TMRingBuffer *ring = m_rings[size_t(c)].get();
            if (!ring || !ring->Overflow()) continue;
            ++m_overruns;
            ring->ClearOverflow();
            WriteDebugLine(kLogADU, Text);
        }
    };

    if (d == 0) {
        countOverflows(QStringLiteral("buffer overflow soft trg"));
        for (int c : list)
            if (TMRingBuffer *ring = m_rings[size_t(c)].get())
                for (int k = 0; k < scans; ++k)
                    ring->Push(OffsetBinary(m_samples[size_t(c)][size_t(k)]));
        return;
    }

    countOverflows(QStringLiteral("buffer overflow pos 1"));
    const int64_t s = m_samplesPerPulse;
    const std::vector<float> &sync = m_samples[kAdcSyncInput];
    for (int k = 0; k < scans; ++k) {
        const float x = sync[size_t(k)];
        // Two thresholds keep noise from faking pulses: 400 leaves a high line high, and 700
        // leaves a low line low. The state outlives the buffer, so a pulse may span two.
        if (m_syncHigh && x < SyncFalling) {
            m_syncHigh = false;
        } else if (!m_syncHigh && x >= SyncRising) {
            m_syncHigh = true;
            // m_counter holds the scans since the last pulse. With 10 samples of 7 scans, 70 are
            // expected: 66 is tolerated, 60 is off by 10 and counts as an overrun. The first pulse
            // has nothing to compare with.
            const int64_t difference = std::llabs(s * d - m_counter);
            if (m_counter > 0 && difference >= d) {
                ++m_overruns;
                // The driver numbers its buffers in turn; the serial says which one this was.
                const int bufferIndex = (BlockNo - 1) % std::max(m_setup.Buffers, 1);
                WriteDebugLine(kLogADU, QStringLiteral("Sample Overflow En ") +
                                            (m_running ? QStringLiteral("True") : QStringLiteral("False")) +
                                            QStringLiteral(" b ") + QString::number(difference) +
                                            QStringLiteral(" ES ") + QString::number(d) + QStringLiteral(" SC ") +
                                            QString::number(s) + QStringLiteral(" TC ") + QString::number(m_counter) +
                                            QStringLiteral(" TS ") + QString::number(m_keptGroups) +
                                            QStringLiteral(" BI ") + QString::number(bufferIndex));
            }
            m_counter = 0;
        }
        if (m_counter < 0) continue;
        // Keeps one scan in d without averaging, beginning with the pulse's own: for 10 samples
        // and d = 7 these are scans 0, 7 and so on to 63. Later scans are dropped until the next
        // pulse.
        if (m_counter % d == 0 && m_counter < d * s) {
            PushScan(k);
            ++m_keptGroups;
        }
        ++m_counter;
    }
}

void TAdc::PushScan(int Scan)
{
    const std::vector<int> &list = m_setup.ChannelList;
    // Entry 0 is the sync input, which has no ring. Each other ring gets one sample per call, so
    // the channels stay in step.
    for (size_t i = 1; i < list.size(); ++i)
        if (TMRingBuffer *ring = m_rings[size_t(list[i])].get())
            ring->Push(OffsetBinary(m_samples[size_t(list[i])][size_t(Scan)]));
}

void TAdc::OnDataLost()
{
    ++m_overruns;
    WriteDebugLine(kLogADU, QStringLiteral("ADU SR data lost"));
}
