// The acquisition session: the board, its buffers, the artificial eye and the sample loop.

#include "mfcommon/windows/acquisition/session/acq_session.h"

#include "common/translate/translate.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/art_eye.h"

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {
// The raw board value that stands for 0: raw 2048 becomes digit 0, 2058 becomes 10 and 0 becomes
// -2048.
constexpr int kMidScale = 2048;
// The artificial signal: a row starts without a value; each further channel gets 90 % of the
// one before.
constexpr double kRowMarker = 9.999e13;
constexpr double kRowMarkerLimit = 9.999e12;
constexpr double kArtChannelFactor = 0.9;

// Channels count from 1, so channel 3 tests the bit of value 4; a Channel of 0 would give an
// invalid shift.
bool InMask(uint32_t Mask, int Channel)
{
    return (Mask & (1u << (Channel - 1))) != 0;
}
} // namespace

TAcqSession::TAcqSession(QObject *Parent) : QObject(Parent) {}

TAcqSession::~TAcqSession() = default;

TAcqSession::TAdcOpening TAcqSession::OpenAdc(bool Simulation, QObject *Owner)
{
    TAdcOpening opening;
    m_adc = std::make_unique<TAdc>(Owner);
    m_adc->SetSimulationMode(false);
    m_simulated = Simulation;
    if (!m_simulated) {
        if (m_adc->OpenHardware()) {
            opening.Status = TranslateText(QStringLiteral("ADC Test o.k., Found Version ")) + m_adc->DriverVersion();
        } else {
            opening.Error =
                TranslateFormat(QStringLiteral("Hardware Initialisation Error :\r\r%s"), {m_adc->StatusText()}) +
                QStringLiteral("\r\r") + TranslateText(QStringLiteral("Contact Your Dealer!")) + QStringLiteral("\r") +
                TranslateText(QStringLiteral("NOTE: Sampling is simulated only due to error!"));
            m_simulated = true;
        }
    }
    if (m_simulated) {
        m_adc->SetSimulationMode(true);
        opening.Status = TranslateText(QStringLiteral("System Runs In Simulation Mode"));
    }
    return opening;
}

void TAcqSession::CloseAdc()
{
    m_adc.reset();
}

int TAcqSession::ReadSamples(int Channel, uint16_t *Dest, int Count)
{
    const int got = m_source ? m_source(Channel, Dest, Count) : m_adc ? m_adc->ReadSamples(Channel, Dest, Count) : 0;
    // A negative result counts as no samples. Count itself must not be negative, since std::clamp
    // needs ordered bounds.
    return std::clamp(got, 0, Count);
}

int TAcqSession::Drain(uint32_t Mask)
{
    int drained = 0;
    for (int c = 1; c <= ChannelCount(); ++c)
        if (InMask(Mask, c)) drained += ReadSamples(c, nullptr, kDrainSamples);
    return drained;
}

void TAcqSession::AllocateBuffers(int Channels, int SampleCount, uint16_t Fill)
{
    const size_t channels = size_t(std::clamp(Channels, 0, kChannels));
    // At least one block per channel, because ReadBlock may write up to kBlockSamples values
    // whatever SampleCount says.
    m_samples.assign(channels, std::vector<uint16_t>(size_t(std::max(SampleCount, kBlockSamples)), Fill));
    m_display.assign(channels, std::vector<float>(size_t(kBlockSamples)));
}

void TAcqSession::ReleaseBuffers()
{
    m_samples.clear();
    m_display.clear();
}

TArtEye &TAcqSession::CreateArtEye()
{
    m_artEye = std::make_unique<TArtEye>();
    return *m_artEye;
}

void TAcqSession::ReleaseArtEye()
{
    m_artEye.reset();
}

void TAcqSession::ResetPositions()
{
    m_position = 1;
    m_step = 1;
    m_highWater = 1;
    m_storeFrom = 1;
}

bool TAcqSession::AdvanceSteps(int SamplesPerStep, int RunSteps)
{
    m_step = StepOfPosition(m_position, SamplesPerStep);
    m_highWater = NextHighWater(m_highWater, m_step, m_leadIn);
    return m_step >= RunSteps;
}

int TAcqSession::Rewind(int SamplesPerStep)
{
    // The rewind works from m_step and m_highWater as the last AdvanceSteps or ResetPositions left
    // them; a SamplesPerStep below 1 is taken as 1.
    const TRewind rewind = RewindAfterArtifact(m_step, m_highWater, std::max(SamplesPerStep, 1), m_storeFrom);
    m_position = rewind.Position;
    m_storeFrom = rewind.StoreFrom;
    return rewind.StartStep;
}

int TAcqSession::ReadBlock(uint32_t Mask)
{
    int count = kBlockSamples;
    bool first = true;
    for (int c = 1; c <= ChannelCount(); ++c) {
        if (!InMask(Mask, c)) continue;
        const int got = ReadSamples(c, SampleBuffer(c).data(), count);
        // With 500 samples from channel 1, channel 2 is asked for 500; if it gives 480,
        // SamplesLost(20) is emitted and 480 rows remain. A short first channel is no loss, it
        // only lowers what the later ones are asked for.
        if (!first && got < count) emit SamplesLost(count - got);
        count = std::min(count, got);
        first = false;
    }
    return first ? 0 : count;
}

TAcqBlockOutcome TAcqSession::ProcessBlock(const TAcqBlockSettings &Settings, const TAcqBlockStores &Stores, int Rows)
{
    TAcqBlockOutcome outcome;
    outcome.StartPosition = m_position;
    const int channels = ChannelCount();
    const int bio = std::max(Settings.BioLength, 1);
    const int quarter = std::max(Settings.ScopeQuarter, 1);
    const int divisor = std::max(Settings.ScopeDivisor, 1);
    int rows = std::clamp(Rows, 0, kBlockSamples);
    for (int c = 1; c <= channels; ++c)
        if (InMask(Settings.ReadMask, c)) rows = std::min(rows, int(SampleBuffer(c).size()));

    bool artifact = false;
    if (m_adc && m_adc->CheckOverrun() == TAdc::OverrunCode) {
        ++m_timingArtifacts;
        outcome.Overrun = true;
        emit TimingArtifact(m_timingArtifacts);
        // Set before the loop, this keeps it from taking in a row, so the position and the stores
        // stay untouched.
        if (Settings.OverrunDropsBlock && Settings.RejectArtifacts) artifact = true;
    }

    int shown = 0;
    auto flush = [&] {
        // The division rounds down: 12 gathered rows with divisor 5 are announced as 2, and fewer
        // than 5 not at all.
        if (shown > 0 && shown / divisor > 0) emit RowsReady(shown / divisor, Settings.ReadMask);
        shown = 0;
    };
    for (int i = 0; i < rows && !artifact; ++i) {
        double v = kRowMarker;
        for (int c = 1; c <= channels; ++c) {
            if (!InMask(Settings.ReadMask, c)) continue;
            const double gain = Settings.Gains[size_t(c - 1)];
            int digit = 0;
            if (Settings.Artificial) {
                // The first channel of the mask finds the marker and draws a new sample; the later
                // ones scale the value before them, so 100 is followed by 90 and 81.
                if (v <= kRowMarkerLimit)
                    v = kArtChannelFactor * v;
                else
                    v = !m_artEye ? 0.0 : Settings.CycleCoded ? m_artEye->NextFlickerSample() : m_artEye->NextSample();
                // A gain of 0 gives digit 0 instead of a division by zero. The clamp keeps the
                // digit in -2047..2048, which the default limits of 2049 and -2049 do not reject.
                digit = gain > 0 ? std::clamp(int(std::trunc(v / gain)), -(kMidScale - 1), kMidScale) : 0;
            } else {
                digit = int(SampleBuffer(c)[size_t(i)]) - kMidScale;
                v = double(digit) * gain;
            }
            DisplayBuffer(c)[size_t(shown)] = float(digit);
            const std::span<float> store = Stores[size_t(c - 1)];
            // Positions before m_storeFrom are run through again after a rewind without touching
            // what is stored there; an empty span fails the size test, so its channel is not
            // stored.
            if (m_position >= m_storeFrom && size_t(m_position - 1) < store.size())
                store[size_t(m_position - 1)] = float(v);
            if (InMask(Settings.ArtifactMask, c) && (digit >= Settings.UpperLimit || digit <= Settings.LowerLimit))
                artifact = true;
        }
        m_position = NextSamplePosition(m_position, bio);
        // Position 1 after the advance means the buffer has wrapped, so its full length counts:
        // with a bio length of 600, the row at position 600 records 600, not 0.
        if (Settings.Storing) m_recorded = std::max(m_recorded, m_position == 1 ? bio : m_position - 1);
        // A request is used up by one row, even when rejection is off and the artifact is dropped
        // again below.
        if (m_manualArtifact) {
            m_manualArtifact = false;
            artifact = true;
        }
        if (!Settings.RejectArtifacts) artifact = false;
        ++outcome.Rows;
        // With a quarter of 100 the flush comes after row 101; the second test keeps shown inside
        // the display buffer. The following rows are written from index 0 again, so a receiver has
        // to take its rows during RowsReady.
        if (++shown > quarter || shown >= kBlockSamples) flush();
    }
    flush();
    // An over-run that did not drop the block rejects it here, after its rows were taken in and
    // shown.
    if (outcome.Overrun && Settings.RejectArtifacts) artifact = true;
    if (artifact) m_position = outcome.StartPosition;
    outcome.Artifact = artifact;
    return outcome;
}

} // namespace mfwindows
