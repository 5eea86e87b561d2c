#pragma once

#include "mfcommon/windows/acquisition/core/acq_rules.h"
#include "mfcommon/windows/acquisition/core/measure_state.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TAdc;
class TArtEye;

namespace mfwindows {

// What one block of the poll is run with; the windows fill it from their controls and the
// record being recorded.
struct TAcqBlockSettings
{
    static constexpr int kChannels = 6;

    // The channels read from the board and shown (bit c - 1 = channel c).
    uint32_t ReadMask = 0;
    // The channels whose values count as artifacts beyond the limits.
    uint32_t ArtifactMask = 0;
    // Volts per digit of each channel, channel 1 first.
    std::array<double, kChannels> Gains{};
    // The artificial eye's signal instead of the board's samples; cycle-coded modes get the
    // flicker generator.
    bool Artificial = false;
    bool CycleCoded = false;
    // Limits in digits around mid-scale: a value at or beyond one is an artifact.
    int UpperLimit = 2049;
    int LowerLimit = -2049;
    // A test ERG keeps every sample: no limit and no over-run rejects one.
    bool RejectArtifacts = true;
    // Pervane drops the whole block of an over-run before a row is taken in; Mosquel takes the
    // rows in and rejects the block after them.
    bool OverrunDropsBlock = false;
    // The length of the bio buffers; positions wrap after it.
    int BioLength = 1;
    // Rows gathered before they are shown (a quarter of the scope's width) and the divisor of
    // what is shown (the accelerated demo shows a fifth of the rows).
    int ScopeQuarter = 1;
    int ScopeDivisor = 1;
    // The block is stored into the record being recorded: the recorded length is kept.
    bool Storing = false;
};

// Where the voltages of a block go: per channel the bio buffer of the record (position p at
// index p - 1), or an empty span for a channel that is not recorded.
using TAcqBlockStores = std::array<std::span<float>, TAcqBlockSettings::kChannels>;

// What one block did.
struct TAcqBlockOutcome
{
    // The sample position at the start of the block, where a rewind goes back to.
    int StartPosition = 1;
    int Rows = 0;
    bool Overrun = false;
    bool Artifact = false;
};

// The acquisition of both multifocal programs without a window: the A/D board with its
// sample and display buffers, the artificial eye, and the run state of a recording (sample
// position, steps, store-from position, artifacts). ProcessBlock is the sample loop; what the
// window shows of it comes by signals.
class TAcqSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int kChannels = TAcqBlockSettings::kChannels;
    // One poll handles up to this many samples per channel.
    static constexpr int kBlockSamples = 6000;
    static constexpr int kDrainSamples = 32767;
    using TSampleSource = std::function<int(int Channel, uint16_t *Dest, int Count)>;

    explicit TAcqSession(QObject *Parent = nullptr);
    ~TAcqSession() override;
    TAcqSession(const TAcqSession &) = delete;
    TAcqSession &operator=(const TAcqSession &) = delete;

    // --- The board ------------------------------------------------------------------------
    // Opens the board unless Simulation; a board that does not open is simulated and Error
    // says why. Status is the text for the status line.
    struct TAdcOpening
    {
        QString Status;
        QString Error;
    };
    [[nodiscard]] TAdcOpening OpenAdc(bool Simulation, QObject *Owner);
    TAdc *Adc() const { return m_adc.get(); }
    void CloseAdc();
    bool Simulated() const { return m_simulated; }
    void SetSimulated(bool On) { m_simulated = On; }
    // Tests feed the poll from here instead of the board.
    void SetSampleSource(TSampleSource Source) { m_source = std::move(Source); }
    bool HasSampleSource() const { return bool(m_source); }
    // Up to Count samples of Channel into Dest (or dropped without Dest); the number taken.
    int ReadSamples(int Channel, uint16_t *Dest, int Count);
    // Drops what the channels of Mask hold; the number of samples dropped.
    int Drain(uint32_t Mask);

    // --- Buffers --------------------------------------------------------------------------
    // Channels sample buffers of SampleCount values (filled with Fill) and display buffers
    // of one block each.
    void AllocateBuffers(int Channels, int SampleCount, uint16_t Fill);
    void ReleaseBuffers();
    int ChannelCount() const { return int(m_samples.size()); }
    std::vector<uint16_t> &SampleBuffer(int Channel) { return m_samples[size_t(Channel - 1)]; }
    std::vector<float> &DisplayBuffer(int Channel) { return m_display[size_t(Channel - 1)]; }
    const std::vector<float> &DisplayBuffer(int Channel) const { return m_display[size_t(Channel - 1)]; }

    // --- The artificial eye ---------------------------------------------------------------
    TArtEye *ArtEye() const { return m_artEye.get(); }
    TArtEye &CreateArtEye();
    void ReleaseArtEye();

    // --- The run --------------------------------------------------------------------------
    TAcqState State() const { return m_state; }
    void SetState(TAcqState State) { m_state = State; }
    // A new take: position, step, high-water mark and store-from position at 1.
    void ResetPositions();
    void SetLeadIn(int Steps) { m_leadIn = Steps; }
    int LeadIn() const { return m_leadIn; }
    int Position() const { return m_position; }
    void SetPosition(int Position) { m_position = Position; }
    int CurrentStep() const { return m_step; }
    int HighWater() const { return m_highWater; }
    int StoreFrom() const { return m_storeFrom; }
    // After a clean block of a recording: the step the position stands in and the high-water
    // mark; true when the take has all RunSteps.
    bool AdvanceSteps(int SamplesPerStep, int RunSteps);
    // After an artifact or a pause: back to the start of the last safe step; samples are
    // stored again from the step the last clean block ended in. The step the stimulator
    // starts at.
    int Rewind(int SamplesPerStep);
    int ArtifactCount() const { return m_artifacts; }
    void SetArtifactCount(int Count) { m_artifacts = Count; }
    int TimingArtifacts() const { return m_timingArtifacts; }
    void SetTimingArtifacts(int Count) { m_timingArtifacts = Count; }
    // The longest part of the take stored so far.
    int RecordedSamples() const { return m_recorded; }
    void SetRecordedSamples(int Count) { m_recorded = Count; }
    // An artifact reported from outside (the eye tracker): the next row is one.
    void RequestArtifact() { m_manualArtifact = true; }
    bool ArtifactRequested() const { return m_manualArtifact; }

    // --- The poll -------------------------------------------------------------------------
    // Reads the channels of Mask in ascending order into their sample buffers, each read
    // limited to the smallest count so far: the rows every channel delivered. Samples that
    // channels read before a shorter one lose are reported by SamplesLost.
    int ReadBlock(uint32_t Mask);
    // The sample loop over Rows rows of the sample buffers: scales (or makes) each value,
    // fills the display buffers, stores from the store-from position on and checks the
    // limits; an artifact ends the loop. The position advances; on an artifact it is back
    // at the start of the block.
    TAcqBlockOutcome ProcessBlock(const TAcqBlockSettings &Settings, const TAcqBlockStores &Stores, int Rows);

signals:
    // Count rows of the display buffers of the channels of Mask are ready for the scope.
    void RowsReady(int Count, uint32_t Mask);
    // The board lost samples: the Count-th over-run of the session.
    void TimingArtifact(int Count);
    // A channel delivered fewer samples than one read before it.
    void SamplesLost(int Count);

private:
    std::unique_ptr<TAdc> m_adc;
    std::unique_ptr<TArtEye> m_artEye;
    TSampleSource m_source;
    std::vector<std::vector<uint16_t>> m_samples;
    std::vector<std::vector<float>> m_display;
    bool m_simulated = false;
    TAcqState m_state = TAcqState::asNotReady;
    int m_position = 1;
    int m_step = 1;
    int m_highWater = 1;
    int m_leadIn = 0;
    int m_storeFrom = 1;
    int m_artifacts = 0;
    int m_timingArtifacts = 0;
    int m_recorded = 0;
    bool m_manualArtifact = false;
};

} // namespace mfwindows
