/*
 * Pure functions that turn segment counts, styles, codes and measurements into page fractions, row
 * offsets and display strings; nothing is stored between calls. The curve pages take their columns
 * from SegmentColumns, let StackedRange widen the plot's range where rows would collide, then ask
 * StackedOffset for each row's place in that final range. StackedRange tests its candidates with
 * StackedOffset itself, so a change to the spacing rule carries over to the fitting. The text
 * functions build the stimulus header and the page titles, and an unknown code yields a fallback
 * text or an empty string.
 */
#include "perimetry/print/core/print_layout.h"

#include <algorithm>
#include <cmath>

namespace perimetry {

namespace {
constexpr int kDartboardDevice = 256;
constexpr int kDartboardLast = 58;
constexpr uint32_t kPatternBit = 0x2000;
// Midpoint of 0.25 and 0.98, that is 0.615: two-row styles end the upper panels at 0.605 and
// mostly start the lower ones at 0.625.
constexpr double kSplit = (0.98 + 0.25) / 2;

QString Rounded(double Value)
{
    // Halves to even, as every rounding of the page.
    return QString::number(static_cast<long long>(std::nearbyint(Value)));
}
} // namespace

std::vector<TRelRect> UserPanelRects(int Style)
{
    const double s = kSplit;
    switch (Style) {
    case 0: return {{0.05, 0.25, 0.49, 0.95}, {0.51, 0.25, 0.95, 0.95}};
    case 1:
        return {{0.05, 0.25, 0.49, s - 0.01},
                {0.51, 0.25, 0.95, s - 0.01},
                {0.05, s + 0.01, 0.49, 0.95},
                {0.51, s + 0.01, 0.95, 0.95}};
    case 2: {
        std::vector<TRelRect> rects;
        // Row by row, left to right: the outer loop is the row, so panels 0 to 2 are the upper
        // ones and 3 to 5 the lower.
        for (const auto &[top, bottom] : {std::pair{0.25, s - 0.01}, std::pair{s + 0.01, 0.95}})
            for (const auto &[left, right] : {std::pair{0.05, 0.34}, std::pair{0.36, 0.64}, std::pair{0.66, 0.94}})
                rects.push_back({left, top, right, bottom});
        return rects;
    }
    case 3: return {{0.05, 0.25, 0.49, 0.95}, {0.51, 0.25, 0.95, s - 0.01}, {0.51, s, 0.95, 0.95}};
    default: return {};
    }
}

// Rows sets the spacing and may exceed the segments drawn. With 61 segments on the dartboard the
// third column holds 41 to 58, 18 curves, yet stays spaced for 21, so its pitch matches the full
// column's.
TSegmentLayout SegmentColumns(int Segments, bool Dartboard)
{
    TSegmentLayout layout;
    if (Segments >= 1 && Segments <= 19) {
        layout.Columns = {{0.40, 0.51, 1, Segments, Segments}};
    } else if (Segments == 37) {
        layout.Columns = {{0.15, 0.26, 1, 18, 18}, {0.55, 0.66, 19, 37, 19}};
    } else if (Segments == 61) {
        layout.Columns = {
            {0.01, 0.12, 1, 20, 20}, {0.34, 0.45, 21, 40, 20}, {0.67, 0.78, 41, Dartboard ? kDartboardLast : 61, 21}};
    } else if (Segments == 103) {
        layout.Columns = {{0.01, 0.12, 1, 21, 21},
                          {0.21, 0.32, 22, 42, 21},
                          {0.41, 0.52, 43, 63, 21},
                          {0.61, 0.72, 64, 83, 20},
                          {0.81, 0.92, 84, 103, 20}};
    } else if (Segments == 241) {
        layout.Columns = {{0.01, 0.12, 1, 49, 49},
                          {0.21, 0.32, 50, 97, 48},
                          {0.41, 0.52, 98, 145, 48},
                          {0.61, 0.72, 146, 193, 48},
                          {0.81, 0.92, 194, 241, 48}};
    }
    return layout;
}

// Blocks split independently of the curve columns: 103 segments make four blocks here but five
// columns in SegmentColumns.
std::vector<TBlockRange> SegmentTableBlocks(int Segments, bool Dartboard)
{
    if (Segments >= 1 && Segments < 20) return {{1, Segments}};
    switch (Segments) {
    case 37: return {{1, 18}, {19, 37}};
    case 61: return {{1, 20}, {21, 40}, {41, Dartboard ? kDartboardLast : 61}};
    case 103: return {{1, 25}, {26, 50}, {51, 75}, {76, 103}};
    case 241: return {{1, 49}, {50, 97}, {98, 145}, {146, 193}, {194, 241}};
    default: return {};
    }
}

double TableBlockX(int K, int Blocks)
{
    // Three blocks start at 0.03, about 0.337 and about 0.643; the max keeps a count of zero from
    // dividing by zero.
    return 0.03 + 0.92 / std::max(Blocks, 1) * (K - 1);
}

double StackedOffset(double R, double Band, double Base, double Spread, double TextUnits, int N, int V)
{
    // A single row has no step to divide by, so it sits at mid-range.
    if (N < 2) return R / 2;
    double b = Band, base = Base;
    // Default spacing: the last row's band touches the bottom and the first row's the top. R 100,
    // Band 20, Base -5 and N 5 give a step of 20 and offsets 85, 65, 45, 25, 5.
    const double step = (R - b) / (N - 1);
    // Text is tested first, so readable lines win over Spread. Either branch picks b so that the
    // step becomes exactly TextUnits or Spread, and centres the stack: with Spread 15 in the
    // example above, b is 40 and the offsets are 80, 65, 50, 35, 20.
    if (TextUnits > step) {
        b = R - TextUnits * (N - 1);
        base = -b / 2;
    } else if (step > Spread) {
        b = R - Spread * (N - 1);
        base = -b / 2;
    }
    return (R - b) * (N - V) / (N - 1) - base;
}

double StackedRange(double R, const TStackedColumn &Column)
{
    const TStackedColumn &c = Column;
    // The negated comparison also turns away a NaN range.
    if (c.Rows < 1 || c.ColumnPixels <= 0 || !(R > 0)) return R;
    // Text heights are fixed in pixels, so their size in value units grows with the range. That is
    // why each candidate range is tested afresh instead of being computed from the curves' sizes.
    const auto fits = [&c](double Range) {
        const double perPixel = Range / c.ColumnPixels;
        const double text = c.TextPixels * perPixel;
        // A hair of slack for the rounding of equal steps.
        const double slack = 1e-9 * Range;
        // Offset of the previous row; first read at row 2, after row 1 has set it.
        double above = 0;
        for (int v = 1; v <= c.Rows; ++v) {
            const double offset = StackedOffset(Range, c.Band, c.Base, c.Spread, text, c.Rows, v);
            if (offset + c.High > Range + slack || offset + c.Low < -slack) return false;
            if (v == 1 && Range - offset < c.HeadPixels * perPixel - slack) return false;
            if (v > 1 && above - offset < std::max(c.Spread, text) - slack) return false;
            above = offset;
        }
        return true;
    };
    // The smallest range from R on, in steps of 2 %, that fits; a column that cannot fit (more
    // text lines than its height holds) keeps R.
    double range = R;
    // 400 steps of 2 % reach about 2700 times R before the search gives up.
    for (int i = 0; i < 400; ++i, range *= 1.02)
        if (fits(range)) return range;
    return R;
}

QString StimulatorText(int Device)
{
    // Every code below 16, zero included, counts as a CRT monitor; from 16 on only exact values
    // match, so 48 is "unknown".
    if (Device < 16) return QStringLiteral("CRT Monitor");
    switch (Device) {
    case 16: return QStringLiteral("SLO Rodenstock");
    case 32: return QStringLiteral("HRA Heidelberg");
    case 64: return QStringLiteral("LED Ganzfeld 1");
    case 128: return QStringLiteral("LED Stimulator");
    case 256: return QStringLiteral("CRT Dartboard");
    case 512: return QStringLiteral("LED Ganzfeld 2");
    default: return QStringLiteral("unknown");
    }
}

// The leading "/ " joins the text to the segment number in StimulusRows, which cuts these two
// characters off again for the dartboard.
QString FixationText(int Type)
{
    switch (Type) {
    case 1: return QStringLiteral("/ Cross");
    case 2: return QStringLiteral("/ Dot");
    case 3: return QStringLiteral("/ Target lines");
    case 4: return QStringLiteral("/ Text");
    default: return QString();
    }
}

TStimulusRows StimulusRows(const TStimulusIn &In)
{
    TStimulusRows rows;
    rows.Pattern = (In.ModeCode & kPatternBit) != 0;
    const QString fixation = FixationText(In.FixType);
    rows.Values[0] = StimulatorText(In.Device);
    rows.Values[2] = Rounded(In.ViewAngle) + QStringLiteral("deg");
    // The dartboard has fixed resolution and pattern texts, so Segments, Pattern1, Pattern2 and
    // Distortion go unread here.
    if (rows.Pattern && In.Device == kDartboardDevice) {
        rows.Values[1] = QStringLiteral("60 Segments");
        rows.Values[3] = QStringLiteral("Dartboard");
        rows.Values[4] = fixation.mid(2);
        return rows;
    }
    rows.Values[1] = QString::number(In.Segments) + QStringLiteral(" Segments");
    if (rows.Pattern) {
        // Pattern1 100, Pattern2 2 and Distortion 50 give "1:100/P2/D50%"; a distortion of zero
        // drops the last part.
        QString pattern =
            QStringLiteral("1:") + Rounded(In.Pattern1) + QStringLiteral("/P") + QString::number(In.Pattern2);
        if (In.Distortion != 0) pattern += QStringLiteral("/D") + Rounded(In.Distortion) + QStringLiteral("%");
        rows.Values[3] = pattern;
    } else
        rows.Values[3] = QStringLiteral("1 : ") + Rounded(In.Pattern1);
    rows.Values[4] = QStringLiteral("Seg ") + QString::number(In.FixSegment) + fixation;
    return rows;
}

QString KindTitle(int Kind)
{
    static const char *const titles[] = {"Amplitudes P1(b)",  "Amplitudes N1(a)", "Amplitudes N2(c)",
                                         "Peak Times N1(a)",  "Peak Times P1(b)", "Peak Times N2(c)",
                                         "Signal/noise ratio"};
    // The bound must match the length of titles, whose order is the kind number. Kinds 8 and 9
    // have no title and end in the empty string.
    if (Kind >= 0 && Kind < 7) return QString::fromLatin1(titles[Kind]);
    if (Kind == 7) return QStringLiteral("Fourier Analysis Basewave");
    if (Kind == 10) return QStringLiteral("Fourier Analysis 1st Harmonic");
    return QString();
}

QString CurvePageTitle(const QString &Prefix, const QString &ShortName, const QString &Name, bool Groups, bool Totals,
                       bool Normalized)
{
    QString title = Prefix + ShortName + QStringLiteral(" (");
    if (Groups) title += Totals ? QStringLiteral("totals, ") : QStringLiteral("averages, ");
    // The search is case-sensitive and covers the prefix as well as the short name. A hit discards
    // the text built so far, so neither totals/averages nor the area suffix appears.
    if (title.contains(QLatin1String("Pe"))) return Prefix + Name;
    return title + (Normalized ? QStringLiteral("area-normalized)") : QStringLiteral("area-absolute)"));
}

} // namespace perimetry
