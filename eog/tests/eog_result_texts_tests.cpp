/*
 * Checks the text of single cells in the two result tables, SO and FO. A case takes the same
 * filled record, changes at most a field or two, and compares the text that EOGResultCellText
 * gives for one row and eye. The results are set by hand, and the cell text derives times, volts
 * per degree and the FO ratio from them.
 */
#include "eog/core/result_texts.h"
#include "eog/record/eog_data.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// A record as after a run of 15 dark and 15 light minutes at two blocks a minute.
void Fill(TEOGData &R)
{
    R.DarkTime = 15;
    R.LightTime = 15;
    R.SetLAdapt(5);
    // Set directly, with no RecalcSizes after it, since that call would derive the value anew and
    // zero the results. A block lasts 60 / 2 = 30 s, so trough block 20 ends at 600 s, shown as
    // 10'0''.
    R.BlocksPerMinute = 2;
    R.Viewangle = 30;
    R.ShowVoltagePerDegree = false;
    R.ResultRight = {};
    R.ResultRight.Trough = 300e-6f;
    R.ResultRight.TroughIndex = 20;
    R.ResultRight.Peak = 600e-6f;
    // Block 41 ends at 1230 s or 20'30''. The 5 minutes of light adaption bring it to 25'30'' from
    // the start, and taking off the 15 dark minutes leaves 10'30''.
    R.ResultRight.PeakIndex = 41;
    R.ResultRight.ArdenRatio = 1.8765f;
    R.ResultRight.FOMax = 200e-6f;
    R.ResultRight.FOMin = 150e-6f;
    R.ResultLeft = {};
}

QString Cell(const TEOGData &R, TEOGResultTable T, int Row, TEOGEye Eye = TEOGEye::Right)
{
    return EOGResultCellText(R, T, Row, Eye);
}
} // namespace

TEST(EOGResultTexts, CellsOfAFilledRecord)
{
    using T = TEOGResultTable;
    struct TCase
    {
        const char *What;
        std::function<void(TEOGData &)> Change;
        T Table;
        int Row;
        const char *Text;
    };
    // The row with 7 blocks a minute fixes the order of the arithmetic: 3 * 60 / 7 gives 25 s,
    // while 60 / 7 first would give 3 * 8 = 24 s.
    const TCase cases[] = {
        {"trough in volts", nullptr, T::SO, 1, "300.0µV"},
        {"trough per degree", [](TEOGData &R) { R.ShowVoltagePerDegree = true; }, T::SO, 1, "10.0µV/deg"},
        {"no angle, no degrees",
         [](TEOGData &R) {
             R.ShowVoltagePerDegree = true;
             R.Viewangle = 0;
         },
         T::SO, 1, "300.0µV"},
        {"trough time", nullptr, T::SO, 2, "10'0''"},
        {"trough time by integer division",
         [](TEOGData &R) {
             R.BlocksPerMinute = 7;
             R.ResultRight.TroughIndex = 3;
         },
         T::SO, 2, "0'25''"},
        {"peak", nullptr, T::SO, 3, "600.0µV"},
        // 30 s blocks: block 41 ends 5.5 min into the light, after 5 min of light adaption.
        {"peak time from light onset, bracket from the start", nullptr, T::SO, 4, "10'30'' (25'30'')"},
        {"peak time with another adaption", [](TEOGData &R) { R.SetLAdapt(2); }, T::SO, 4, "7'30'' (22'30'')"},
        {"peak not set", [](TEOGData &R) { R.ResultRight.PeakIndex = 0; }, T::SO, 4, "0'0''"},
        {"Arden ratio in 2 digits", nullptr, T::SO, 5, "1.9"},
        {"Arden ratio 2", [](TEOGData &R) { R.ResultRight.ArdenRatio = 2; }, T::SO, 5, "2"},
        {"Arden ratio 0 empty", [](TEOGData &R) { R.ResultRight.ArdenRatio = 0; }, T::SO, 5, ""},
        {"FO maximum in 2 decimals", nullptr, T::FO, 1, "200.00µV"},
        {"FO minimum per degree", [](TEOGData &R) { R.ShowVoltagePerDegree = true; }, T::FO, 2, "5.00µV/deg"},
        {"FO ratio in 4 digits", nullptr, T::FO, 3, "1.333"},
        {"FO ratio without minimum", [](TEOGData &R) { R.ResultRight.FOMin = 0; }, T::FO, 3, "0"},
        {"no blocks per minute", [](TEOGData &R) { R.BlocksPerMinute = 0; }, T::SO, 2, "0'0''"},
        {"no such row", nullptr, T::FO, 4, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TEOGData r;
        Fill(r);
        // Rows that test the plain record have no change, and calling an empty std::function would
        // throw.
        if (c.Change) c.Change(r);
        EXPECT_EQ(Cell(r, c.Table, c.Row), QString::fromUtf8(c.Text));
    }
}

TEST(EOGResultTexts, EyesReadTheirOwnResults)
{
    TEOGData r;
    Fill(r);
    r.ResultLeft.Trough = 400e-6f;
    r.ResultLeft.TroughIndex = 10;
    EXPECT_EQ(Cell(r, TEOGResultTable::SO, 1, TEOGEye::Left), QString::fromUtf8("400.0µV"));
    EXPECT_EQ(Cell(r, TEOGResultTable::SO, 2, TEOGEye::Left), QStringLiteral("5'0''"));
    // The Arden ratio is a stored value: a trough alone does not produce one, and 0 is shown as an
    // empty cell.
    EXPECT_EQ(Cell(r, TEOGResultTable::SO, 5, TEOGEye::Left), QString());
    EXPECT_EQ(Cell(r, TEOGResultTable::SO, 1, TEOGEye::Right), QString::fromUtf8("300.0µV"));
}
