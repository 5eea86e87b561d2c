#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class TSimUSBLogger;

// The levels file of a whole EOG examination (eog/tests/data/make_eog_levels.py) as the
// simulated USB logger plays it: the fixation level of each eye, in A/D counts, for every
// acquisition the program starts, in the order of the run. Each acquisition begins at the
// level of the one before (the saccade), then holds its own level for its analysed part, the
// first few samples of that a little beyond it.
class TEOGLevels
{
public:
    using TPair = std::array<int, 2>; // right, left

    // False with the reason in *Error when the file cannot be read or is no levels file.
    bool Load(const QString &Path, QString *Error);

    int SamplesPerTick = 50;
    int Overshoot = 10;
    int OvershootSamples = 3;
    // Levels of every start, and the tables of block and FO tick amplitudes they come from.
    std::vector<TPair> Starts;
    std::vector<TPair> Blocks;
    std::vector<TPair> FOTicks;

    // The level of Channel (1 right, 2 left) at start K (1-based); starts past the end begin
    // the file again, and before the first there is none (0).
    int Level(int K, int Channel) const;
    // Sample I (0-based) of Channel in the acquisition of start K of SamplesPerBlock samples,
    // as the logger sends it (2048 minus the counts).
    uint16_t Sample(int K, int I, int Channel, int SamplesPerBlock) const;
    // The logger sends one data block a start, the data block FirstBlock being start 1.
    void Play(TSimUSBLogger &Logger, uint32_t FirstBlock) const;
};
