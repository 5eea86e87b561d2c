/*
 * Checks how curve entries such as "1:OD" are found in a text cell and turned into a bit mask and
 * back. A cell lists entries parted by commas or blanks, and bit n of a mask stands for entry n of
 * the group's list, counted from 0. MaskCurveEntries and CellCurveMask are run against each other
 * as a round trip.
 */
#include "fullfield/recording/core/curve_entries.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

TEST(CurveEntriesTest, AnEntryCountsOnlyWhenItEqualsOneOfTheCell)
{
    // "1:OD" is also the tail of "11:OD", and "2:O" the head of "2:OS", so a plain substring
    // search would fail here. An entry may itself contain a blank, as "1:Right eye" does.
    const struct
    {
        const char *Cell;
        const char *Entry;
        bool Held;
    } cases[] = {
        {"11:OD", "1:OD", false},
        {"11:OD ", "11:OD", true},
        {"1:OD,11:OD", "1:OD", true},
        {"1:OD 2:OS ", "2:OS", true},
        {"2:OS", "2:O", false},
        {"1:Right eye,2:OS", "1:Right eye", true},
        {"1:Right eye 2:OS ", "2:OS", true},
        {"", "1:OD", false},
        {"1:OD", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CellHoldsEntry(QLatin1String(c.Cell), QLatin1String(c.Entry)), c.Held) << c.Cell << " / " << c.Entry;
}

TEST(CurveEntriesTest, MaskHasABitPerHeldEntry)
{
    const QStringList entries{QStringLiteral("1:OD"), QStringLiteral("2:OS"), QStringLiteral("3:OD")};
    // The bits follow the entry list, not the order in the cell: "3:OD" is entry 2 and gives 4,
    // "1:OD" is entry 0 and gives 1, together 5.
    EXPECT_EQ(CellCurveMask(QStringLiteral("3:OD 1:OD "), entries), 0b101);
    EXPECT_EQ(CellCurveMask(QStringLiteral("13:OD"), entries), 0);
}

TEST(CurveEntriesTest, MaskSelectsTheEntriesAndComesBackFromTheirCell)
{
    const QStringList entries{QStringLiteral("1:OD"), QStringLiteral("2:OS"), QStringLiteral("3:OD")};
    const struct
    {
        int Mask;
        QStringList Chosen;
    } cases[] = {
        {0, {}},          {0b101, {QStringLiteral("1:OD"), QStringLiteral("3:OD")}},
        {0b111, entries}, {0b1000, {}}, // a curve the group no longer has
        {-1, entries},
    };
    for (const auto &c : cases) {
        const QStringList chosen = MaskCurveEntries(c.Mask, entries);
        EXPECT_EQ(chosen, c.Chosen) << c.Mask;
        // Bits beyond the three entries have no text in the cell and are lost on the way back, so
        // 0b1000 returns as 0 and -1 as 7.
        EXPECT_EQ(CellCurveMask(chosen.join(QLatin1Char(',')), entries), c.Mask & 0b111) << c.Mask;
    }
}
