/*
 * Turns mode words, ini entries and measured results into what the analysis window offers and
 * shows: lists of kinds and steps, texts, decimals and the value of a map segment. The functions
 * keep no state between calls. ComputeHiddenItems builds the set that OfferedKinds and
 * OfferedSteps turn into lists, and SearchRangeSection names the ini section that reading and
 * writing the search ranges share. Reading can also write: ReadSearchRanges stores defaults for
 * unusable values, and AutoFilterSteps creates its missing section.
 */
#include "mfcommon/windows/analysis/core/analysis_rules.h"

#include "common/convert/si_text.h"
#include "common/convert/time_texts.h"
#include "common/ini/ext_inifile.h"
#include "platform/delphi/format.h"

#include <QStringLiteral>

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {

void HideKinds(THiddenItems &Hidden, int From, int To)
{
    for (int k = From; k <= To; ++k)
        Hidden.set(size_t(k));
}

void HideStep(THiddenItems &Hidden, int Step)
{
    Hidden.set(size_t(kHiddenStepBase + Step));
}

QString Ms(float Seconds)
{
    return FormatFloat(QStringLiteral("0.#"), double(Seconds) * 1000.0);
}

} // namespace

// Bits are only ever set, so a later condition cannot offer again what an earlier one hid.
// OpModeWord 0 with ModeCode 0x2 hides kinds 7..16, 18 and 19 and steps 9 and 10, which leaves
// kinds 0..6 and 17 and steps 0..8 and 11.
THiddenItems ComputeHiddenItems(uint32_t OpModeWord, uint32_t ModeCode)
{
    THiddenItems hidden;
    hidden.set(19);
    if ((OpModeWord & kOpModeHarmonics) == 0) {
        HideKinds(hidden, 10, 16);
        HideStep(hidden, 10);
    }
    if ((ModeCode & kModeVep) == 0) {
        hidden.set(17);
        HideStep(hidden, 11);
    }
    if ((ModeCode & kModeFlicker) == 0) {
        HideKinds(hidden, 7, 16);
        HideStep(hidden, 9);
        HideStep(hidden, 10);
    } else {
        // Flicker takes away kind 17 and step 11 even when the VEP bit is set.
        hidden.set(17);
        HideStep(hidden, 11);
    }
    // Compared as a whole, not by a bit: one additional bit in the mode code hides kind 18 too.
    if (ModeCode != kModeLedNonLinearity) hidden.set(18);
    if ((OpModeWord & kOpModeErgOnly) != 0) {
        HideKinds(hidden, 10, 16);
        HideStep(hidden, 4);
        HideStep(hidden, 10);
    }
    return hidden;
}

std::vector<int> OfferedKinds(const THiddenItems &Hidden)
{
    std::vector<int> kinds;
    for (int k = 0; k < 20; ++k)
        if (!Hidden.test(size_t(k))) kinds.push_back(k);
    return kinds;
}

std::vector<int> OfferedSteps(const THiddenItems &Hidden)
{
    std::vector<int> steps;
    for (int s = 0; s < 12; ++s)
        if (!Hidden.test(size_t(kHiddenStepBase + s))) steps.push_back(s);
    return steps;
}

// The limits are exclusive and # drops trailing zeros: 150.26 gives 150.3, 12.346 gives 12.35,
// while -150.26 falls through to the last format and stays -150.26.
QString FormatValueByMagnitude(double Value)
{
    if (Value > 99.9) return FormatFloat(QStringLiteral("0.#"), Value);
    if (Value > 9.9) return FormatFloat(QStringLiteral("0.##"), Value);
    if (Value > 0.99) return FormatFloat(QStringLiteral("0.###"), Value);
    return FormatFloat(QStringLiteral("0.####"), Value);
}

QString SearchRangeSection(uint32_t ModeCode)
{
    QString section = (ModeCode & kModeVep) != 0 ? QStringLiteral("Search_VECP") : QStringLiteral("Search_ERG");
    if ((ModeCode & kModeLedFlicker) != 0) section += QStringLiteral("_LEDFlick");
    return section;
}

// Start and end pairs in seconds, then the delta: the first window is 50 to 90 ms for VEP, 10 to
// 30 ms otherwise.
TSearchRangeValues SearchRangeDefaults(uint32_t ModeCode)
{
    if ((ModeCode & kModeVep) != 0) return {{0.05f, 0.09f, 0.07f, 0.12f, 0.08f, 0.16f, 0.005f}};
    return {{0.01f, 0.03f, 0.02f, 0.05f, 0.08f, 0.16f, 0.005f}};
}

TSearchRangeValues ReadSearchRanges(TExtInifile &Ini, uint32_t ModeCode)
{
    const QString section = SearchRangeSection(ModeCode);
    const TSearchRangeValues defaults = SearchRangeDefaults(ModeCode);
    TSearchRangeValues ranges = defaults;
    for (size_t i = 0; i < kSearchRangeKeys.size(); ++i) {
        const QString key = QString::fromLatin1(kSearchRangeKeys[i]);
        // -1 marks a value that could not be read: it and every value not above 0 take the
        // default.
        const double value = Ini.ReadFloat(section, key, -1.0);
        // Written as a negation so that NaN, for which every such comparison is false, takes the
        // default too; isfinite catches infinity.
        if (!(value > 0.0) || !std::isfinite(value)) {
            ranges.Values[i] = defaults.Values[i];
            Ini.WriteFloatF(section, key, defaults.Values[i], TFloatFormat::ffFixed, 18, 4);
        } else
            ranges.Values[i] = float(value);
    }
    return ranges;
}

// Four decimals keep steps of 0.1 ms. A value under 0.00005 is written as 0.0000, which
// ReadSearchRanges later replaces by the default.
void WriteSearchRanges(TExtInifile &Ini, uint32_t ModeCode, const TSearchRangeValues &Ranges)
{
    const QString section = SearchRangeSection(ModeCode);
    for (size_t i = 0; i < kSearchRangeKeys.size(); ++i)
        Ini.WriteFloatF(section, QString::fromLatin1(kSearchRangeKeys[i]), Ranges.Values[i], TFloatFormat::ffFixed, 18,
                        4);
}

// Kinds 1 and 3 show the first window, 0 and 4 the second, 2 and 5 the third. With the non-VEP
// defaults kind 0 reads "Find Maximum in Range: 20 - 50ms".
QString AnalyseDescription(int Kind, const TSearchRangeValues &Ranges, double Frequency)
{
    const auto &v = Ranges.Values;
    const QString f = QStringLiteral(" ") + FormatFloat(QStringLiteral("0.#"), Frequency) + QStringLiteral("Hz");
    const QString crlf = QStringLiteral("\r\n");
    switch (Kind) {
    case 0:
        return QStringLiteral("Find Maximum in Range: ") + Ms(v[2]) + QStringLiteral(" - ") + Ms(v[3]) +
               QStringLiteral("ms");
    case 1:
        return QStringLiteral("Find Minimum in Range: ") + Ms(v[0]) + QStringLiteral(" - ") + Ms(v[1]) +
               QStringLiteral("ms");
    case 2:
        return QStringLiteral("Find Minimum in Range: ") + Ms(v[4]) + QStringLiteral(" - ") + Ms(v[5]) +
               QStringLiteral("ms");
    case 3:
        return QStringLiteral("Find Peak-Time for Minimum in Range:") + crlf + Ms(v[0]) + QStringLiteral(" - ") +
               Ms(v[1]) + QStringLiteral("ms");
    case 4:
        return QStringLiteral("Find Peak-Time for Maximum in Range:") + crlf + Ms(v[2]) + QStringLiteral(" - ") +
               Ms(v[3]) + QStringLiteral("ms");
    case 5:
        return QStringLiteral("Find Peak-Time for Minimum in Range:") + crlf + Ms(v[4]) + QStringLiteral(" - ") +
               Ms(v[5]) + QStringLiteral("ms");
    case 6: return QStringLiteral("Scalarproduct of Curves with Sum-Curve");
    case 7: return QStringLiteral("Calculate amplitude of base wave") + f;
    case 8:
    case 9: return QStringLiteral("Calculate phase of base wave") + f;
    case 10: return QStringLiteral("Calculate amplitude of 1st harmonic of") + f;
    case 11:
    case 12: return QStringLiteral("Calculate phase of 1st harmonic of") + f;
    case 13: return QStringLiteral("Calculate amplitude of 2nd harmonic of") + f;
    case 14:
    case 15: return QStringLiteral("Calculate phase of 2nd harmonic of") + f;
    case 16:
        // Line feed before carriage return, as the program has always shown it.
        return QStringLiteral("Calculate the Ouotient of\n\r(ampl. 1st harm./ampl. basewave)");
    case 18: return QStringLiteral("Calculate the nonlinearity in percent from maximum nonlinearity");
    // Kinds 17, 19 and unknown numbers show just the frequency, with its leading blank.
    default: return f;
    }
}

// Codes are matched whole, so a sum such as 48 is Unknown. Everything below 16, 0 and negative
// codes included, is Monitor.
TDeviceText CheckDeviceText(int DeviceCode)
{
    if (DeviceCode == 31) return {QStringLiteral("SLO"), true};
    if (DeviceCode < 16) return {QStringLiteral("Monitor"), true};
    switch (DeviceCode) {
    case 16: return {QStringLiteral("SLO Rodenstock"), false};
    case 32: return {QStringLiteral("HRA Heidelberg"), false};
    case 64: return {QStringLiteral("LED Ganzfeld 1"), false};
    case 128: return {QStringLiteral("LED Stimulator"), false};
    case 256: return {QStringLiteral("Mon. Dartboard"), false};
    case 512: return {QStringLiteral("LED Ganzfeld 2"), false};
    default: return {QStringLiteral("Unknown"), true};
    }
}

QString DiagnosisOneLine(const QString &Text)
{
    QString line = Text;
    line.replace(QLatin1Char('\r'), QLatin1Char(','));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

std::optional<int> AgeAt(TDateTime BirthDate, TDateTime At)
{
    if (BirthDate < EncodeDate(1900, 1, 1)) return std::nullopt;
    return YearsBetween(At, BirthDate);
}

// The flags are tried in order and the first one set names the view, so the order decides when
// several are on. Without a view the suffix ends in the blank after the page caption. Translate
// gets the view text, not the page caption.
QString CaptionSuffix(const TCaptionState &State, QString (*Translate)(const QString &))
{
    if (State.Empty) return {};
    QString suffix = QStringLiteral(" - ") + State.PageCaption + QStringLiteral(" ");
    QString view;
    if (State.Page == TCaptionPage::Map2D3D) {
        if (State.RelativeToNormal)
            view = State.LimitCheckEnabled ? QStringLiteral("Relative To Normal")
                                           : QStringLiteral("Relative To Internal Normal");
        else if (State.LimitCheck)
            view = QStringLiteral("Limit Check with Normal DB");
        else if (State.DifferenceResult)
            view = QStringLiteral("Difference Result / Normal DB Record");
        else if (State.NormalOnly)
            view = QStringLiteral("View Of Normal Record");
        else if (State.RelativeToReference)
            view = QStringLiteral("Relative to Reference Record");
        else if (State.ReferenceOnly)
            view = QStringLiteral("View Of Reference Record");
    } else if (State.Page == TCaptionPage::Plots) {
        if (State.PlotsRelative)
            view = QStringLiteral("Relative To Normal");
        else if (State.ReferenceOnly)
            view = QStringLiteral("View Of Reference Record");
    }
    if (!view.isEmpty()) suffix += Translate(view);
    return suffix;
}

QString WindowCaption(const QString &Base, const QString &Suffix, const QString &Nickname)
{
    QString caption = Base + Suffix;
    if (!Nickname.isEmpty()) caption += QStringLiteral(" (DB:") + Nickname + QStringLiteral(")");
    return caption;
}

// Aims at three significant digits for the largest scaled value: 2.5e-6 with Scale 1e6 gives 2 + 6
// - 6 = 2, and 3e-5 beside it gives 1, which wins as the smaller. Scale must not be 0, as its
// logarithm would be infinite.
int ValueDecimalsFor(std::span<const float> Results, double Scale)
{
    int decimals = 9999;
    const double scaleLog = std::floor(std::log10(std::fabs(Scale)));
    for (const float r : Results) {
        const double v = std::fabs(double(r));
        if (v > 0)
            decimals = std::min(decimals, int(2 - std::floor(std::log10(v)) - scaleLog));
        else
            decimals = 0;
    }
    return std::max(decimals, 0);
}

// The fixed 6 is the logarithm of the factor from V to µV: 4.5e-5 V gives 2 + 5 - 6 = 1, for 45.0.
int MarkerDecimalsFor(std::span<const float> Amplitudes)
{
    int decimals = 9999;
    for (const float a : Amplitudes) {
        const double v = std::fabs(double(a));
        if (v > 0)
            decimals = std::min(decimals, int(2 - std::floor(std::log10(v)) - 6));
        else
            decimals = 0;
    }
    return std::max(decimals, 0);
}

// The two factors are independent: P1 2, main value 3 and 61 segments give 2 * 3 * 61 = 366 when
// normalised and without totals.
double SumAmplitude(double P1, bool Normalised, double MainValue, bool Totals, int SegmentCount)
{
    double a = P1;
    if (Normalised) a *= MainValue;
    if (!Totals) a *= SegmentCount;
    return a;
}

QString SumLineText(const QString &Caption, double Amplitude, double PeakTime)
{
    return Caption + QStringLiteral(": ") + FloatToSIText(2, Amplitude) + QStringLiteral("V/") +
           FloatToSIText(1, PeakTime) + QStringLiteral("s");
}

// The first rule that applies returns, so their order is their precedence. LargestDifference only
// grows here, so the caller has to reset it before a new map is measured.
double CombDisplayValue(const TCombRules &Rules, const TCombInput &In, double &LargestDifference)
{
    double v = In.Value;
    const bool map = Rules.Page == TCombPage::Map2D3D;
    if (map && Rules.LimitCheck) {
        // With Lo 0 and Hi 100 a value above the limits gives 60 and one inside, limits included,
        // 25; below them it is a plain 0, whatever Lo is.
        if (v < In.NormMin) return 0;
        if (v > In.NormMax) return Rules.Lo + 0.6 * (Rules.Hi - Rules.Lo);
        return Rules.Lo + 0.25 * (Rules.Hi - Rules.Lo);
    }
    // Value 80 against a mean of 50 gives 30 as a difference and 160 as a percentage; a mean of 0
    // gives 0 instead of a division by zero.
    if (map && Rules.DifferenceView) {
        if (Rules.DifferenceAbsolute)
            v -= In.NormMean;
        else
            v = In.NormMean == 0 ? 0 : v / In.NormMean * 100;
        LargestDifference = std::max(LargestDifference, std::fabs(v));
        return v;
    }
    if (Rules.NormalOnly && Rules.Page != TCombPage::Plots) return In.Typical ? *In.Typical : In.NormMean;
    // Each case returns, so the markings below do not reach the plots page.
    if (Rules.Page == TCombPage::Plots) {
        switch (Rules.PlotsDisplay) {
        case TPlotsDisplay::NormalMean: return In.NormMean;
        case TPlotsDisplay::NormalMinima: return In.NormMin;
        case TPlotsDisplay::NormalMaxima: return In.NormMax;
        case TPlotsDisplay::Keep: return v;
        }
    }
    if (Rules.MarkBelow20 && v < 0.2 * Rules.ViewMax) return Rules.ViewMin;
    // Looked at only while the 20 percent marking is off. With SumPeakTime 0.04 and LatencyDelta
    // 0.1 the tolerance is 0.004, so a peak at 0.045 is marked and one at 0.043 is not.
    if (!Rules.MarkBelow20 && Rules.CheckPeaks &&
        std::fabs(In.PeakTime - Rules.SumPeakTime) > Rules.SumPeakTime * Rules.LatencyDelta)
        return Rules.ViewMin;
    return v;
}

// The step is checked before it indexes the tables. Step 0 gives Smooth for a count of 0 or 1 and
// 3*Smooth for 3.
QString FilterNodeCaption(int Step, int Count)
{
    static const char *const names[] = {"Smooth", "Neighb. Avg", "Ring Neig. Avg"};
    static const char *const counted[] = {"*Smooth", "* Neighb. Avg", "* Ring Neig. Avg"};
    if (Step < 0 || Step > 2) return QString();
    if (Count >= 2) return QString::number(Count) + QLatin1String(counted[Step]);
    return QLatin1String(names[Step]);
}

// A newly created section yields 0, 0, 3. The order of the tests below is the order of
// application, so moving one changes the processing.
std::vector<int> AutoFilterSteps(TExtInifile &Ini)
{
    const QString section = QStringLiteral("AutoFiltering");
    if (!Ini.SectionExists(section)) {
        Ini.WriteInteger(section, QStringLiteral("Smooth"), 2);
        Ini.WriteBool(section, QStringLiteral("Mains"), true);
        Ini.WriteBool(section, QStringLiteral("1stHarmonic"), false);
        Ini.WriteBool(section, QStringLiteral("Inversion"), false);
        Ini.WriteBool(section, QStringLiteral("LocalAvg"), false);
    }
    std::vector<int> steps;
    // The lower bound matters for the cast below: a negative number would turn into a huge size_t.
    const int smooth = std::clamp(Ini.ReadInteger(section, QStringLiteral("Smooth"), 2), 0, 100);
    steps.insert(steps.end(), size_t(smooth), 0);
    if (Ini.ReadBool(section, QStringLiteral("Mains"), true)) steps.push_back(3);
    if (Ini.ReadBool(section, QStringLiteral("1stHarmonic"), false)) steps.push_back(4);
    if (Ini.ReadBool(section, QStringLiteral("Inversion"), false)) steps.push_back(6);
    if (Ini.ReadBool(section, QStringLiteral("LocalAvg"), false)) steps.push_back(1);
    // This key is not created with the section, so step 2 stays off until the ini has it.
    if (Ini.ReadBool(section, QStringLiteral("RingNeighbAvg"), false)) steps.push_back(2);
    return steps;
}

} // namespace mfwindows
