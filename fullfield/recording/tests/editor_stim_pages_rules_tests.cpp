/*
 * Checks the rules behind the stimulator pages as plain function calls, with no window or record
 * involved. Most tests hold a table of raw entries and expected results and run the rule over it;
 * the failure text names the row. The rules turn what was typed or stored into something the page
 * can show: flash times, pattern angles, program lists and list indices. Values out of range are
 * expected to come back as a usable default, or as -1 where the list is empty.
 */
#include "fullfield/recording/core/stim_page_rules.h"

#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/step_codes.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

TEST(MultipleFlash, SequenceRules)
{
    struct TCase
    {
        // Flash times are in ms, while PlotTime is the sweep in seconds.
        int Flash2, Flash3;
        float PlotTime;
        // Holds the second and third flash after the rules; 0 means no flash. For 55 and 30, the
        // 55 is cut to 50 and the pair is then put in ascending order, giving 30 and 50. A
        // negative time counts as none, so -20 and 200 leave 200 as the second flash.
        TMultipleFlash Result;
    };
    // 0.5 s sweep: the limit is 498 ms (497.5 rounded to even).
    const TCase cases[] = {
        {0, 40, 0.5f, {40, 0}},                                 // the second flash takes the third
        {55, 30, 0.5f, {30, 50}},                               // cut to 10 ms and swapped
        {100, 103, 0.5f, {100, 0}},                             // within 5 ms: only the second flash
        {100, 100, 0.5f, {100, 0}}, {100, 500, 0.5f, {100, 0}}, // beyond 99.5 % of the sweep
        {490, 0, 0.5f, {490, 0}},   {-20, 200, 0.5f, {200, 0}}, {0, 0, 0.5f, {0, 0}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ApplyMultipleFlashRules(c.Flash2, c.Flash3, c.PlotTime), c.Result) << c.Flash2 << ", " << c.Flash3;
}

TEST(PatternAngle, MinutesOfArc)
{
    // atan(10 / 300) = 1.909 degrees = 114.55 minutes.
    const int minutes = PatternAngleMinutes(10, 300);
    // 114.55 is rounded to whole minutes first, and degrees, minutes and seconds all follow from
    // that 115: 1 * 60 + 55, and 115 * 60 = 6900 seconds. Seconds are therefore a multiple of 60.
    EXPECT_EQ(minutes, 115);
    EXPECT_EQ(minutes / 60, 1);
    EXPECT_EQ(minutes % 60, 55);
    EXPECT_EQ(minutes * 60, 6900);
    EXPECT_EQ(PatternAngleMinutes(9, 100), 309); // 5.143 degrees
}

TEST(FlashGoggles, ProgramKeepsLowFourBits)
{
    // 0x23 keeps its low digit 3, and 0x40 has no low bits set, so it gives program 0.
    EXPECT_EQ(GoggleProgram(0x23), 3);
    EXPECT_EQ(GoggleProgram(0x0F), 15);
    EXPECT_EQ(GoggleProgram(0x40), 0);
}

TEST(GanzfeldPage, ContentsOfEachStimulator)
{
    const TProgramNameTables tables;
    const QString highFlash = QStringLiteral("GF HF");
    const struct
    {
        int Code;
        // Matters for the Led code, which takes its program list from LedSystem when false and
        // from Led when true, and shows the device mode in the second case.
        bool Dual;
        const char *Caption;
        bool Backlight, DeviceControls, CameraIR, MultiFlash, DeviceMode;
        // Expected list length. Where a name table supplies the list, its Count is used, so the
        // row follows the table when programs are added.
        int Programs;
    } cases[] = {
        {StepCode::GanzfeldIntensity, false, "GF K27", true, true, false, true, false, 2},
        {StepCode::MiniGanzfeld, false, "Mini GF", false, true, false, true, false, 6},
        {StepCode::GanzfeldFlash, false, "GF G370", true, true, true, true, false, 8},
        {StepCode::HighFlashGanzfeld, false, "GF HF", true, true, true, true, false, tables.HighFlash.Count},
        {StepCode::HighFlashGanzfeld + 2, false, "GF HF", true, true, true, true, false, tables.HighFlash.Count},
        {StepCode::HandFlash, false, "Flash HH", true, false, false, true, false, tables.HandFlash.Count},
        {StepCode::MiniGanzfeld2, false, "Mini GF U8", true, false, false, false, false, tables.MGF2.Count},
        {StepCode::Led, false, "LED-Flash 4W", false, false, false, false, false, tables.LedSystem.Count},
        {StepCode::Led, true, "LED-Flash 4W", true, false, false, false, true, tables.Led.Count},
        {StepCode::G380, false, "", true, true, false, true, false, 0}, // a page of its own
        {0, false, "", true, true, false, true, false, 0},
    };
    for (const auto &c : cases) {
        // The fourth argument enables the on/off flash, and the last is the text the high flash
        // rows expect as their caption.
        const TGanzfeldPage page = GanzfeldPageFor(c.Code, tables, c.Dual, true, highFlash);
        SCOPED_TRACE(std::to_string(c.Code) + (c.Dual ? " dual" : ""));
        EXPECT_EQ(page.Caption, QLatin1String(c.Caption));
        EXPECT_EQ(page.Backlight, c.Backlight);
        EXPECT_EQ(page.DeviceControls, c.DeviceControls);
        EXPECT_EQ(page.CameraIR, c.CameraIR);
        EXPECT_EQ(page.MultiFlash, c.MultiFlash);
        EXPECT_EQ(page.DeviceMode, c.DeviceMode);
        EXPECT_EQ(page.Programs.size(), c.Programs);
    }
    // The loop compares lengths only, so the contents are compared here to show that the right one
    // of the two LED tables was taken.
    EXPECT_EQ(GanzfeldPageFor(StepCode::Led, tables, true, true, highFlash).Programs, ProgramTableNames(tables.Led));
    EXPECT_EQ(GanzfeldPageFor(StepCode::Led, tables, false, true, highFlash).Programs,
              ProgramTableNames(tables.LedSystem));
    EXPECT_EQ(GanzfeldPageFor(StepCode::MiniGanzfeld, tables, false, true, highFlash).Programs[4],
              QStringLiteral("On/Off Flash"));
    // The stored program is an index into this list. Dropping the entry would shift any later
    // ones, so its text is blanked instead.
    EXPECT_EQ(GanzfeldPageFor(StepCode::MiniGanzfeld, tables, false, false, highFlash).Programs[4], QStringLiteral(" "))
        << "switched off, the on/off flash keeps its place";
    EXPECT_EQ(GanzfeldPageFor(StepCode::GanzfeldFlash, tables, false, true, highFlash).Programs.last(),
              QStringLiteral("On/Off Flash"));

    TProgramNameTable table;
    table.Entries = {{QStringLiteral("Red"), 1}, {QStringLiteral("Blue"), 2}, {QStringLiteral("unused"), 3}};
    // Count, not the number of entries, ends the list: with three entries and a Count of 2,
    // "unused" must not appear.
    table.Count = 2;
    EXPECT_EQ(ProgramTableNames(table), (QStringList{QStringLiteral("Red"), QStringLiteral("Blue")}));

    EXPECT_EQ(FlashPagePrograms(StepCode::FlashGoggles, tables), ProgramTableNames(tables.FlashGoggle));
    const QStringList flash = FlashPagePrograms(StepCode::GoggleEyeLevel, tables);
    // Stops the test on a wrong size, because first() and last() need a list that is not empty.
    ASSERT_EQ(flash.size(), 7);
    EXPECT_EQ(flash.first(), QStringLiteral("OFF"));
    EXPECT_EQ(flash.last(), QStringLiteral("Both Eyes, -25dB"));
}

TEST(StimulatorPages, IndicesOfProgramsAndTriggers)
{
    const struct
    {
        // Valid values run from 0 to Count - 1. Thus 7 of 8 stays 7, while 8 of 8, -1 and a value
        // for an empty list become 0.
        int Value, Count, Program;
    } programs[] = {{-1, 8, 0}, {0, 8, 0}, {7, 8, 7}, {8, 8, 0}, {0, 0, 0}, {3, 2, 0}};
    for (const auto &p : programs)
        EXPECT_EQ(FlashProgramIndex(p.Value, p.Count), p.Program) << p.Value << " of " << p.Count;
    const struct
    {
        // The source accepts 1 to 5 and the output 1 to 6, so 6 is the value that tells the two
        // rules apart; outside its range each gives 0.
        int Value, Source, Output;
    } triggers[] = {{-1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {5, 5, 5}, {6, 0, 6}, {7, 0, 0}, {255, 0, 0}};
    for (const auto &t : triggers) {
        EXPECT_EQ(ExternalSourceIndex(t.Value), t.Source) << t.Value;
        EXPECT_EQ(ExternalOutIndex(t.Value), t.Output) << t.Value;
    }
}

TEST(PatternAngle, EntriesAndDistance)
{
    const struct
    {
        const char *Dimension, *Distance;
        // In order: dimension, distance, degrees, minutes, total seconds. For 9 at 100 the angle
        // is 309 minutes, which is 5 * 60 + 9, and 309 * 60 = 18540 seconds. Each entry falls back
        // on its own: "x" becomes 10 while " 100 " is still read as 100.
        TPatternAngle Angle;
    } angles[] = {
        {"10", "300", {10, 300, 1, 55, 6900}},
        {"", "", {10, 300, 1, 55, 6900}}, // no numbers: a 10 mm pattern at 300 mm
        {"9", "100", {9, 100, 5, 9, 18540}},
        {"x", " 100 ", {10, 100, 5, 43, 20580}}, // atan(0.1) = 5.711 degrees = 342.6 minutes
        {"0", "300", {0, 300, 0, 0, 0}},
    };
    for (const auto &a : angles)
        EXPECT_EQ(PatternAngleOfEntries(QLatin1String(a.Dimension), QLatin1String(a.Distance)), a.Angle)
            << a.Dimension << " at " << a.Distance;
    // Numbers are held within 1 to 999, and text that is no number gives 10, unlike the angle rule
    // above, which falls back to a distance of 300.
    const std::pair<const char *, int> distances[] = {{"", 10}, {"abc", 10},  {"-5", 1},    {"0", 1},
                                                      {"1", 1}, {"300", 300}, {"999", 999}, {"1000", 999}};
    for (const auto &[text, mm] : distances)
        EXPECT_EQ(PatternDistanceOfEntry(QLatin1String(text)), mm) << text;
}

TEST(NidluxPage, OnOffTimesAndMode)
{
    const QStringList items = NidluxOnOffItems();
    // 100 to 500 in steps of 50 makes (500 - 100) / 50 + 1 = 9 items.
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items.first(), QStringLiteral("100"));
    EXPECT_EQ(items[1], QStringLiteral("150"));
    EXPECT_EQ(items.last(), QStringLiteral("500"));
    const struct
    {
        uint32_t Time;
        // The index is (Time - 100) / 50 rounded down, held within the list: 175 gives 1, 550
        // would give 9 and is held at 8, and 300 would give 4 but is held at 2 in a list of three.
        // An empty list has no valid index, hence -1.
        int Count, Index;
    } times[] = {{100, 9, 0}, {150, 9, 1}, {175, 9, 1}, {500, 9, 8}, {550, 9, 8},
                 {99, 9, 0},  {0, 9, 0},   {300, 3, 2}, {100, 0, -1}};
    for (const auto &t : times)
        EXPECT_EQ(NidluxOnOffIndex(t.Time, t.Count), t.Index) << t.Time << " of " << t.Count;
    // Item text to time to index must lead back to the same row, which ties the three functions to
    // one another.
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(NidluxOnOffIndex(NidluxOnOffTimeOfItem(items[i]), int(items.size())), i);
    EXPECT_EQ(NidluxOnOffTimeOfItem(QString()), 100u);
    EXPECT_EQ(NidluxOnOffTimeOfItem(QStringLiteral("x")), 100u);
    // The low byte alone decides: 0x100 is off although it is not zero, and 0x101 is on.
    const std::pair<uint32_t, bool> modes[] = {{0, false}, {1, true}, {0xFF, true}, {0x100, false}, {0x101, true}};
    for (const auto &[mode, onOff] : modes)
        EXPECT_EQ(NidluxOnOffMode(mode), onOff) << mode;
}
