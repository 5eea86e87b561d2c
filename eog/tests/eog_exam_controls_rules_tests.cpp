/*
 * Drives the functions that turn the text of the examination controls into record values, and
 * checks accepted ranges, fallbacks, message texts and change flags. A test on the record starts
 * from SetProgram and Shown, which describe the same program, so an altered entry is the one
 * difference under test. Read passes both to ReadExamValues while a scoped responder collects the
 * message boxes that would otherwise wait for a user. The later tests call the text helpers
 * directly and need no record.
 */
#include "eog/core/exam_controls_rules.h"
#include "eog/record/eog_data.h"
#include "platform/ui/message_dialogs.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The standard program as the controls show it: 20 minutes dark with 5 adaption, the same
// light, break 20, FO 12 x 75 s, saccade 1.5 s, 30 degrees.
void SetProgram(TEOGData &Record)
{
    // The record keeps the dark and light times without adaption, while the controls show the sum:
    // 15 + 5 gives the 20 that Shown enters.
    Record.DarkTime = 15;
    Record.DAdapt = 5;
    Record.LightTime = 15;
    Record.SetLAdapt(5);
    Record.SetLPAdapt(0);
    Record.SOPause = 20;
    Record.Cycles = 12;
    Record.CycleTime = 75;
    Record.SOEnabled = true;
    Record.FOEnabled = true;
    Record.SaccadeTime = 1.5f;
    Record.Viewangle = 30;
    Record.ShowVoltagePerDegree = true;
    Record.TicksPerBlock = 5;
}

// Has to agree with SetProgram value by value. If one of the two drifts, the tests that expect no
// change, or a change of just one flag, fail for the wrong reason.
TExamControlValues Shown()
{
    TExamControlValues v;
    v.DarkTime = QStringLiteral("20");
    v.DarkAdapt = QStringLiteral("5");
    v.LPTime = QStringLiteral("0");
    v.LightTime = QStringLiteral("20");
    v.LightAdapt = QStringLiteral("5");
    v.SOPause = QStringLiteral("20");
    v.FOCycles = QStringLiteral("12");
    v.FOTime = QStringLiteral("75");
    v.AltDurat = QStringLiteral("1.5");
    v.Vangle = QStringLiteral("30");
    v.SOEnabled = v.FOEnabled = v.VPerDeg = true;
    return v;
}

// One call's return value together with the message boxes it raised, in the order they came up.
struct TRead
{
    TExamReadResult Result;
    QStringList Boxes;
};

// Runs ReadExamValues on the caller's record, which is changed in place, and answers OK to each
// message box so that the call goes on to the next field.
TRead Read(TEOGData &Record, const TExamControlValues &Values)
{
    TRead read;
    // The responder is a named local because it has to stay alive through the call below. It
    // writes into read by reference, so read is declared before it and outlives it.
    const TScopedMessageResponder responder([&](const TMessageRequest &Request) {
        read.Boxes << Request.Text;
        return int(mrOk);
    });
    read.Result = ReadExamValues(Record, Values);
    return read;
}

// The baseline for the other tests: entries equal to the record raise neither flag and no box. It
// also proves that 20 in the total box is compared as 15 + 5 and not with the stored 15.
TEST(EOGExamControls, UnchangedControlsChangeNothing)
{
    TEOGData record;
    SetProgram(record);
    const TRead read = Read(record, Shown());
    EXPECT_TRUE(read.Result.Ok);
    EXPECT_FALSE(read.Result.ControlsChanged);
    EXPECT_FALSE(read.Result.ViewChanged);
    EXPECT_TRUE(read.Boxes.isEmpty());
}

// Runs one altered entry, or a pair that depends on each other, through a read. A refused total
// falls back to the stored 15 and the adaption is then taken off it, so 31 leaves 15 - 5 = 10 in
// the record. Text that is no number takes the same fallback without a box in the dark total,
// becomes 1 in the saccade time, and is refused with a box in the view angle.
TEST(EOGExamControls, EveryFieldIsCheckedAgainstItsLabelledRange)
{
    // Builds the full message from label, range and fallback, so a case fails on a wrong limit or
    // a wrong fallback as well as on a missing box.
    const auto box = [](const char *Label, const char *Range, const char *Reset) {
        return QLatin1String(Label) + QStringLiteral(": invalid input (allowed: ") + QLatin1String(Range) +
               QStringLiteral(") changed back to: ") + QLatin1String(Reset);
    };
    const struct
    {
        const char *Name;
        std::function<void(TExamControlValues &)> Enter;
        QString Box; // empty: accepted
        // Checks the record after the read, for refused entries too, because a fallback is also
        // stored.
        std::function<bool(const TEOGData &)> Stored;
    } cases[] = {
        {"dark total 20 with 5", [](auto &v) { v.DarkTime = "20"; }, QString(),
         [](const TEOGData &r) { return r.DarkTime == 15 && r.DAdapt == 5; }},
        {"dark total 31", [](auto &v) { v.DarkTime = "31"; }, box("Dark time incl. adaption [min]", "1-30", "15"),
         [](const TEOGData &r) { return r.DarkTime == 10 && r.DAdapt == 5; }},
        {"dark total 0", [](auto &v) { v.DarkTime = "0"; }, box("Dark time incl. adaption [min]", "1-30", "15"),
         [](const TEOGData &r) { return r.DarkTime == 10; }},
        {"dark total no number", [](auto &v) { v.DarkTime = "abc"; }, QString(),
         [](const TEOGData &r) { return r.DarkTime == 10 && r.DAdapt == 5; }},
        {"dark adaption 25 of 20", [](auto &v) { v.DarkAdapt = "25"; }, box("Dark adaption [min]", "0-19", "5"),
         [](const TEOGData &r) { return r.DarkTime == 15 && r.DAdapt == 5; }},
        {"dark adaption equal to a total of 3",
         [](auto &v) {
             // The adaption has to stay below the total, so a total of 3 allows 0 to 2. The stored
             // adaption of 5 does not fit that range either, and the fallback becomes 0.
             v.DarkTime = "3";
             v.DarkAdapt = "3";
         },
         box("Dark adaption [min]", "0-2", "0"), [](const TEOGData &r) { return r.DarkTime == 3 && r.DAdapt == 0; }},
        {"dark total 5 below the kept adaption 5", [](auto &v) { v.DarkTime = "5"; },
         box("Dark adaption [min]", "0-4", "0"), [](const TEOGData &r) { return r.DarkTime == 5 && r.DAdapt == 0; }},
        {"light pre-adaption 61", [](auto &v) { v.LPTime = "61"; }, box("Light pre-adaption time [min]", "0-60", "0"),
         [](const TEOGData &r) { return r.GetLPAdapt() == 0; }},
        {"light pre-adaption 60", [](auto &v) { v.LPTime = "60"; }, QString(),
         [](const TEOGData &r) { return r.GetLPAdapt() == 60 && r.GetLAdapt() == 5; }},
        {"light total 40", [](auto &v) { v.LightTime = "40"; }, box("Light time incl. adaption [min]", "1-30", "15"),
         [](const TEOGData &r) { return r.LightTime == 10 && r.GetLAdapt() == 5; }},
        {"light adaption 20 of 20", [](auto &v) { v.LightAdapt = "20"; }, box("Light adaption [min]", "0-19", "5"),
         [](const TEOGData &r) { return r.LightTime == 15 && r.GetLAdapt() == 5; }},
        {"break 55", [](auto &v) { v.SOPause = "55"; }, box("Break duration  [s]", "0-50", "20"),
         [](const TEOGData &r) { return r.SOPause == 20; }},
        {"cycles 1", [](auto &v) { v.FOCycles = "1"; }, box("Total number of cycles", "2-20", "12"),
         [](const TEOGData &r) { return r.Cycles == 12; }},
        {"cycles 20", [](auto &v) { v.FOCycles = "20"; }, QString(), [](const TEOGData &r) { return r.Cycles == 20; }},
        {"cycle time 121", [](auto &v) { v.FOTime = "121"; }, box("Cycle time [s]", "40-120", "75"),
         [](const TEOGData &r) { return r.CycleTime == 75; }},
        {"saccade 0.5", [](auto &v) { v.AltDurat = "0.5"; }, box("Saccade time (1 jump)", "1-3", "1.5"),
         [](const TEOGData &r) { return r.SaccadeTime == 1.5f; }},
        {"saccade no number", [](auto &v) { v.AltDurat = "abc"; }, QString(),
         [](const TEOGData &r) { return r.SaccadeTime == 1.0f; }},
        {"view angle 0", [](auto &v) { v.Vangle = "0"; }, box("View angle [deg]", "1-180", "30"),
         [](const TEOGData &r) { return r.Viewangle == 30.0f; }},
        {"view angle no number", [](auto &v) { v.Vangle = "wide"; }, box("View angle [deg]", "1-180", "30"),
         [](const TEOGData &r) { return r.Viewangle == 30.0f; }},
        {"view angle 180", [](auto &v) { v.Vangle = "180"; }, QString(),
         [](const TEOGData &r) { return r.Viewangle == 180.0f; }},
        // 3 s a jump: (60 - 50) s hold 3 ticks, (60 - 45) s the 5 of a block.
        {"break without a block",
         [](auto &v) {
             // The break is checked against the saccade time entered in the same read. With the
             // record's 1.5 s the limit is 50 and this break would pass; with 3 s a block of 5
             // ticks takes 15 s and leaves 45. The saccade time is kept although the break is
             // refused.
             v.AltDurat = "3";
             v.SOPause = "50";
         },
         box("Break duration  [s]", "0-45", "20"),
         [](const TEOGData &r) { return r.SOPause == 20 && r.SaccadeTime == 3.0f; }},
        {"largest break with a block",
         [](auto &v) {
             v.AltDurat = "3";
             v.SOPause = "45";
         },
         QString(), [](const TEOGData &r) { return r.SOPause == 45; }},
    };
    for (const auto &c : cases) {
        // A fresh record for each case, since a read stores its values and would otherwise shift
        // the fallbacks of the next case.
        TEOGData record;
        SetProgram(record);
        TExamControlValues values = Shown();
        c.Enter(values);
        const TRead read = Read(record, values);
        // Ok follows the boxes and not the input: text that is silently replaced still counts as a
        // good read.
        EXPECT_EQ(read.Result.Ok, c.Box.isEmpty()) << c.Name;
        // Comparing the whole list also catches a second box that follows from the first fallback.
        EXPECT_EQ(read.Boxes, c.Box.isEmpty() ? QStringList() : QStringList{c.Box}) << c.Name;
        EXPECT_TRUE(c.Stored(record)) << c.Name;
    }
}

// The cycle time of 100 lies between two refused entries and still has to reach the record, so a
// refusal must not end the read early.
TEST(EOGExamControls, EveryBadFieldIsNamedAndTheOthersAreStillRead)
{
    TEOGData record;
    SetProgram(record);
    TExamControlValues values = Shown();
    values.FOCycles = QStringLiteral("99");
    values.FOTime = QStringLiteral("100");
    values.Vangle = QStringLiteral("0");
    const TRead read = Read(record, values);
    EXPECT_FALSE(read.Result.Ok);
    EXPECT_EQ(read.Boxes.size(), 2);
    EXPECT_EQ(record.CycleTime, 100);
    EXPECT_TRUE(read.Result.ControlsChanged);
    // The view flag is expected although the one view entry that was altered is the refused angle.
    EXPECT_TRUE(read.Result.ViewChanged);
}

// The examination type is checked before anything is stored. The 99 cycles would raise a box of
// their own if they were read, and FOEnabled keeps its old value although the control says off.
TEST(EOGExamControls, WithoutAnExaminationTypeNothingIsRead)
{
    TEOGData record;
    SetProgram(record);
    TExamControlValues values = Shown();
    values.SOEnabled = values.FOEnabled = false;
    values.FOCycles = QStringLiteral("99");
    const TRead read = Read(record, values);
    EXPECT_FALSE(read.Result.Ok);
    EXPECT_EQ(read.Boxes, QStringList{QStringLiteral("No exam. type (FO, SO) selected, unable to continue")});
    EXPECT_EQ(record.Cycles, 12);
    EXPECT_TRUE(record.FOEnabled);
}

// Alters one entry at a time and checks both flags, so a field that raises the wrong flag, or
// both, is found. Of the entries tried, the view angle and the volt per degree switch belong to
// the view.
TEST(EOGExamControls, WhatChangesWhichFlag)
{
    const struct
    {
        const char *Name;
        std::function<void(TExamControlValues &)> Enter;
        bool Controls, View;
    } cases[] = {
        {"break", [](auto &v) { v.SOPause = "30"; }, true, false},
        {"FO off", [](auto &v) { v.FOEnabled = false; }, true, false},
        {"saccade", [](auto &v) { v.AltDurat = "2"; }, true, false},
        {"volt per degree", [](auto &v) { v.VPerDeg = false; }, false, true},
        {"view angle", [](auto &v) { v.Vangle = "45"; }, false, true},
    };
    for (const auto &c : cases) {
        TEOGData record;
        SetProgram(record);
        TExamControlValues values = Shown();
        c.Enter(values);
        const TRead read = Read(record, values);
        EXPECT_TRUE(read.Result.Ok) << c.Name;
        EXPECT_EQ(read.Result.ControlsChanged, c.Controls) << c.Name;
        EXPECT_EQ(read.Result.ViewChanged, c.View) << c.Name;
    }
}

// A pause that is not in the list, such as 12 or -5, selects index 3, which is the entry for 20.
// The ends of the list, 0 and 50, map to 0 and 9.
TEST(EOGExamControls, TheBreakEntryShown)
{
    EXPECT_EQ(SOPauseEntries().size(), 10);
    const std::pair<int, int> cases[] = {{12, 3}, {20, 3}, {0, 0}, {50, 9}, {-5, 3}, {45, 8}};
    for (const auto &[pause, index] : cases)
        EXPECT_EQ(SOPauseEntryIndex(pause), index) << pause;
}

TEST(EOGExamControls, TheBreakInformation)
{
    const struct
    {
        int Intro;
        const char *Saccade, *Break, *Text;
    } cases[] = {
        {6, "1.5", "20", "(9sec Intro-Ticks)"},
        {6, "1.5", "0", ""},
        {6, "abc", "10", "(6sec Intro-Ticks)"},
        {6, "2.5", "15", "(15sec Intro-Ticks)"},
        // 12.5 s round to the even 12.
        {5, "2.5", "12", "(12sec Intro-Ticks)"},
        {5, "2.5", "11", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BreakInfoText(c.Intro, QLatin1String(c.Saccade), QLatin1String(c.Break)), QLatin1String(c.Text))
            << c.Saccade << " " << c.Break;
}

// Slot and name are parsed separately: "9: Nine" has no valid slot, so 0, but still yields its
// name. The name is cut to 20 characters, "Empty" stands for no name, and text without a number
// gives neither.
TEST(EOGExamControls, UserProgramSlots)
{
    EXPECT_EQ(UserProgramName(3), QStringLiteral("User_3"));
    const struct
    {
        const char *Entry;
        int Slot;
        const char *ProgId;
    } cases[] = {
        {"3: Kids", 3, "Kids"}, {"4: Empty", 4, ""}, {"8: A name of twenty-five chars", 8, "A name of twenty-fiv"},
        {"9: Nine", 0, "Nine"}, {"", 0, ""},         {"Kids", 0, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SlotOfEntry(QLatin1String(c.Entry)), c.Slot) << c.Entry;
        EXPECT_EQ(ProgIdOfEntry(QLatin1String(c.Entry)), QLatin1String(c.ProgId)) << c.Entry;
    }
}

// Whole numbers come out without a decimal point, as 1 and 30, which is the form Shown uses for
// the view angle.
TEST(EOGExamControls, TwoSignificantDigits)
{
    EXPECT_EQ(TwoDigitText(1.5f), QStringLiteral("1.5"));
    EXPECT_EQ(TwoDigitText(30.0f), QStringLiteral("30"));
    EXPECT_EQ(TwoDigitText(1.0f), QStringLiteral("1"));
}

} // namespace
