/*
 * Pins down how the mode generator builds its table of stimulation modes and derives the working
 * values of the selected one. The tests share one path: the ini file, operating-mode word and
 * stimulator flags decide which definitions enter the table, SetMode then computes the current
 * mode for a segment count and frame rate, and the result is compared with values worked out by
 * hand. Table indices start at 1, and the current mode is state inside the generator, so the table
 * must be built before a mode is set and each Set replaces the result of the one before. Further
 * tests cover refused definitions, reseeding, look-ups and sample counts.
 */
#include "mfcommon/core/tests/modes_fixture.h"

#include <gtest/gtest.h>

#include <climits>

#include <vector>

namespace {
class ModeTable : public ModesFixture
{
protected:
    // Stimulator flags of -1 bypass the filter on operating modes and flags, so all 15 built-in
    // modes are present whatever the mode word says.
    void BuildAll(double rate = 75) { Gen().BuildModeList(Ini(), rate, -1); }
    void Set(const QString &name, int segments, double rate)
    {
        // A name that is not found does not give an error index: LookUpsByNameAndCode expects the
        // index of the selected mode instead. Without the name check below, a misspelt mode would
        // silently test whichever mode was current. The assertion leaves only this helper, so the
        // calling test still runs on after a failure.
        const int index = Gen().IndexOfModeName(name);
        ASSERT_EQ(Gen().GetModeName(index), name);
        Gen().SetMode(index, segments, rate);
    }
    QStringList Names()
    {
        QStringList names;
        for (int i = 1; i <= Gen().ModeCount(); ++i)
            names << Gen().GetModeName(i);
        return names;
    }
};

// A definition that passes every check unless the caller spoils one value. By position the fields
// are name, code, order, frames per step (5), feedback mask, an unused 0 here, repeat count,
// another 0 and extra frames. The code must be free in the table, because duplicates are refused.
TMfModeDef UserDef(const QString &name, uint16_t code, uint8_t order = 9, uint8_t repCount = 1)
{
    return {name, code, order, 5, 0x1, 0, repCount, 0, 0};
}

// One spot check in the shift table: the zero-based segment index and its expected shift.
struct TShift
{
    int Index;
    int Value;
};

// One selection and everything SetMode must derive from it. Each row keeps RunSteps = SeqLen +
// LeadIn + Tail + 2 * HalfSec + 1; for FOK with 61 segments at 75 Hz that is 511 + 22 + 6 + 14 + 1
// = 554. A changed row has to satisfy this as well.
struct TSetCase
{
    const char *Name;
    int Segments;
    double Rate;
    int MGrad;
    // 2^MGrad - 1 for the sequence-coded modes, so order 9 gives 511. The LED rows have 1050
    // instead, independent of their order 8.
    int SeqLen;
    int StimBlockLen;
    int KernelSteps;
    // Mostly SeqLen / Segments rounded down: 511 / 61 gives 8. The SOK-MC rows up to 103 segments
    // have smaller values, such as 46 where 1023 / 19 would give 53.
    int SegDelta;
    // In the SOK rows S1 holds bit 0 plus two neighbouring bits starting at 16 + SokFrameIdx, and
    // S0 only the lower of those two. Index 5 gives 1 | 3 << 21 = 0x600001 and 1 << 21 = 0x200000.
    // All other rows have 1 and 0.
    uint32_t StimS1;
    uint32_t StimS0;
    int SokShift;
    int SokFrameIdx;
    int KernTabIdx;
    int SamplesPerStep; // at 8 samples per frame, 67 for cycle-coded modes
    // Whole steps, so exact halves matter: half a second is 7.5 steps of 5/75 s and is expected as
    // 7, while 12.5 steps of 3/75 s are expected as 13. The single-precision step duration tips
    // these cases, so recomputing a row in double can be off by one.
    int LeadIn, Tail, HalfSec, Run;
    // Spot checks rather than the full list, chosen where the shift leaves the plain multiple of
    // SegDelta: FOK with 61 segments has 120 = 15 * 8 at index 15 but 127, not 128, at index 16. A
    // negative LED value marks an inverted segment.
    std::vector<TShift> Shifts;
};

// Worked by hand from the mode rules; the step counts from the single-precision step duration.
// name, segments, rate, order, L, frames, kernel steps, delta, S1, S0, SOK shift, SOK frame,
// kernel table, samples per step, lead-in, tail, half-second, run steps, shifts.
// clang-format off
const std::vector<TSetCase> kSetCases{
    {"FOK", 61, 75, 9, 511, 5, 3, 8, 1, 0, 0, 0, 0, 40, 22, 6, 7, 554,
     {{0, 0}, {15, 120}, {16, 127}, {32, 254}, {48, 380}, {60, 476}}},
    {"FOK", 241, 75, 10, 1023, 5, 3, 4, 1, 0, 0, 0, 0, 40, 22, 6, 7, 1066, {{19, 75}, {240, 948}}},
    {"FOK", 19, 25, 9, 511, 2, 3, 26, 1, 0, 0, 0, 0, 16, 19, 5, 6, 548, {{4, 104}, {5, 131}, {10, 262}, {18, 471}}},
    {"FOK-LT", 103, 60, 10, 1023, 5, 4, 9, 1, 0, 0, 0, 0, 40, 18, 5, 6, 1059, {{1, 9}, {102, 918}}},
    {"PATTERN", 37, 40, 9, 511, 4, 2, 13, 1, 0, 0, 0, 0, 32, 15, 4, 5, 541, {{9, 117}, {10, 131}, {36, 471}}},
    {"SOK", 61, 75, 9, 511, 10, 1, 8, 0x600001, 0x200000, 3, 5, 0, 80, 11, 3, 4, 534, {{60, 476}}},
    {"SOK", 61, 80, 9, 511, 12, 1, 8, 0xC00001, 0x400000, 4, 6, 0, 96, 10, 3, 3, 531, {{16, 127}}},
    {"SOK", 241, 75, 10, 1023, 8, 1, 4, 0xC00001, 0x400000, 4, 6, 0, 64, 14, 4, 5, 1052, {{240, 948}}},
    {"SOK-MC", 19, 75, 10, 1023, 3, 3, 46, 1, 0, 0, 0, 2, 24, 38, 10, 13, 1098, {{18, 828}}},
    {"SOK-MC", 61, 75, 10, 1023, 3, 3, 9, 1, 0, 0, 0, 2, 24, 38, 10, 13, 1098, {{60, 540}}},
    {"SOK-MC", 103, 75, 11, 2047, 3, 3, 8, 1, 0, 0, 0, 4, 24, 38, 10, 13, 2122, {{102, 816}}},
    {"SOK-MC", 241, 75, 12, 4095, 3, 3, 16, 1, 0, 0, 0, 6, 24, 38, 10, 13, 4170, {{240, 3840}}},
    {"FLICKER-30Hz", 19, 75, 8, 255, 3, 1, 13, 1, 0, 0, 0, 0, 96, 9, 3, 3, 274, {{18, 234}}},
    {"FLICKER-30Hz", 241, 60, 9, 511, 2, 1, 2, 1, 0, 0, 0, 0, 64, 11, 3, 4, 534, {{240, 480}}},
    {"PATTERN-10Hz", 241, 75, 9, 511, 6, 1, 2, 1, 0, 0, 0, 0, 144, 6, 2, 2, 524, {{1, 2}}},
    {"PATTERN-4Hz", 19, 75, 7, 127, 14, 1, 6, 1, 0, 0, 0, 0, 336, 3, 1, 1, 134, {{18, 108}}},
    {"PATTERN-LT4", 103, 75, 12, 4095, 2, 13, 39, 1, 0, 0, 0, 0, 16, 56, 15, 19, 4205, {{102, 3978}}},
    {"LED-Flicker", 19, 75, 8, 1050, 1, 1, 55, 1, 0, 0, 0, 0, 67, 112, 30, 37, 1267,
     {{0, 1041}, {3, 1044}, {4, -1045}, {9, -1050}, {14, -1055}, {18, 1059}}},
    {"LED-Pattern", 7, 75, 8, 1050, 1, 1, 150, 1, 0, 0, 0, 0, 67, 112, 30, 37, 1267,
     {{0, 1052}, {1, 1047}, {2, 1049}, {3, 1050}, {4, -1051}, {5, 1053}, {6, 1048}}},
};
// clang-format on
} // namespace

// Runs through all rows on one generator, so it also shows that nothing from the previous mode
// leaks into the next.
TEST_F(ModeTable, SetModeDerivesTheValuesOfEveryCodeRule)
{
    BuildAll();
    for (const TSetCase &c : kSetCases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Segments) + " segments at " + std::to_string(c.Rate));
        Set(QString::fromLatin1(c.Name), c.Segments, c.Rate);
        const TMfMode &m = Gen().CurrentMode();
        EXPECT_EQ(m.MGrad, c.MGrad);
        EXPECT_EQ(m.SeqLen, c.SeqLen);
        EXPECT_EQ(m.StimBlockLen, c.StimBlockLen);
        EXPECT_EQ(m.KernelSteps, c.KernelSteps);
        EXPECT_EQ(m.SegDelta, c.SegDelta);
        EXPECT_EQ(m.StimS1, c.StimS1);
        EXPECT_EQ(m.StimS0, c.StimS0);
        EXPECT_EQ(m.SokShift, c.SokShift);
        EXPECT_EQ(m.SokFrameIdx, c.SokFrameIdx);
        EXPECT_EQ(m.KernTabIdx, c.KernTabIdx);
        EXPECT_EQ(m.SamplesPerStep, c.SamplesPerStep);
        EXPECT_EQ(m.LeadInSteps, c.LeadIn);
        EXPECT_EQ(m.TailSteps, c.Tail);
        EXPECT_EQ(m.HalfSecSteps, c.HalfSec);
        EXPECT_EQ(m.RunSteps, c.Run);
        EXPECT_EQ(m.SegCount, c.Segments);
        EXPECT_EQ(m.FrameRate, int(c.Rate));
        // Must be fatal: the spot checks below index into this vector.
        ASSERT_EQ(m.Shifts.size(), size_t(c.Segments));
        for (const TShift &shift : c.Shifts)
            EXPECT_EQ(m.Shifts[size_t(shift.Index)], shift.Value) << "segment index " << shift.Index;
        ASSERT_TRUE(m.Seq);
        // The mode shares the generator's sequence object for its order instead of holding its
        // own. The LED modes have one too, although their SeqLen does not come from it.
        EXPECT_EQ(m.Seq, Gen().Sequence(c.MGrad));
    }
}

// SOK has a single entry, equal to its SokShift of 3, while SOK-MC takes a complete table, checked
// here at its first and last row.
TEST_F(ModeTable, SecondOrderModesCarryTheirKernelRows)
{
    BuildAll();
    Set(QStringLiteral("SOK"), 61, 75);
    TKernelRows sokRows{};
    sokRows[1][0] = 3;
    EXPECT_EQ(Gen().CurrentMode().KernRows, sokRows);

    Set(QStringLiteral("SOK-MC"), 19, 75);
    const std::array<int32_t, 5> root{0, 947, 871, 1016, 719};
    const std::array<int32_t, 5> last{1016, 1003, 0, 0, 0};
    EXPECT_EQ(Gen().CurrentMode().KernRows[0], root);
    EXPECT_EQ(Gen().CurrentMode().KernRows[7], last);

    // Selecting another mode clears the rows of the one before.
    Set(QStringLiteral("FOK"), 19, 75);
    EXPECT_EQ(Gen().CurrentMode().KernRows, TKernelRows{});
}

// The definition asks for order 9 and 5 frames, but code 0x1401 makes the kernel record override
// both with 11 and 2. Steps of 2/75 s give the same margins as PATTERN-LT4, so the run is 2047 +
// 56 + 15 + 38 + 1 = 2157.
TEST_F(ModeTable, TheTableModeTakesOrderAndFramesFromItsKernelRecord)
{
    BuildAll();
    ASSERT_TRUE(Gen().AddModeDefinition(Ini(), UserDef(QStringLiteral("TABLE"), 0x1401), true));
    Set(QStringLiteral("TABLE"), 19, 75);
    const TMfMode &m = Gen().CurrentMode();
    EXPECT_EQ(m.KernTabIdx, 1);
    EXPECT_EQ(m.MGrad, 11);
    EXPECT_EQ(m.StimBlockLen, 2);
    EXPECT_EQ(m.SeqLen, 2047);
    EXPECT_EQ(m.KernelSteps, 2);
    EXPECT_EQ(m.SegDelta, 107);
    EXPECT_EQ(m.KernRows[1][0], 1188);
    EXPECT_EQ(m.RunSteps, 2157);
}

TEST_F(ModeTable, ZyklInvertOffKeepsEveryCycleShiftPositive)
{
    BuildAll();
    // Written after the table is built and before the mode is set, so the key has to be read by
    // SetMode and not only when the list is built.
    Ini().WriteBool(QStringLiteral("Controls"), QStringLiteral("ZyklInvert"), false);
    Set(QStringLiteral("LED-Flicker"), 19, 75);
    std::vector<int16_t> expected;
    // 19 segments take consecutive shifts from 1041 to 1059. With inversion on, the same
    // magnitudes appear, some of them negative, as at index 4 with -1045.
    for (int shift = 1041; shift <= 1059; ++shift)
        expected.push_back(int16_t(shift));
    EXPECT_EQ(Gen().CurrentMode().Shifts, expected);
}

TEST_F(ModeTable, TimingOfTheStepDuration)
{
    BuildAll();
    Set(QStringLiteral("FOK"), 61, 75);
    EXPECT_FLOAT_EQ(Gen().CurrentMode().FramePeriod, 1.0f / 75);
    EXPECT_FLOAT_EQ(Gen().CurrentMode().StepDuration, 5.0f / 75);
}

TEST_F(ModeTable, AnIndexOutsideTheTableKeepsTheCurrentMode)
{
    BuildAll();
    Set(QStringLiteral("SOK"), 61, 75);
    const int current = Gen().CurrentIndex();
    // The bad index is ignored but the segment count is not: the mode stays SOK while SegCount
    // goes from 61 to 19.
    for (int index : {0, -1, Gen().ModeCount() + 1}) {
        Gen().SetMode(index, 19, 75);
        EXPECT_EQ(Gen().CurrentIndex(), current);
        EXPECT_EQ(Gen().CurrentMode().SegCount, 19);
    }
}

// A recorded mode must survive later changes in the generator. Shifts are held by value and the
// sequence by shared pointer, so reseeding has to install a new sequence object; rewriting the old
// one in place would alter the recording.
TEST_F(ModeTable, ACopyKeepsItsShiftsAndSequence)
{
    BuildAll();
    Set(QStringLiteral("PATTERN-LT4"), 103, 75);
    TMfMode recorded;
    Gen().GetCurrentMode(recorded);
    const std::vector<int16_t> shifts = recorded.Shifts;
    const auto sequence = recorded.Seq;
    TMSequence original;
    TModeGen::GenerateMSequence(original, 4096, 0x655);

    EXPECT_TRUE(Gen().ReseedSequence(1));
    Gen().SetMode(Gen().CurrentIndex(), 241, 75);

    EXPECT_EQ(recorded.Shifts, shifts);
    EXPECT_EQ(recorded.Seq, sequence);
    // Pointer equality alone would still hold after an overwrite in place, so the contents are
    // compared with a freshly generated sequence.
    EXPECT_EQ(recorded.Seq->Bits, original.Bits);
    EXPECT_NE(Gen().CurrentMode().Seq->Bits, original.Bits);
    EXPECT_EQ(Gen().CurrentMode().Shifts.size(), 241u);
}

TEST_F(ModeTable, ReseedRegeneratesOnlyForPatternLT4)
{
    BuildAll();
    // SOK-MC with 241 segments is of order 12 like PATTERN-LT4 and is still refused, so the mode
    // decides and not the order.
    for (const char *name : {"FOK", "PATTERN-LT8", "SOK-MC", "LED-Flicker"}) {
        Set(QString::fromLatin1(name), 241, 75);
        const auto before = Gen().CurrentMode().Seq;
        EXPECT_FALSE(Gen().ReseedSequence(1)) << name;
        EXPECT_EQ(Gen().CurrentMode().Seq, before) << name;
    }
    Set(QStringLiteral("PATTERN-LT4"), 103, 75);
    const std::vector<uint32_t> masks{0x655, 0x99, 0x659, 0xE67, 0xD89, 0x7BF};
    // The six masks repeat: cycle 6 uses 0x655 again and cycle 13 uses 0x99, since 13 % 6 = 1.
    for (int cycle : {0, 1, 5, 6, 13}) {
        ASSERT_TRUE(Gen().ReseedSequence(cycle));
        TMSequence expected;
        TModeGen::GenerateMSequence(expected, 4096, masks[size_t(cycle % 6)]);
        EXPECT_EQ(Gen().CurrentMode().Seq->Bits, expected.Bits) << cycle;
        EXPECT_EQ(Gen().CurrentMode().Seq->Bytes, expected.Bytes) << cycle;
        // The generator's entry for order 12 is replaced together with the current mode's pointer,
        // so both stay the same object.
        EXPECT_EQ(Gen().Sequence(12), Gen().CurrentMode().Seq);
    }
}

namespace {
struct TListCase
{
    uint32_t OpModes;
    int StimFlags;
    QStringList Names;
};
} // namespace

// A mode needs its operating-mode bits, and the LED modes also need stimulator flag 0x80 or 0x200;
// 0x100 does not count, nor does 0x80 without the LED bits. Flags of -1 list everything even with
// the base word alone.
TEST_F(ModeTable, TheListFollowsTheOperatingModeWordAndStimulatorFlags)
{
    const QStringList all{"FOK",         "FOK-LT",      "SOK",          "SOK-MC",          "FLICKER-30Hz",
                          "PATTERN",     "PATTERN-LT",  "PATTERN-10Hz", "PATTERN-4Hz",     "PATTERN3",
                          "PATTERN-LT4", "PATTERN-LT8", "LED-Flicker",  "LED-NonLinarity", "LED-Pattern"};
    const QStringList first{"FOK", "FOK-LT", "PATTERN", "PATTERN-LT", "PATTERN-LT4", "PATTERN-LT8"};
    const QStringList withFlicker{"FOK",          "FOK-LT",      "FLICKER-30Hz", "PATTERN",     "PATTERN-LT",
                                  "PATTERN-10Hz", "PATTERN-4Hz", "PATTERN3",     "PATTERN-LT4", "PATTERN-LT8"};
    const uint32_t led = MfOp::Base | MfOp::Flicker | MfOp::LedFlicker | MfOp::StimLED;
    const std::vector<TListCase> cases{
        {MfOp::Base, 0, first},
        {MfOp::Base | MfOp::SOK | MfOp::Flicker, 0, all.mid(0, 12)},
        {led, 0x80, withFlicker + all.mid(12)},
        {led, 0x200, withFlicker + all.mid(12)},
        {led, 0x100, withFlicker},
        {MfOp::Base | MfOp::Flicker, 0x80, withFlicker},
        {MfOp::Base, -1, all},
    };
    for (const TListCase &c : cases) {
        SetMfOpModes(c.OpModes);
        Gen().BuildModeList(Ini(), 75, c.StimFlags);
        EXPECT_EQ(Names(), c.Names) << std::hex << c.OpModes << " flags " << c.StimFlags;
        // Building the list also selects the first mode with 19 segments.
        EXPECT_EQ(Gen().CurrentIndex(), 1);
        EXPECT_EQ(Gen().CurrentMode().SegCount, 19);
    }
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
}

TEST_F(ModeTable, NameAndEnableKeysRenameAndDropBuiltInModes)
{
    // Keys are formed from the built-in name, not the display name. Dropping FOK-LT moves SOK up
    // to index 2, and its new name is cut to 18 characters.
    SetIni("[Measure]\nName_FOK=Quick\nEnable_FOK-LT=0\nName_SOK=A name longer than eighteen\n");
    BuildAll();
    EXPECT_EQ(Gen().GetModeName(1), QStringLiteral("Quick"));
    EXPECT_EQ(Gen().Mode(1).DefName, QStringLiteral("FOK"));
    EXPECT_EQ(Gen().GetModeName(2), QStringLiteral("A name longer than"));
    EXPECT_EQ(Gen().Mode(2).DefName, QStringLiteral("SOK"));
    EXPECT_EQ(Gen().ModeCount(), 14);
    // Every key stands in the file afterwards, the cut name too.
    EXPECT_EQ(Ini().ReadString("Measure", "Enable_FOK-LT", ""), QStringLiteral("0"));
    EXPECT_EQ(Ini().ReadString("Measure", "Enable_LED-Pattern", ""), QStringLiteral("1"));
    EXPECT_EQ(Ini().ReadString("Measure", "Name_SOK", ""), QStringLiteral("A name longer than"));
    EXPECT_EQ(Ini().ReadString("Measure", "Name_PATTERN3", ""), QStringLiteral("PATTERN3"));

    // The last argument is the default for the Enable key. False keeps the mode out but still
    // writes the key, with the space in the name turned into an underscore.
    TMfModeDef spaced{QStringLiteral("My Mode"), 0x1111, 9, 5, 1, 0, 1, 0, 0};
    EXPECT_FALSE(Gen().AddModeDefinition(Ini(), spaced, false));
    EXPECT_EQ(Ini().ReadString("Measure", "Enable_My_Mode", ""), QStringLiteral("0"));
}

// The 15 built-in modes and five more fill the table to kMaxModes. A full table refuses without a
// message box, unlike a bad definition.
TEST_F(ModeTable, TheTwentyFirstDefinitionIsDroppedSilently)
{
    BuildAll();
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(
            Gen().AddModeDefinition(Ini(), UserDef(QStringLiteral("U%1").arg(k), uint16_t(0x109 + 16 * k)), true));
    ASSERT_EQ(Gen().ModeCount(), kMaxModes);
    EXPECT_FALSE(Gen().AddModeDefinition(Ini(), UserDef(QStringLiteral("U5"), 0x159), true));
    EXPECT_EQ(Gen().ModeCount(), kMaxModes);
    EXPECT_EQ(Gen().GetModeName(kMaxModes), QStringLiteral("U4"));
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
}

namespace {
struct TBadCase
{
    TMfModeDef Def;
    QString Message;
};
} // namespace

// Both names of a renamed mode are taken: with PATTERN shown as Other, either is a duplicate. The
// accepted ranges are 1 to 19 repeats, order 7 to 13 and 1 to 16 frames.
TEST_F(ModeTable, EachBadDefinitionIsRefusedWithItsMessage)
{
    SetIni("[Measure]\nName_PATTERN=Other\n");
    BuildAll();
    const std::vector<TBadCase> cases{
        {UserDef("FOK", 0x119), "ERROR: Duplicate Mode-Name ignored: FOK"},
        {UserDef("Other", 0x119), "ERROR: Duplicate Mode-Name ignored: Other"},
        {UserDef("PATTERN", 0x119), "ERROR: Duplicate Mode-Name ignored: PATTERN"},
        {UserDef("NEW", 0x1101), "ERROR: Duplicate Mode-Code ignored: NEW"},
        {UserDef("NEW", 0x119, 9, 0), "ERROR: Bad Repeat-Count for: NEW"},
        {UserDef("NEW", 0x119, 9, 20), "ERROR: Bad Repeat-Count for: NEW"},
        {UserDef("NEW", 0x119, 6), "ERROR: Bad MGrad for: NEW"},
        {UserDef("NEW", 0x119, 14), "ERROR: Bad MGrad for: NEW"},
        {{"NEW", 0x119, 9, 0, 0x1, 0, 1, 0, 0}, "ERROR: Bad Frame-Count for: NEW"},
        {{"NEW", 0x119, 9, 17, 0x1, 0, 1, 0, 0}, "ERROR: Bad Frame-Count for: NEW"},
        {{"NEW", 0x119, 9, 5, 0x1, 0, 1, 0, 256}, "ERROR: Bad Extra-Frames for: NEW"},
    };
    const int count = Gen().ModeCount();
    for (const TBadCase &c : cases) {
        // A fresh recorder for each case, so that exactly one message must belong to this
        // definition.
        TRecordingResponder boxes;
        EXPECT_FALSE(Gen().AddModeDefinition(Ini(), c.Def, true));
        EXPECT_EQ(boxes.Texts(), QStringList{c.Message});
        EXPECT_EQ(Gen().ModeCount(), count);
        // The slot after the last mode stays empty: a refused definition leaves no partial entry
        // behind.
        EXPECT_TRUE(Gen().Mode(count + 1).Name.isEmpty());
    }
    // The limits themselves are good.
    EXPECT_TRUE(Gen().AddModeDefinition(Ini(), UserDef("R19", 0x119, 13, 19), true));
    EXPECT_TRUE(Gen().AddModeDefinition(Ini(), UserDef("R1", 0x129, 7, 1), true));
}

// A table entry supplies its display name, and a name passed in wins only for user codes: 0x109
// becomes Given but 0x2001 stays Checker. Codes outside the table fall back to the passed name,
// then to a built-in definition, then to words for their bits: 0x2219 gives USR1, SOK and PATT.
TEST_F(ModeTable, ModeCodeToTextForTableDefinitionAndUnknownCodes)
{
    SetMfOpModes(MfOp::Base);
    SetIni("[Measure]\nName_PATTERN=Checker\n");
    Gen().BuildModeList(Ini(), 75, 0);
    ASSERT_TRUE(Gen().AddModeDefinition(Ini(), UserDef("MINE", 0x109), true));
    const std::vector<std::tuple<uint32_t, QString, QString>> cases{
        {0x1101, "", "mfERG "},
        {0x1102, "", "mfVEP FOK-LT"},
        {0x2001, "", "mfERG Checker"},
        {0x2001, "Given", "mfERG Checker"},
        {0x109, "", "mfERG MINE"},
        {0x109, "Given", "mfERG Given"},
        {0x1201, "", "mfERG SOK"}, // a definition, not in this table
        {0x4802, "", "mfVEP LED-Pattern"},
        {0x119, "", "mfERG  USR1"},
        {0x0209, "", "mfERG  USR0 SOK"},
        {0x2219, "", "mfERG  USR1 SOK PATT"},
        {0x4002, "", "mfVEP  FLICK"},
        {0x1001, "", "mfERG  FLASH"},
        {0x0802, "", "mfVEP  ZYKL"},
        {0x3001, "", "mfERG "},
        {0x0802, "Named", "mfVEP Named"},
        {0x0119, "Named", "mfERG Named"},
    };
    for (const auto &[code, name, text] : cases)
        EXPECT_EQ(Gen().ModeCodeToText(code, name), text) << std::hex << code;
}

TEST_F(ModeTable, LookUpsByNameAndCode)
{
    BuildAll();
    Set(QStringLiteral("SOK"), 19, 75);
    EXPECT_EQ(Gen().IndexOfModeName(QStringLiteral("PATTERN")), 6);
    // Names are case-sensitive, and the miss returns 3, the index of the selected SOK.
    EXPECT_EQ(Gen().IndexOfModeName(QStringLiteral("pattern")), 3);
    EXPECT_EQ(Gen().IndexOfModeCode(0x2001), 6);
    // Only the low 16 bits of the code are compared, so 0x12001 finds 0x2001.
    EXPECT_EQ(Gen().IndexOfModeCode(0x12001), 6);
    EXPECT_EQ(Gen().IndexOfModeCode(0x2003), -1);
    EXPECT_EQ(Gen().GetModeName(0), QString());
    EXPECT_EQ(Gen().GetModeName(16), QString());
}

// The two operation types split the 15 modes into 7 and 8 with no overlap.
TEST_F(ModeTable, ListModeNamesByOperationType)
{
    BuildAll();
    QStringList vep;
    Gen().ListModeNames(vep, QStringLiteral("mfVEP"));
    EXPECT_EQ(vep, (QStringList{"FOK-LT", "PATTERN-LT", "PATTERN-10Hz", "PATTERN3", "PATTERN-LT4", "PATTERN-LT8",
                                "LED-Pattern"}));
    QStringList erg;
    Gen().ListModeNames(erg, QStringLiteral("mfERG"));
    EXPECT_EQ(erg, (QStringList{"FOK", "SOK", "SOK-MC", "FLICKER-30Hz", "PATTERN", "PATTERN-4Hz", "LED-Flicker",
                                "LED-NonLinarity"}));
    // The word is changed without rebuilding the table, so this filter works at listing time.
    // Names are appended, which is why the existing entry stays in front.
    SetMfOpModes(MfOpModes() | MfOp::CmdERG);
    QStringList ergOnly{"kept"};
    Gen().ListModeNames(ergOnly, QString());
    EXPECT_EQ(ergOnly, (QStringList{"kept", "FOK", "SOK", "FLICKER-30Hz", "PATTERN-4Hz"}));
}

TEST_F(ModeTable, SamplesPerFrameSkipCycleCodedModes)
{
    BuildAll();
    // Selected first so that its step values are derived; they must then stay at 67 when the
    // setting for all modes changes.
    Set(QStringLiteral("LED-Flicker"), 19, 75);
    Set(QStringLiteral("FLICKER-30Hz"), 19, 75);
    Gen().SetSamplesPerFrameAll(10);
    EXPECT_EQ(Gen().CurrentMode().SamplesPerFrame, 10);
    // 3 frames of 10 samples, times the factor 4 of this mode, give 120; with 12 samples the step
    // grows to 144.
    EXPECT_EQ(Gen().CurrentMode().SamplesPerStep, 3 * 10 * 4);
    const TMfMode &led = Gen().Mode(Gen().IndexOfModeName(QStringLiteral("LED-Flicker")));
    EXPECT_EQ(led.SamplesPerFrame, 67);
    EXPECT_EQ(led.SamplesPerStep, 67);
    Gen().SetModeSamplesPerFrame(kCurrentMode, 12);
    EXPECT_EQ(Gen().CurrentMode().SamplesPerStep, 3 * 12 * 4);
    // No step runs backwards or stands still.
    for (const int bad : {0, -12, INT_MIN}) {
        Gen().SetModeSamplesPerFrame(kCurrentMode, bad);
        EXPECT_EQ(Gen().CurrentMode().SamplesPerFrame, 12) << bad;
        EXPECT_EQ(Gen().CurrentMode().SamplesPerStep, 3 * 12 * 4) << bad;
    }
}
