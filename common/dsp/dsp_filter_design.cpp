/*
 * Turns filter parameters into FIR taps. DesignDspFilterTaps first compares with the last
 * successful design; otherwise DesignUncached checks the values, derives band edges, has the taps
 * designed and applies the slider gains. Failed checks and EDspError end there as false with a
 * reason, whereas direct callers of the design functions receive the exception. The remembered
 * design is one static shared by all callers, so calls have to come from one thread at a time.
 */
#include "common/dsp/dsp_filter_design.h"

#include "common/dsp/dsp_filter_store.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"
#include "platform/dsp/dsp_error.h"
#include "platform/dsp/fir_design.h"

#include <cmath>

namespace {
QString Label(double f)
{
    return FormatFloat(QStringLiteral("0.#"), f);
}

std::optional<TDspSetupError> OutOfRange(const QString &field, double value, double min, double max)
{
    // Both limits are allowed. NaN fails the comparison and is reported like any other value out
    // of range.
    if (value >= min && value <= max) return std::nullopt;
    return TDspSetupError{field, FloatToStr(value) + QStringLiteral(" is out of Range ") + FloatToStr(min) +
                                     QStringLiteral("...") + FloatToStr(max)};
}
} // namespace

double GainFromPosition(int position)
{
    // The position counts attenuation: 20 gives 0.1, 0 gives 1, and -20 amplifies to 10.
    return std::pow(10.0, -position / 20.0);
}

int PositionFromGain(double gain)
{
    // Zero, negative and NaN gains have no usable logarithm and give position 0. Otherwise the
    // result is rounded to whole dB, so 0.5 (6.02 dB) becomes 6 and does not convert back exactly.
    if (!(gain > 0)) return 0;
    return int(Round(-20 * std::log10(gain)));
}

std::vector<TEqualizerBand> DesignEqualizerBands(int count, double f1, double f2, double sampleRate)
{
    // Also protects the division by count - 1 below.
    if (count < 2) throw EDspError(QStringLiteral("An equalizer needs at least 2 bands"));
    // Five bands from 10 to 50 Hz give s = 10 and centres 10, 20, 30, 40 and 50.
    const double s = (f2 - f1) / (count - 1);
    std::vector<TFirBands> bank;
    std::vector<TEqualizerBand> bands(count);
    for (int i = 0; i < count; ++i) {
        const double centre = f1 + i * s;
        TFirBands edges;
        edges.SampleRate = sampleRate;
        if (i == 0) {
            edges.Kind = TFirKind::LowPass;
            // The low-pass falls from f1 to f1 + s, exactly where the next band rises. Changing
            // one edge without its neighbour's would break the complementary sum.
            edges.PassHigh = f1;
            edges.StopHigh = f1 + s;
            bands[i].Label = QStringLiteral("<") + Label(f1);
        } else if (i == count - 1) {
            edges.Kind = TFirKind::HighPass;
            edges.StopLow = f2 - s;
            edges.PassLow = f2;
            bands[i].Label = QStringLiteral(">") + Label(f2);
        } else {
            edges.Kind = TFirKind::BandPass;
            edges.StopLow = centre - s;
            edges.PassLow = centre;
            // Both pass edges are the centre, so a middle band has no flat top and starts falling
            // towards its neighbours at once.
            edges.PassHigh = centre;
            edges.StopHigh = centre + s;
            bands[i].Label = Label(centre);
        }
        bank.push_back(edges);
    }
    // The bands are designed together because their taps are later added index by index, which
    // gives the intended sum only if all bands have the same delay.
    const std::vector<TFirDesign> designs = DesignKaiserFirBank(bank);
    for (int i = 0; i < count; ++i)
        bands[i].Taps = designs[i].Taps;
    return bands;
}

std::vector<double> CombineEqualizerTaps(const std::vector<std::vector<double>> &bandTaps,
                                         const std::vector<double> &gains)
{
    if (bandTaps.empty()) return {};
    // The first band fixes the length. A band without a gain is left out, and a shorter band adds
    // nothing beyond its end.
    std::vector<double> taps(bandTaps.front().size(), 0.0);
    for (size_t b = 0; b < bandTaps.size() && b < gains.size(); ++b)
        for (size_t i = 0; i < taps.size() && i < bandTaps[b].size(); ++i)
            taps[i] += gains[b] * bandTaps[b][i];
    return taps;
}

std::vector<double> DesignBandpassTaps(double centre, double transition1, double transition2, double bandwidth,
                                       int gainPosition, double sampleRate)
{
    TFirBands edges;
    edges.Kind = TFirKind::BandPass;
    // Centre 20, bandwidth 4 and transitions 2 and 3 give a pass band of 18 to 22 with stop edges
    // at 16 and 25.
    edges.PassLow = centre - bandwidth / 2;
    edges.PassHigh = centre + bandwidth / 2;
    edges.StopLow = edges.PassLow - transition1;
    edges.StopHigh = edges.PassHigh + transition2;
    edges.SampleRate = sampleRate;
    std::vector<double> taps = DesignKaiserFir(edges).Taps;
    const double gain = GainFromPosition(gainPosition);
    for (double &t : taps)
        t *= gain;
    return taps;
}

void ApplyEqTracks(const QString &tracks, std::vector<int> &positions, std::vector<double> &gains, int min, int max)
{
    QString rest = tracks;
    for (size_t band = 0; band < positions.size(); ++band) {
        const int end = int(rest.indexOf(QLatin1Char(';')));
        // Only text closed by ";" counts: "3;5" sets the first band and ignores the 5.
        if (end < 0) break;
        int value = 0;
        const bool isNumber = TryStrToInt(rest.left(end), value);
        // Advanced before the value is judged, so a rejected entry still uses up its band.
        // "3;x;7;" sets bands 1 and 3 and leaves band 2 alone.
        rest = rest.mid(end + 1);
        // An unchanged position skips the gain too, so the positions and gains passed in must
        // already agree.
        if (!isNumber || value == positions[band] || value < min || value > max) continue;
        positions[band] = value;
        if (band < gains.size()) gains[band] = GainFromPosition(value);
    }
}

QString FormatEqTracks(const std::vector<int> &positions)
{
    QString text;
    // The ";" after the last number is needed, since ApplyEqTracks drops an unterminated one.
    for (int p : positions)
        text += QString::number(p) + QLatin1Char(';');
    return text;
}

std::optional<TDspSetupError> CheckEqualizerSetup(int count, double f1, double f2, int range)
{
    if (auto e = OutOfRange(QStringLiteral("Count of Channels"), count, 2, 12)) return e;
    if (auto e = OutOfRange(QStringLiteral("Frequency Start"), f1, 0.1, 10000)) return e;
    // The lower limit moves with f1: a start of 10 requires an end of at least 11. The checks run
    // in order and the first failure is the one reported.
    if (auto e = OutOfRange(QStringLiteral("Frequency End"), f2, f1 + 1, 10000)) return e;
    return OutOfRange(QStringLiteral("Dynamic Range"), range, 3, 200);
}

std::optional<TDspSetupError> CheckBandpassSetup(double centre, double transition1, double transition2,
                                                 double bandwidth)
{
    if (auto e = OutOfRange(QStringLiteral("Center frequency"), centre, 0.1, 1000)) return e;
    if (auto e = OutOfRange(QStringLiteral("Transition 1"), transition1, 0.1, 1000)) return e;
    if (auto e = OutOfRange(QStringLiteral("Transition 2"), transition2, 0.1, 1000)) return e;
    return OutOfRange(QStringLiteral("Bandwidth"), bandwidth, 0.1, 1000);
}

namespace {
bool DesignUncached(const TDspFilterParams &p, double sampleRate, std::vector<double> &taps, QString &reason);
} // namespace

bool DesignDspFilterTaps(const TDspFilterParams &p, double sampleRate, std::vector<double> &taps, QString &reason)
{
    // The step filters apply one stored filter to curve after curve: its last design serves
    // again while its parameters and the sample rate stay the same.
    struct TLastDesign
    {
        TDspFilterParams Params;
        double SampleRate = 0;
        std::vector<double> Taps;
        bool Valid = false;
    };
    static TLastDesign last;
    // Parameters and sample rate must both match. On a hit the taps are copied out and reason is
    // left untouched.
    if (last.Valid && last.SampleRate == sampleRate && last.Params == p) {
        taps = last.Taps;
        return true;
    }
    // A failure returns before the store, so the last good design stays available and the failing
    // one is tried anew next time.
    if (!DesignUncached(p, sampleRate, taps, reason)) return false;
    last = {p, sampleRate, taps, true};
    return true;
}

namespace {
bool DesignUncached(const TDspFilterParams &p, double sampleRate, std::vector<double> &taps, QString &reason)
{
    // Cleared first, so each failing return below leaves no taps from an earlier call.
    taps.clear();
    if (!(sampleRate > 0)) {
        reason = QStringLiteral("no sample rate");
        return false;
    }
    try {
        // Any type other than the band-pass is designed as an equalizer.
        if (p.Type == DspFilterTypeBandpass) {
            if (auto e = CheckBandpassSetup(p.BpCFreq, p.BpTBW1, p.BpTBW2, p.BpTBand)) {
                reason = e->Field + QStringLiteral(": ") + e->Reason;
                return false;
            }
            // The gain slider runs from 0 (no amplification) to BpDbRange dB of attenuation.
            const int position = std::clamp(p.BpDb.value_or(0), 0, BpDbRange);
            // A missing slider value counts as 0 dB and a negative one is raised to 0, so this
            // path never amplifies. A value of 80 is held at 60, a gain of 0.001.
            taps = DesignBandpassTaps(p.BpCFreq, p.BpTBW1, p.BpTBW2, p.BpTBand, position, sampleRate);
            return true;
        }
        if (auto e = CheckEqualizerSetup(p.EqCount, p.EqFreq1, p.EqFreq2, p.EqDb)) {
            reason = e->Field + QStringLiteral(": ") + e->Reason;
            return false;
        }
        const std::vector<TEqualizerBand> bands = DesignEqualizerBands(p.EqCount, p.EqFreq1, p.EqFreq2, sampleRate);
        // Position 0 and gain 1.0 are the same setting, which ApplyEqTracks relies on when it
        // skips unchanged bands.
        std::vector<int> positions(bands.size(), 0);
        std::vector<double> gains(bands.size(), 1.0);
        // EqDb is the upper limit for the tracks; a band whose entry exceeds it stays at gain 1.
        ApplyEqTracks(p.EqTracks, positions, gains, 0, p.EqDb);
        std::vector<std::vector<double>> bandTaps;
        for (const TEqualizerBand &b : bands)
            bandTaps.push_back(b.Taps);
        taps = CombineEqualizerTaps(bandTaps, gains);
        return true;
    } catch (const EDspError &e) {
        // Only EDspError becomes a false result; other exceptions pass through to the caller.
        taps.clear();
        reason = e.Message();
        return false;
    }
}
} // namespace
