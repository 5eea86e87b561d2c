/*
 * Holds the rules by which a group page turns typed text and cell selections into valid settings,
 * and settings back into text. Numeric entries are parsed with a default and then clamped, so bad
 * input still gives a usable value; only the microvolt entry reports failure. Several functions
 * form pairs, such as scale index and power or curve name and shown text, and must be changed
 * together. No state is kept between calls.
 */
#include "fullfield/recording/core/group_page_rules.h"

#include "fullfield/model/record/eval_grp.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <iterator>

namespace {
struct TScaleEntry
{
    const char *Letter;
    int Power;
};
// The position here is the index that the scale functions exchange, so a new or moved row must
// also keep kPicoIndex on the pico entry.
constexpr TScaleEntry kScales[] = {{"M", 6}, {"K", 3}, {"-", 0}, {"m", -3}, {"\u00b5", -6}, {"n", -9}, {"p", -12}};
constexpr int kScaleCount = int(std::size(kScales));
constexpr int kPicoIndex = 6;

constexpr int kMaxVopCount = 50;
constexpr int kDefaultParams = 5;
constexpr int kMaxSpaceBefore = 50; // % of the page
constexpr int kTypicalNameLength = 10;

constexpr int kFixedGrey = 0x808080;
constexpr int kWhite = 0xFFFFFF;
constexpr int kBlack = 0;

int IntOf(const QString &Text, int Default)
{
    return StrToIntDef(Text.trimmed(), Default);
}
} // namespace

QStringList VopScaleItems()
{
    QStringList items;
    for (const TScaleEntry &entry : kScales)
        items << QString::fromUtf8(entry.Letter);
    return items;
}

int VopScaleIndex(int Power)
{
    for (int i = 0; i < kScaleCount; ++i)
        if (kScales[i].Power == Power) return i;
    // A power that is not in the table is shown as pico.
    return kPicoIndex;
}

int VopScalePower(int Index)
{
    return kScales[std::clamp(Index, 0, kScaleCount - 1)].Power;
}

QString VopScaleLetter(int Index)
{
    if (Index < 0 || Index >= kScaleCount) return QString();
    const QString letter = QString::fromUtf8(kScales[Index].Letter);
    // The dash only marks the unscaled entry in the list; as a unit prefix it becomes empty text.
    return letter == QLatin1String("-") ? QString() : letter;
}

int VopDiagramCount(int Entered)
{
    return std::clamp(Entered, 0, kMaxVopCount);
}

TVopCounts VopCountsOfEntries(const QString &Params, const QString &Traces)
{
    return {std::clamp(IntOf(Params, kDefaultParams), 1, kMaxVopCount), std::clamp(IntOf(Traces, 1), 1, kMaxVopCount)};
}

int SelectedDiagramAfterCount(int Selected, int Count)
{
    // With 5 diagrams cut to 3, selection 4 moves to 2; a count of 0 gives -1.
    return Selected >= Count ? Count - 1 : Selected;
}

int ViewPercentOfEntry(const QString &Text)
{
    return std::clamp(IntOf(Text, TEvalGrp::MaxViewPerc), TEvalGrp::MinViewPerc, TEvalGrp::MaxViewPerc);
}

int SpaceBeforeOfEntry(const QString &Text)
{
    return std::clamp(IntOf(Text, 0), 0, kMaxSpaceBefore);
}

std::optional<float> VoltsOfMicroVoltEntry(const QString &Text)
{
    double value = 0;
    if (!TryStrToFloat(Text.trimmed(), value)) return std::nullopt;
    return float(value * 1e-6);
}

QString MicroVoltText(float Volts)
{
    // The text holds whole microvolts, so 0.0000123 V shows as 12.
    return QString::number(Round(double(Volts) * 1e6));
}

QString TypicalCurveShown(const QString &Name, const QStringList &Names)
{
    // A name missing from the list is kept but marked, and TypicalCurveOfEntry takes the mark off
    // again.
    return !Name.isEmpty() && !Names.contains(Name) ? QStringLiteral("?:") + Name : Name;
}

QString TypicalCurveOfEntry(const QString &Text)
{
    QString name = Text;
    // The mark has to go first, because cutting at the colon would otherwise leave only "?". A
    // choice such as "ABC:text" then yields "ABC".
    if (name.startsWith(QLatin1String("?:"))) name = name.mid(2, kTypicalNameLength);
    if (name.contains(QLatin1Char(':'))) name = name.section(QLatin1Char(':'), 0, 0).trimmed();
    return name;
}

QStringList TypicalCurveChoices(const QStringList &Names, const QStringList &Descriptions)
{
    QStringList choices{QString()};
    for (int i = 0; i < Names.size(); ++i)
        choices << Names[i] + QLatin1Char(':') + (i < Descriptions.size() ? Descriptions[i] : QString());
    return choices;
}

TCellColours SplitCellColours(int Col, int Row, int Curve, const TEvalGrp *Group)
{
    if (Col == 0 || Row == 0) return {kFixedGrey, kWhite};
    // Curve numbers start at 1 while PCol starts at 0; an empty cell or a missing group gets black
    // on white.
    if (Group && Curve >= 1 && Curve <= TEvalGrp::MaxCurves) return {kWhite, Group->PCol[size_t(Curve - 1)]};
    return {kWhite, kBlack};
}

// The pair's first value belongs to column 1, its second to column 2. An empty cell gives nullopt,
// whereas a header without curves gives an empty list.
std::optional<QList<int>> SplitSelectionCurves(int Col, int Row, const QList<QPair<int, int>> &Rows)
{
    const auto curveAt = [&Rows](int R, int C) {
        if (R < 1 || R > Rows.size()) return 0;
        return C == 1 ? Rows[R - 1].first : Rows[R - 1].second;
    };
    QList<int> curves;
    if (Col >= 1 && Row >= 1) {
        curves << curveAt(Row, Col);
        if (curves[0] < 1) return std::nullopt;
    } else {
        // Column 0 takes both columns, row 0 just its own. Rows (1,2) and (3,0) give 1, 3, 2 for
        // column 0, once the 0 is removed below.
        for (int c = Col == 0 ? 1 : Col; c <= (Col == 0 ? 2 : Col); ++c)
            for (int r = 1; r <= Rows.size(); ++r)
                curves << curveAt(r, c);
    }
    curves.removeIf([](int C) { return C < 1 || C > TEvalGrp::MaxCurves; });
    return curves;
}

QString ValueListText(char Letter, int N, const QString &Id, bool Active, const QString &Inactive)
{
    return QLatin1Char(Letter) + QString::asprintf("%2.2d: ", N) + (Active ? Id : Inactive);
}

int ValueListNumber(const QString &Text)
{
    // Reads the two digits after the letter that ValueListText wrote, so "N07: " gives 7. Numbers
    // above 99 would lose their last digit, and text without digits there gives 0.
    return Text.mid(1, 2).toInt();
}
