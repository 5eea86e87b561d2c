#pragma once

#include <QString>

#include <array>
#include <vector>

// The amplitude scales of the recording plots: the zoom table built from the amplifier, the
// automatic scaling over the last three averages and the program's stored default zoom.

// Nine fractions of the first range, the amplifier's ranges in order, then three further
// values of the 1-2-5 series.
std::vector<float> BuildZoomTable(const std::vector<float> &AmplifierRanges);

// The scale of a mean half amplitude M: the first entry >= 2 M / 3, else the last one.
float ChooseZoomScale(const std::vector<float> &Table, float M);

// The last three half peak-to-peak amplitudes of the averages; WriteIndex 1..3, 0 when empty.
struct TScaleHistory
{
    static constexpr float DefaultAmplitude = 2e-5f; // V, for flat curves

    std::array<float, 3> Values{};
    int WriteIndex = 0;

    void Clear() { *this = TScaleHistory(); }
    // Takes amplitude A (a forced or first amplitude fills all three entries, a flat one the
    // default; a later flat one is skipped) and returns the mean of the entries.
    float Add(float A, bool Force, float Default = DefaultAmplitude);
};

// The key of the program ini section DefaultRanges for one plot pair. Characters that would
// break an ini line or key become "_" as blanks do.
QString DefaultRangesKey(bool Biosignal, const QString &ShortName, bool RangesDiffer, int StepNo);

// A stored 1-based zoom index, or Default when it lies outside 1..Count.
int StoredZoomIndex(int Stored, int Count, int Default);

// The offsets of Count stacked traces in a plot whose top sample value is SampleMax.
std::vector<float> StackedTraceOffsets(float SampleMax, int Count);

// One press of F10 (Up false) or F11 (Up true) on the artifact level: absolute levels step
// on the 1-2-5 series, relative ones by 0.05 within 0.20..1.00.
float StepArtifactLevel(float Level, bool Absolute, bool Up);
