/*
 * Compares the lines of the CSV export with lines worked out by hand. A table of cases changes a
 * small examination in one respect each, such as an empty slot, a hidden curve or a name with a
 * separator, then looks for exact lines and for line starts that must not occur. The cases share
 * one record, so the loop empties it and resets the print mode before each of them. A second test
 * looks at what an extended export leaves changed in the record itself.
 */
#include "export_fixture.h"

#include <functional>

namespace {

// Samples lie 10 ms apart. The minimum up to 20 ms is -2e-6 at 10 ms and the maximum from 10 ms is
// 5e-6 at 20 ms, so the amplitude is 7e-6, as in the line "1,10.00,20.00,7.00E-006,".
const std::vector<float> kCurve1{1e-6f, -2e-6f, 5e-6f, 3e-6f, 0};
// Here the order is turned round: the minimum -3e-6 lies at 20 ms and the maximum 4e-6 at 10 ms.
const std::vector<float> kCurve2{-1e-6f, 4e-6f, -3e-6f, 2e-6f, 1e-6f};
// kCurve1 as the export writes it, with three decimals and a four-digit exponent; keep the two in
// step.
const QString kSamples1 = QStringLiteral("1.000E-0006,-2.000E-0006,5.000E-0006,3.000E-0006,0.000E+0000");

// Each copy brings its own comma, so the result ends with a separator, as the long sample lines
// do.
QString Repeated(const QString &Field, int Count)
{
    QString out;
    for (int i = 0; i < Count; ++i)
        out += Field;
    return out;
}

class ExportCasesTest : public ExportFixture
{
protected:
    // Slots of channel C: one per entry, each the curve times (p + 1); an entry false is empty
    // (a zero as its second sample).
    static void FillSlots(TTestSet &Step, int C, const std::vector<bool> &Filled)
    {
        Step.SetSlotCount(int(Filled.size()));
        TStepChannel &data = *Step.Channel(C);
        // Buffers are as long as the step's sample count and start at zero. The loop below fills
        // the length of kCurve1, so the step needs at least five samples.
        data.SlotBuffers.assign(Filled.size(), std::vector<float>(size_t(Step.SampleCount())));
        data.SlotCounts.assign(Filled.size(), 0);
        for (size_t p = 0; p < Filled.size(); ++p) {
            for (size_t i = 0; i < kCurve1.size(); ++i)
                data.SlotBuffers[p][i] = kCurve1[i] * float(p + 1);
            // The curve ends in 0, which would stay 0 in each multiple; a fixed value gives every
            // slot a last sample that is not zero.
            data.SlotBuffers[p][4] = 1e-6f;
            if (!Filled[p]) data.SlotBuffers[p][1] = 0;
            // Counts start at 10 so that they cannot be mistaken for slot numbers: slot 3 has p =
            // 2 and count 12, seen in "S1C1R3,1,1,3,12".
            data.SlotCounts[p] = int(p) + 10;
        }
    }
};

TEST_F(ExportCasesTest, LinesFollowTheRulesWorkedOutByHand)
{
    struct Case
    {
        const char *name;
        std::function<void()> setUp;
        bool extended;
        TCsvExtendedOpts options;
        // Whole lines that must occur exactly as written, in any order.
        QStringList present;
        // No line may begin with one of these.
        QStringList absentPrefixes;
        // Compared only when 0 or more; -1 leaves the number of lines open.
        int exactLineCount = -1;
    };
    // The marker line of a hidden curve keeps all its columns, so the fields of other lines still
    // match up; its last field is empty.
    const QString hiddenMarkers = QStringLiteral("1,1,1,a [V],0,a [s],0,b [V],0,b [s],0,Ampl [V],0,Ampl [s],");
    // The old layout puts at most 128 samples on a line. 300 samples make 128 + 128 + 44, with
    // lines starting at samples 1, 129 and 257 and none at 385.
    const QString zeros128 = Repeated(QStringLiteral("0.000E+0000,"), 128);
    const QString zeros44 = Repeated(QStringLiteral("0.000E+0000,"), 44);
    const std::vector<Case> cases = {
        {"channels 1 and 3",
         [this] {
             // Channel 3 has no name set by the fixture and appears as C3, while the unused
             // channel 2 gets no line.
             AddExamStep(QStringLiteral("G"), {1, 3}, {kCurve1, kCurve2});
         },
         true,
         0,
         {QStringLiteral("S1C1,1,1,OD,0.5,0.3,300,0"), QStringLiteral("S1C3,1,3,C3,0.5,0.3,300,0"),
          QStringLiteral("G1,G,1,2,S1C1,S1C3")},
         {QStringLiteral("S1C2")}},
        {"REPT with the second of four slots empty",
         [this] {
             TTestSet &step = AddExamStep(QStringLiteral("G"), {1}, {kCurve1});
             step.AvgMode = 3;
             // Slot 2 is left out, but the later slots keep their numbers. Slot 3 is three times
             // the curve, so its second sample is -6e-6.
             FillSlots(step, 1, {true, false, true, true});
         },
         true,
         ceoResults,
         {QStringLiteral("S1C1R1,1,1,1,10,1.000E-0006,-2.000E-0006,5.000E-0006,3.000E-0006,1.000E-0006"),
          QStringLiteral("S1C1R3,1,1,3,12,3.000E-0006,-6.000E-0006,1.500E-0005,9.000E-0006,1.000E-0006"),
          QStringLiteral("S1C1R4,1,1,4,13,4.000E-0006,-8.000E-0006,2.000E-0005,1.200E-0005,1.000E-0006")},
         {QStringLiteral("S1C1R2")}},
        {"traces of an OFFL step",
         [this] {
             TTestSet &step = AddExamStep(QStringLiteral("G"), {1}, {kCurve1});
             step.AvgMode = 2;
             // Only the second slot has data; its trace is T2 and holds twice the curve.
             FillSlots(step, 1, {false, true});
         },
         true,
         ceoTraces,
         {QStringLiteral("# Contents: Patient Steps Amplifier Groups Traces"),
          QStringLiteral("# Traces: TraceID, Step, Channel, Sweep, Values [V]"),
          QStringLiteral("S1C1T2,1,1,2,2.000E-0006,-4.000E-0006,1.000E-0005,6.000E-0006,1.000E-0006")},
         {QStringLiteral("S1C1T1"), QStringLiteral("# NoTracesAvailable"), QStringLiteral("# Results")}},
        {"traces without an OFFL step",
         [this] { AddExamStep(QStringLiteral("G"), {1}, {kCurve1}); },
         true,
         ceoTraces,
         {QStringLiteral("# NoTracesAvailable")},
         {QStringLiteral("# Traces")}},
        {"traces of a database record without its slots",
         [this] {
             TTestSet &step = AddExamStep(QStringLiteral("G"), {1}, {kCurve1});
             step.AvgMode = 2;
             FillSlots(step, 1, {true});
             Record().Stored = true;
             // The slots are filled in memory, yet a stored record with this flag off has to be
             // exported as having no traces.
             Record().SlotsLoaded = false;
         },
         true,
         ceoTraces,
         {QStringLiteral("# NoTracesAvailable")},
         {QStringLiteral("S1C1T")}},
        {"a hidden curve",
         [this] {
             AddExamStep(QStringLiteral("G"), {1}, {kCurve1});
             Record().GetGroup(1)->Hide[0] = true;
         },
         true,
         ceoMarkers,
         {hiddenMarkers},
         {}},
        {"300 samples in the old layout",
         [this] {
             // 300 samples over 0.299 s lie 1 ms apart. The empty curves are filled up with zeros,
             // which the expected lines rely on.
             AddExamStep(QStringLiteral("G"), {1, 2}, {{}, {}}, 300, 0.299f);
         },
         false,
         0,
         {QStringLiteral("1,OD Flash,1,") + zeros128, QStringLiteral("2,OS Flash,1,") + zeros128,
          QStringLiteral("1,OD Flash,129,") + zeros128, QStringLiteral("2,OS Flash,129,") + zeros128,
          QStringLiteral("1,OD Flash,257,") + zeros44, QStringLiteral("2,OS Flash,257,") + zeros44},
         {QStringLiteral("3,"), QStringLiteral("1,OD Flash,385")}},
        {"a curve without averages",
         [this] {
             TTestSet &step = AddExamStep(QStringLiteral("G"), {1, 2}, {kCurve1, kCurve2});
             // Without sweeps the marker times stay in the line, but the amplitude field is left
             // empty.
             step.Channel(2)->SweepCount = 0;
         },
         false,
         0,
         {QStringLiteral("1,10.00,20.00,7.00E-006,"), QStringLiteral("2,20.00,10.00,,")},
         {}},
        {"print mode 1",
         [this] {
             AddExamStep(QStringLiteral("G"), {1}, {kCurve1});
             Mode = pmAcuity;
         },
         false,
         0,
         {QStringLiteral("Class,DAVIdidi,")},
         {QStringLiteral("Chan,")},
         5},
        {"names holding the separator or a semicolon",
         [this] {
             TTestSet &step = AddExamStep(QStringLiteral("G,1"), {1}, {kCurve1});
             // A semicolon is quoted as well as the comma, though the comma is the separator here.
             step.ShortName = QStringLiteral("Fl;ash");
             step.SetChannelName(1, QStringLiteral("O,D"));
         },
         true,
         0,
         {QStringLiteral("S1,\"Fl;ash dark\",240,External,2,100,5,0,1,1,AEP/A Noise :0 Signal:0  Left 2Hz"),
          QStringLiteral("S1C1,1,1,\"O,D\",0.5,0.3,300,0"), QStringLiteral("G1,\"G,1\",1,1,S1C1")},
         {}},
        {"names in the plain CSV",
         [this] {
             TTestSet &step = AddExamStep(QStringLiteral("G;1"), {1}, {kCurve1});
             step.ShortName = QStringLiteral("Fl;ash");
             // Channel name and step name share one field in the plain form, so one pair of quotes
             // encloses both.
             step.SetChannelName(1, QStringLiteral("O,D"));
         },
         false,
         0,
         {QStringLiteral("1,\"O,D Fl;ash\",0.5,0.3,300,240,External,2,"), QStringLiteral("Plots of Group,1,\"G;1\""),
          QStringLiteral("1,\"O,D Fl;ash\",1,") + kSamples1 + QLatin1Char(',')},
         {}},
        {"the default range and a 0.5 s sweep of 512 samples",
         [this] {
             // 512 samples have 511 intervals, so 511 / 0.5 s = 1022 per second, written as
             // 1.02E3. The next case shows the interval itself, 0.5 / 511 = 9.78474E-4 s.
             TTestSet &step = AddExamStep(QStringLiteral("G"), {1}, {kCurve1}, 512, 0.5f);
             step.AmplChannel[0].Range = 1e-5f;
         },
         true,
         0,
         {QStringLiteral("S1,Flash dark,240,External,2,1.02E3,512,0,1,1,AEP/A Noise :0 Signal:0  Left 2Hz"),
          QStringLiteral("S1C1,1,1,OD,1E-5,0.3,300,0")},
         {}},
        {"the interval of a 0.5 s sweep of 512 samples",
         [this] { AddExamStep(QStringLiteral("G"), {1}, {kCurve1}, 512, 0.5f); },
         false,
         0,
         {QStringLiteral("Length,512,Dist[s],9.78474E-4,Channels,1")},
         {}},
        {"filtered curves",
         [this] {
             TTestSet &step = AddExamStep(QStringLiteral("G"), {1}, {kCurve1});
             // Only the displayed curve changes; the raw average is still kCurve1, so an export of
             // the wrong one shows up as kSamples1.
             step.Channel(1)->Curve = {2e-6f, 1e-6f, 0, -1e-6f, -2e-6f};
         },
         true,
         ceoResults | ceoFiltered,
         {QStringLiteral("S1C1R1,1,1,1,4,2.000E-0006,1.000E-0006,0.000E+0000,-1.000E-0006,-2.000E-0006")},
         {QStringLiteral("S1C1R1,1,1,1,4,") + kSamples1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Record().ClearGroups();
        Record().ClearSteps();
        // Cases set Stored and Mode themselves, and neither may carry over into the next one.
        Record().Stored = false;
        Mode = pmNormal;
        c.setUp();
        const QStringList lines = ExportLines(c.extended, c.options);
        for (const QString &line : c.present)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\nin\n"
                                              << lines.join(QLatin1Char('\n')).toStdString();
        for (const QString &prefix : c.absentPrefixes)
            for (const QString &line : lines)
                EXPECT_FALSE(line.startsWith(prefix)) << line.toStdString();
        if (c.exactLineCount >= 0) {
            EXPECT_EQ(lines.size(), c.exactLineCount) << lines.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(ExportCasesTest, TheExtendedExportPlacesMarkersAnewAndLeavesTheLastGroupCurrent)
{
    // This reference is used again after the second step is added, so adding a step must not move
    // the earlier ones.
    TTestSet &first = AddExamStep(QStringLiteral("One"), {1}, {kCurve1});
    AddExamStep(QStringLiteral("Two"), {1}, {kCurve2});
    // A marker in the wrong place on purpose, to show that the export sets it again.
    first.Markers[0][0] = 5;
    Record().SetCurrentGroup(1);
    const QStringList lines = ExportLines(true, ceoMarkers);
    // Markers count samples from 1: sample 2 is the one at 10 ms, with -2e-6.
    EXPECT_EQ(first.Markers[0][0], 2) << "the minimum up to 20 ms lies at sample 2";
    // The export goes through the groups by making each one current, and group 1 was current
    // before it.
    EXPECT_EQ(Record().CurrentGroup, 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("G2,Two,1,1,S2C1")));
}

} // namespace
