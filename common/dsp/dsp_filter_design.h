#pragma once

#include <QString>
#include <optional>
#include <vector>

struct TDspFilterParams;

// The filters of the signal-processing form, designed without widgets: the equalizer (a bank
// of complementary bands whose weighted sum is the filter) and the single band-pass.

// A failed check of a set-up value: what it is, the text as given, and its range.
struct TDspSetupError
{
    QString Field;
    QString Reason;
};

// Slider position (dB of attenuation) and linear gain.
double GainFromPosition(int position);
int PositionFromGain(double gain);

// The band edges of the equalizer, F1 to F2 in count - 1 equal steps s: band 1 a low-pass
// passing up to F1, the middle bands band-passes peaking at F1 + s, F1 + 2s, ..., the last a
// high-pass passing from F2; each falls off over s, so neighbours cross half-way and the
// bands with gain 1 sum to a pure delay.
struct TEqualizerBand
{
    std::vector<double> Taps;
    QString Label; // "<10", "20", ">50"
};
// Raises EDspError when the bands do not fit below the Nyquist frequency or need too many taps.
std::vector<TEqualizerBand> DesignEqualizerBands(int count, double f1, double f2, double sampleRate);

// Sum over the bands of gain i x taps of band i, over the length of band 1.
std::vector<double> CombineEqualizerTaps(const std::vector<std::vector<double>> &bandTaps,
                                         const std::vector<double> &gains);

// The band-pass gain slider runs over -BpDbRange..BpDbRange dB (0.. without amplification).
constexpr int BpDbRange = 60;

// A band-pass around centre with the bandwidth and two transition widths (Hz), every tap
// multiplied by GainFromPosition(gainPosition). EDspError as for the equalizer.
std::vector<double> DesignBandpassTaps(double centre, double transition1, double transition2, double bandwidth,
                                       int gainPosition, double sampleRate);

// The slider positions of EqTracks: for band i (from 1, at most positions.size()), while a
// ";" remains, the integer before it replaces position i, and gain i becomes its gain, when it
// differs from the position and lies in min..max. Other bands keep theirs.
void ApplyEqTracks(const QString &tracks, std::vector<int> &positions, std::vector<double> &gains, int min, int max);
QString FormatEqTracks(const std::vector<int> &positions);

// The checks of the set-up: band count 2..12, F1 0.1..10000, F2 F1 + 1..10000, range 3..200;
// for the band-pass centre, transitions and bandwidth 0.1..1000 each.
std::optional<TDspSetupError> CheckEqualizerSetup(int count, double f1, double f2, int range);
std::optional<TDspSetupError> CheckBandpassSetup(double centre, double transition1, double transition2,
                                                 double bandwidth);

// The taps of a stored filter as the form would design them from its parameters, with every
// gain 1.0 before EqTracks and the sliders without amplification. False, with the reason,
// when a value fails its check or the design fails.
[[nodiscard]] bool DesignDspFilterTaps(const TDspFilterParams &params, double sampleRate, std::vector<double> &taps,
                                       QString &reason);
