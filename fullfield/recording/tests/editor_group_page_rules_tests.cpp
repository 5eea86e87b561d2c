/*
 * Checks the rules behind the group page of the editor as free functions, without opening the
 * form. Texts typed by the operator are turned into scales, counts, percents and volts, where
 * unreadable input gets a default and numbers out of range are moved to the nearest limit. Further
 * tests cover the names of typical curves, the colours and clicks of the split table, and the
 * lines of the point and value lists. Several pairs of functions must undo each other, because a
 * text shown in a list is later read back.
 */
#include "fullfield/recording/core/group_page_rules.h"

#include "fullfield/model/record/eval_grp.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {
// In UTF-8 this sign takes two bytes, so it goes through fromUtf8; a Latin-1 conversion would make
// two characters of it.
const QString kMicro = QString::fromUtf8("\u00b5");
} // namespace

TEST(GroupPageScales, SelectorsPowersAndPrefixes)
{
    EXPECT_EQ(VopScaleItems(), (QStringList{QStringLiteral("M"), QStringLiteral("K"), QStringLiteral("-"),
                                            QStringLiteral("m"), kMicro, QStringLiteral("n"), QStringLiteral("p")}));
    const struct
    {
        int Power, Index;
        const char *Letter;
    } scales[] = {
        {6, 0, "M"},  {3, 1, "K"},   {0, 2, ""},    {-3, 3, "m"},
        {-9, 5, "n"}, {-12, 6, "p"}, {-15, 6, "p"}, {1, 6, "p"}, // a power without a selector
    };
    for (const auto &s : scales) {
        // A power that has no selector ends at the last entry, so both -15 and 1 give index 6.
        EXPECT_EQ(VopScaleIndex(s.Power), s.Index) << s.Power;
        EXPECT_EQ(VopScaleLetter(s.Index), QString::fromUtf8(s.Letter)) << s.Index;
    }
    EXPECT_EQ(VopScaleLetter(4), kMicro);
    // Outside the list the letter is empty, whereas VopScalePower below moves the index to the
    // nearest end: -1 gives 6 and 7 gives -12.
    EXPECT_EQ(VopScaleLetter(-1), QString());
    EXPECT_EQ(VopScaleLetter(7), QString());
    // Each selector is a factor of 1000 below the one before, so the power is 6 - 3 * index, for
    // example -6 at index 4.
    const std::pair<int, int> powers[] = {{-1, 6}, {0, 6}, {2, 0}, {4, -6}, {6, -12}, {7, -12}};
    for (const auto &[index, power] : powers)
        EXPECT_EQ(VopScalePower(index), power) << index;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(VopScaleIndex(VopScalePower(i)), i);
}

TEST(GroupPageCounts, DiagramsParametersAndTraces)
{
    const std::pair<int, int> diagrams[] = {{-1, 0}, {0, 0}, {3, 3}, {50, 50}, {51, 50}};
    for (const auto &[entered, count] : diagrams)
        EXPECT_EQ(VopDiagramCount(entered), count) << entered;

    // Text that is no number gives the defaults of 5 parameters and 1 trace. A number is held
    // within 1 to 50, so "0" gives 1 parameter and not 5.
    const struct
    {
        const char *Params, *Traces;
        TVopCounts Counts;
    } counts[] = {
        {"3", "2", {3, 2}}, {"", "", {5, 1}},       {"x", "y", {5, 1}},     {"0", "0", {1, 1}},
        {"1", "1", {1, 1}}, {"50", "50", {50, 50}}, {"51", "99", {50, 50}}, {"-4", "-4", {1, 1}},
    };
    for (const auto &c : counts)
        EXPECT_EQ(VopCountsOfEntries(QLatin1String(c.Params), QLatin1String(c.Traces)), c.Counts)
            << c.Params << " / " << c.Traces;

    const struct
    {
        // Selected is a position from 0. When the count shrinks below it, the last diagram is
        // taken: 5 of 3 gives 2. With no diagrams, or none selected, the result is -1.
        int Selected, Count, Result;
    } selections[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 2}, {5, 3, 2}, {0, 0, -1}, {-1, 3, -1}};
    for (const auto &s : selections)
        EXPECT_EQ(SelectedDiagramAfterCount(s.Selected, s.Count), s.Result) << s.Selected << " of " << s.Count;
}

TEST(GroupPageEntries, PercentsSpaceAndMicroVolts)
{
    // The same text is read under two rules: the view is held within 30 to 100 and defaults to
    // 100, the space within 0 to 50 and defaults to 0. So "29" gives 30 and 29, and "75" gives 75
    // and 50.
    const struct
    {
        const char *Text;
        int View, Space;
    } entries[] = {
        {"", 100, 0},     {"abc", 100, 0},  {"29", 30, 29}, {"30", 30, 30}, {"75", 75, 50},
        {"100", 100, 50}, {"101", 100, 50}, {"-5", 30, 0},  {"50", 50, 50}, {" 40 ", 40, 40},
    };
    for (const auto &e : entries) {
        EXPECT_EQ(ViewPercentOfEntry(QLatin1String(e.Text)), e.View) << e.Text;
        EXPECT_EQ(SpaceBeforeOfEntry(QLatin1String(e.Text)), e.Space) << e.Text;
    }

    // No value and 0 are different results: an empty text or one with a unit gives nullopt, while
    // "0" is a valid level of 0 V.
    const std::pair<const char *, std::optional<float>> volts[] = {
        {"20", 20e-6f}, {"0", 0.0f}, {" 2.5 ", 2.5e-6f}, {"-10", -10e-6f}, {"", std::nullopt}, {"20uV", std::nullopt},
    };
    for (const auto &[text, value] : volts) {
        const std::optional<float> read = VoltsOfMicroVoltEntry(QLatin1String(text));
        // Has to be an assertion that ends the test, because the value is dereferenced below only
        // on the word of the expected one.
        ASSERT_EQ(read.has_value(), value.has_value()) << text;
        if (value) {
            EXPECT_FLOAT_EQ(*read, *value) << text;
        }
    }
    EXPECT_EQ(MicroVoltText(20e-6f), QStringLiteral("20"));
    EXPECT_EQ(MicroVoltText(-20e-6f), QStringLiteral("-20"));
    // The text shows whole microvolts and is rounded, not cut.
    EXPECT_EQ(MicroVoltText(1.6e-6f), QStringLiteral("2"));
    EXPECT_EQ(MicroVoltText(0), QStringLiteral("0"));

    EXPECT_TRUE(TypicalMarkersShown(true, true));
    EXPECT_FALSE(TypicalMarkersShown(false, true));
    EXPECT_FALSE(TypicalMarkersShown(true, false));
}

TEST(GroupPageTypicalCurves, NamesShownChosenAndOffered)
{
    const QStringList names{QStringLiteral("ERG"), QStringLiteral("VEP")};
    // A name missing from the list is marked with "?:". The comparison respects case, so "erg"
    // counts as missing, but an empty name gets no mark.
    const std::pair<const char *, const char *> shown[] = {
        {"ERG", "ERG"}, {"", ""}, {"OLD", "?:OLD"}, {"erg", "?:erg"}};
    for (const auto &[name, text] : shown)
        EXPECT_EQ(TypicalCurveShown(QLatin1String(name), names), QLatin1String(text)) << name;

    // Reads the name back from a shown text: a leading "?:" is taken off first, then the part up
    // to the next colon is kept and trimmed. "?:OLD:note" therefore gives "OLD".
    const std::pair<const char *, const char *> chosen[] = {
        {"ERG:Scotopic", "ERG"},
        {"?:OLD", "OLD"},
        {"?:ABCDEFGHIJKLM", "ABCDEFGHIJ"}, // the mark's name is kept to ten characters
        {"?:OLD:note", "OLD"},
        {" VEP :x", "VEP"},
        {"typed", "typed"},
        {"", ""},
    };
    for (const auto &[text, name] : chosen)
        EXPECT_EQ(TypicalCurveOfEntry(QLatin1String(text)), QLatin1String(name)) << text;

    // Names and notes are paired by position. "VEP" has no note but keeps its colon, and the empty
    // first choice stands for no curve.
    EXPECT_EQ(TypicalCurveChoices(names, {QStringLiteral("Scotopic")}),
              (QStringList{QString(), QStringLiteral("ERG:Scotopic"), QStringLiteral("VEP:")}));
    EXPECT_EQ(TypicalCurveChoices({}, {}), QStringList{QString()});
}

TEST(GroupPageSplit, CellColoursAndTheCurvesAClickRecolours)
{
    TEvalGrp group(nullptr);
    group.PCol.fill(0);
    // Curve numbers start at 1 and PCol at 0, so curve 1 takes PCol[0] and curve MaxCurves the
    // last element.
    group.PCol[0] = 0x0000FF;
    group.PCol[TEvalGrp::MaxCurves - 1] = 0x00FF00;
    // Column 0 and row 0 are headings with fixed colours, whatever the curve. In the cells a curve
    // number outside 1 to MaxCurves gets colour 0 instead of reading past the array.
    const struct
    {
        int Col, Row, Curve;
        TCellColours Colours;
    } cells[] = {
        {0, 3, 1, {0x808080, 0xFFFFFF}}, {2, 0, 1, {0x808080, 0xFFFFFF}},
        {1, 1, 1, {0xFFFFFF, 0x0000FF}}, {1, 1, TEvalGrp::MaxCurves, {0xFFFFFF, 0x00FF00}},
        {1, 1, 0, {0xFFFFFF, 0}},        {2, 2, TEvalGrp::MaxCurves + 1, {0xFFFFFF, 0}},
    };
    for (const auto &c : cells)
        EXPECT_EQ(SplitCellColours(c.Col, c.Row, c.Curve, &group), c.Colours) << c.Col << "," << c.Row;
    EXPECT_EQ(SplitCellColours(1, 1, 1, nullptr), (TCellColours{0xFFFFFF, 0}));

    // Rows of (left, right) curve numbers; 0 is an empty cell, 30 lies beyond the group's curves.
    const QList<QPair<int, int>> rows{{1, 2}, {3, 0}, {30, 4}};
    // Column 1 is the left and column 2 the right curve, and row 1 is rows[0]. Row 0 selects a
    // whole column and column 0 the whole table, left curves first, with 0 and 30 left out. A cell
    // holding 30 gives an empty list, but an empty cell or a click below the rows gives nullopt.
    const struct
    {
        int Col, Row;
        std::optional<QList<int>> Curves;
    } clicks[] = {
        {1, 1, QList<int>{1}},          {2, 3, QList<int>{4}},          {2, 2, std::nullopt}, // an empty cell
        {1, 3, QList<int>{}},           {1, 0, QList<int>{1, 3}},       {2, 0, QList<int>{2, 4}},
        {0, 0, QList<int>{1, 3, 2, 4}}, {0, 2, QList<int>{1, 3, 2, 4}}, {1, 4, std::nullopt}, // below the rows
    };
    // Compared as std::vector: Qt's own comparison of two empty lists hands memcmp null pointers.
    const auto asVector = [](const std::optional<QList<int>> &Curves) -> std::optional<std::vector<int>> {
        if (!Curves) return std::nullopt;
        return std::vector<int>(Curves->begin(), Curves->end());
    };
    for (const auto &c : clicks)
        EXPECT_EQ(asVector(SplitSelectionCurves(c.Col, c.Row, rows)), asVector(c.Curves)) << c.Col << "," << c.Row;
}

TEST(GroupPageLists, PointAndValueLines)
{
    const QString inactive = QStringLiteral("inactive");
    // The number is padded to two digits. The word for inactive replaces the name only when the
    // flag is false, so an active value without a name keeps an empty rest.
    EXPECT_EQ(ValueListText('P', 1, QStringLiteral("N1"), true, inactive), QStringLiteral("P01: N1"));
    EXPECT_EQ(ValueListText('V', 12, QStringLiteral("a"), false, inactive), QStringLiteral("V12: inactive"));
    EXPECT_EQ(ValueListText('G', 8, QString(), true, inactive), QStringLiteral("G08: "));
    // The number is read back from the start of a line regardless of the text behind it; an empty
    // line gives 0.
    const std::pair<const char *, int> numbers[] = {{"G08: x", 8}, {"V12: inactive", 12}, {"P01: N1", 1}, {"", 0}};
    for (const auto &[text, n] : numbers)
        EXPECT_EQ(ValueListNumber(QLatin1String(text)), n) << text;
}
