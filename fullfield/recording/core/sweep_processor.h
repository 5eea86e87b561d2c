#pragma once

#include <array>
#include <cstdint>

class TTestSet;

// The window's fields that the processing of a sweep reads and moves on.
struct TSweepWindow
{
    static constexpr int MaxChannels = 6;

    int SkipCount = 0;
    int ClearSamples = 0;
    bool BioMode = false;
    bool StopRequested = false;
    bool SingleSweep = false;
    bool TrackingArtifact = false;
    bool AEPStep = false;
    // "Remove DC offset in bio signal".
    bool NoBioDC = false;
    int MuteMask = 0; // bit 0 = channel 1
    std::array<int, MaxChannels> CurSlot{1, 1, 1, 1, 1, 1};
    // Volts; +-infinity switches the test off.
    std::array<float, MaxChannels> ArtUpper{};
    std::array<float, MaxChannels> ArtLower{};
};

enum class TSweepOutcome : uint8_t {
    Ignored,   // stopping or not acquiring: the break goes out again
    Paused,    // dropped without a trace
    Skipped,   // one of the first sweeps of a step
    Processed, // taken (or rejected) channel by channel
};

struct TSweepChannelResult
{
    // The buffer this sweep went to; nullptr for a switched-off channel. In a biosignal run it
    // is the raw sweep itself.
    float *Dest = nullptr;
    bool Accept = false;
    int Art = 0; // first artifact sample, 1-based; 0 none
};

struct TSweepResult
{
    TSweepOutcome Outcome = TSweepOutcome::Ignored;
    int SkipShown = 0; // the count the "Skipping" caption shows
    int WindowStart = 1;
    int WindowEnd = 0;
    std::array<TSweepChannelResult, TSweepWindow::MaxChannels> Channels;
    // The averaging target was reached with a sweep some channel took clean.
    bool StopRequested = false;
};

// Takes one sweep per channel into a step: the skipping at the start, the levelling of the
// channels at each block of averages, blanking, the artifact window and limits, the artifact
// counters, the averaging modes with their slots, and the completion of the step. Widget-free;
// the window adds captions, tags and plots.
class TSweepProcessor
{
public:
    TSweepProcessor(TTestSet &Step, TSweepWindow &Window) : m_step(Step), m_window(Window) {}

    // Sweeps[c-1] holds channel c's SampleCount() samples (changed in place); ChannelCount is
    // the system's. Acquiring: the run state is "acquiring".
    TSweepResult Process(float *const *Sweeps, int ChannelCount, bool Acquiring, bool Paused);

    // The artifact window of the step, 1-based and inclusive; start > end means empty.
    static void ArtifactWindow(const TTestSet &Step, int &Start, int &End);
    // Averages below 1 count as 1.
    static int BlockSize(const TTestSet &Step);

private:
    void Gather(int ChannelCount, TSweepResult &Result, std::array<int, TSweepWindow::MaxChannels> &Counts);
    void Level(int ChannelCount, TSweepResult &Result, const std::array<int, TSweepWindow::MaxChannels> &Counts);
    void FindArtifacts(float *const *Sweeps, int ChannelCount, TSweepResult &Result);
    void CountArtifacts(int ChannelCount, const TSweepResult &Result);
    void Accumulate(float *const *Sweeps, int ChannelCount, TSweepResult &Result);
    void CheckComplete(int ChannelCount, TSweepResult &Result);

    TTestSet &m_step;
    TSweepWindow &m_window;
    // Bit c - 1: channel c's running average took this sweep.
    uint32_t m_changedMask = 0;
};
