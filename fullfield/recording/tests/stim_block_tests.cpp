// The stimulus program block against blocks written out by hand, and the older Ganzfeld's
// parallel-port byte.

#include "fullfield/recording/core/stim_block.h"

#include "fullfield/recording/tests/step_fixture.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<std::pair<int, uint8_t>>;

// What every block of the fixture's step holds: background grey 128, white "on" colour, black
// "off" colour, a red fixation of size 3.
TStimulusBlock Expected(const TBytes &Bytes)
{
    // Value-initialising the block makes each byte that is neither set here nor named by a case an
    // expected zero, so a stray byte written by the builder fails the comparison too.
    TStimulusBlock block{};
    block[4] = block[5] = block[6] = 0x80;
    block[7] = block[8] = block[9] = 0xFF;
    block[23] = 3;
    block[24] = 0xFF;
    for (const auto &[at, value] : Bytes)
        block[size_t(at)] = value;
    // The case's bytes were written last and so win over the defaults above: the Colours case
    // replaces 7 to 12 and 24 to 26 this way.
    return block;
}

// One step and the block it must give. Bytes holds only the differences from the defaults of
// Expected, as pairs of index and value.
struct TBlockCase
{
    // Becomes the suffix of the generated test name, so it must be unique within the table and
    // made of letters and digits.
    const char *Name;
    int Code;
    // Changes the fresh step in place before the block is built; nullptr leaves an empty function,
    // which the test skips.
    std::function<void(TTestSet &)> Setup;
    TStimPCValues Target;
    bool Reset;
    TBytes Bytes;
};

// A 5 degree pattern 1000 mm before a screen 300 mm high shown with 1024 lines:
// tan(5 deg) x 512 x 1000 / 150 = 298.6, so 299 pixels = 0x12B.
void FiveDegrees(TTestSet &S)
{
    // The size is kept in seconds of arc: 5 x 3600 = 18000.
    S.PatternSecs = 5 * 3600;
    S.Distance = 1000;
    S.HalfHeight = 150;
}

// The stimulation computer of a version with a screen 1024 pixels high.
TStimPCValues Stimulator(uint16_t Version)
{
    TStimPCValues values;
    values.Version = Version;
    values.ScreenHeight = 1024;
    return values;
}

// Above both version limits tested below, 0x414 for the aperture and 0x424 for bit 7 of CBMod, so
// the cases that use it get the newer layout.
const TStimPCValues kCurrent = Stimulator(0x436);

class StimBlockTest : public StepFixture, public ::testing::WithParamInterface<TBlockCase>
{
};

TEST_P(StimBlockTest, BuildsTheBlockOfTheStep)
{
    const TBlockCase &c = GetParam();
    // The step is held by reference, so what Setup changes is what the builder reads through the
    // pointer.
    TTestSet &step = NewStep(c.Code);
    if (c.Setup) c.Setup(step);
    const std::optional<TStimulusBlock> block = BuildStimulusBlock(&step, c.Target, c.Reset);
    // A missing block has to end the test here, because the loop below dereferences the optional.
    ASSERT_TRUE(block.has_value());
    const TStimulusBlock expected = Expected(c.Bytes);
    // Bytes are compared one at a time as int: a failure names the index, prints numbers instead
    // of characters, and further wrong bytes are still reported.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(int((*block)[i]), int(expected[i])) << "byte " << i;
}

// The cases cover one stimulus code after another, with extra ones where the version or a step
// option moves bits. A pattern size takes two bytes, the low one in byte 1 and the high one in
// byte 30: 299 = 0x12B gives 0x2B and 0x01. Byte 30 also takes bit 7 of CBMod as 0x80, so its bits
// are shared.
INSTANTIATE_TEST_SUITE_P(
    Codes, StimBlockTest,
    ::testing::Values(
        TBlockCase{"Reset", 22, [](TTestSet &S) { S.FlashProgram = 6; }, kCurrent, true, {{0, '$'}}},
        TBlockCase{"Reversal", 1, nullptr, kCurrent, false, {{0, 0x20}}},
        TBlockCase{"FixedChecks", 1,
                   [](TTestSet &S) {
                       // With fixed checks the command in byte 0 is 0x16 instead of 0x20, and byte
                       // 1 takes the dimension as it stands, without a conversion from degrees to
                       // pixels.
                       S.CBFixDimEnbl = true;
                       S.CBFixDim = 12;
                   },
                   kCurrent, false, {{0, 0x16}, {1, 12}}},
        TBlockCase{"FiveDegreePattern", 1, FiveDegrees, kCurrent, false, {{0, 0x20}, {1, 0x2B}, {30, 0x01}}},
        TBlockCase{"ApertureIgnoredBefore414", 1,
                   [](TTestSet &S) {
                       // Byte 28 joins the location code and, four bits higher, the modification:
                       // 0x20 | 3 = 0x23. The aperture of 50 leaves no trace for 0x413.
                       S.PatternLocation = 1; // centre, location code 3
                       S.CBMod = 2;
                       S.CBAperture = 50;
                   },
                   Stimulator(0x413), false, {{0, 0x20}, {28, 0x23}}},
        TBlockCase{"ApertureFrom414", 1,
                   [](TTestSet &S) {
                       // The same step one version later: the aperture of 50 adds 0x80, so 0x80 |
                       // 0x20 | 3 = 0xA3. An aperture of 25 adds 0xC0 instead, as the next case
                       // shows.
                       S.PatternLocation = 1;
                       S.CBMod = 2;
                       S.CBAperture = 50;
                   },
                   Stimulator(0x414), false, {{0, 0x20}, {28, 0xA3}}},
        TBlockCase{"QuarterAperture", 1, [](TTestSet &S) { S.CBAperture = 25; }, kCurrent, false,
                   {{0, 0x20}, {28, 0xC0}}},
        TBlockCase{"ModBit7IgnoredBefore424", 1, [](TTestSet &S) { S.CBMod = 0x81; }, Stimulator(0x423), false,
                   {{0, 0x20}, {28, 0x10}}},
        TBlockCase{"ModBit7From424", 1, [](TTestSet &S) { S.CBMod = 0x81; }, Stimulator(0x424), false,
                   {{0, 0x20}, {28, 0x10}, {30, 0x80}}},
        TBlockCase{"Colours", 1,
                   [](TTestSet &S) {
                       // Equal to the default grey, which is why bytes 4 to 6 are not listed.
                       S.BKColor = 0x808080;
                       // Colours are sent lowest byte first: 0x123456 becomes 56 34 12. The other
                       // two colours follow the same order.
                       S.OnColor = 0x123456;
                       S.OffColor = 0x010203;
                       S.FXColor = 0xA0B0C0;
                   },
                   kCurrent, false,
                   {{0, 0x20}, {7, 0x56}, {8, 0x34}, {9, 0x12}, {10, 0x03}, {11, 0x02}, {12, 0x01}, {24, 0xC0},
                    {25, 0xB0}, {26, 0xA0}}},
        TBlockCase{"Fixation", 1,
                   [](TTestSet &S) {
                       // Type 5 is translated to code 64 for byte 22. Size and bold share byte 23:
                       // 7 | 0x80 = 0x87.
                       S.FixType = 5;
                       S.FixSize = 7;
                       S.FixBold = true;
                       S.ZPerc = 20;
                       S.ZFact = 3;
                       S.ZFrames = 9;
                   },
                   kCurrent, false, {{0, 0x20}, {20, 20}, {21, 3}, {22, 64}, {23, 0x87}, {29, 9}}},
        TBlockCase{"PatternFlash", 2,
                   [](TTestSet &S) {
                       // Just the low byte of the program number fits into byte 2, so 0x1234
                       // arrives as 0x34.
                       S.FlashProgram = 0x1234;
                       S.SetFlashFrames(5);
                   },
                   kCurrent, false, {{0, '!'}, {2, 0x34}, {3, 5}}},
        TBlockCase{"Sequence", 5,
                   [](TTestSet &S) {
                       S.Seq_GrayFrames = 3;
                       S.Seq_PattFrames = 4;
                       // The mask is cut to its low byte as well: 0x0105 gives 5.
                       S.Seq_Mask = 0x0105;
                   },
                   kCurrent, false, {{0, 'P'}, {2, 3}, {3, 4}, {17, 5}}},
        // Built-in goggle programs carry their code in the upper four bits: "Left Eye" 0x20.
        TBlockCase{"FlashGoggles", 10,
                   [](TTestSet &S) {
                       // The code is sent inverted: not 0x20 is 0xDF. The two flash values below
                       // go out in tens, 30 as 3 and 50 as 5.
                       S.FlashProgram = 2;
                       S.Flash2 = 30;
                       S.Flash3 = 50;
                   },
                   kCurrent, false, {{0, '$'}, {2, 0xDF}, {18, 3}, {19, 5}}},
        TBlockCase{"GanzfeldIntensity", 20,
                   [](TTestSet &S) {
                       S.FlashProgram = 1; // "-25dB", code 1
                       // A fixation adds 0x40 to byte 2 and backlight 1 adds 0x80: 1 | 0x40 | 0x80
                       // = 0xC1. The mark itself goes to byte 22 as code 3.
                       S.FixType = 1;
                       S.BackLight = 1;
                   },
                   kCurrent, false, {{0, '#'}, {2, 0xC1}, {22, 3}}},
        // "Standard Flash" has code 13: not (13 and 7) and 7 = 2.
        TBlockCase{"MiniGanzfeld", 21, [](TTestSet &S) { S.FlashProgram = 2; }, kCurrent, false, {{0, '$'}, {2, 2}}},
        TBlockCase{"GanzfeldFlashBackLight2", 22,
                   [](TTestSet &S) {
                       S.FlashProgram = 6;
                       // Backlight 2 is carried by byte 3 and leaves byte 2 alone, whereas
                       // backlight 1 in the next case sets bit 7 of byte 2 (7 | 0x80 = 0x87) and
                       // leaves byte 3 zero.
                       S.BackLight = 2;
                   },
                   kCurrent, false, {{0, '%'}, {2, 6}, {3, 2}}},
        TBlockCase{"GanzfeldFlashBackLight1", 22,
                   [](TTestSet &S) {
                       S.FlashProgram = 7;
                       S.BackLight = 1;
                   },
                   kCurrent, false, {{0, '%'}, {2, 0x87}}},
        TBlockCase{"HighFlash", 23,
                   [](TTestSet &S) {
                       S.FlashProgram = 3;
                       // Backlight 3 becomes 4 in byte 3, the bit that G370Byte later reads as bit
                       // 2 of q.
                       S.BackLight = 3;
                       S.FixType = 4;
                   },
                   kCurrent, false, {{0, '('}, {2, 0x43}, {3, 4}, {22, 1}}},
        // 300 minutes of arc per frame: 5 degrees, 299 pixels like the pattern itself.
        TBlockCase{"DartboardMovie", 80,
                   [](TTestSet &S) {
                       FiveDegrees(S);
                       // Size and speed are both 299 and both need two bytes: the size uses 1 and
                       // 30, the speed 2 and 3.
                       S.MDartSpeed = 300;
                       S.FlashProgram = 2; // "Outward"
                   },
                   kCurrent, false, {{0, 0x18}, {1, 0x2B}, {2, 0x2B}, {3, 0x01}, {17, 2}, {30, 0x01}}},
        TBlockCase{"FocalSpot", 81,
                   [](TTestSet &S) {
                       // The pattern size is set to show that this code ignores it: byte 1 is 3
                       // and not 0x2B, and byte 30 stays zero.
                       FiveDegrees(S);
                       S.SpotRes = 3;
                       S.SetFlashFrames(2);
                       S.SpotDist = 4;
                       S.CRTZoom = 80;
                       S.SpotEnum = true;
                       S.FixComb = 5;
                       // For a checkerboard this would put 0x30 into byte 28; here the
                       // modification is dropped and the byte is just 4.
                       S.CBMod = 3;
                       S.PatternLocation = 1;
                   },
                   kCurrent, false,
                   {{0, 0x17}, {1, 3}, {2, 1}, {3, 2}, {16, 1}, {17, 1}, {18, 4}, {19, 80}, {27, 4}, {28, 4}}},
        TBlockCase{"FieldTest", 83, [](TTestSet &S) { S.FlashProgram = 7; }, kCurrent, false, {{0, 0x15}, {17, 7}}},
        TBlockCase{"FreeSpot", 84, [](TTestSet &S) { S.SetFlashFrames(3); }, kCurrent, false,
                   {{0, '5'}, {2, 1}, {3, 3}}},
        TBlockCase{"ExternalTrigger", 41, nullptr, kCurrent, false, {{0, ')'}, {2, 1}}},
        TBlockCase{"Acoustic", 51, nullptr, kCurrent, false, {{0, '$'}}}),
    [](const ::testing::TestParamInfo<TBlockCase> &Info) { return std::string(Info.param.Name); });

// Rules that a table of steps and bytes cannot express: a change made to the step itself, no block
// at all, and a call without a step.
class StimBlockRulesTest : public StepFixture
{
};

TEST_F(StimBlockRulesTest, FocalSpotDropsTheCheckerboardModification)
{
    TTestSet &step = NewStep(81);
    // Sets both the low part of the modification and bit 7. The builder clears the whole value in
    // the caller's step and not just in the block, so building a block is not free of side
    // effects.
    step.CBMod = 0x83;
    ASSERT_TRUE(BuildStimulusBlock(&step, kCurrent, false).has_value());
    EXPECT_EQ(step.CBMod, 0);
}

TEST_F(StimBlockRulesTest, UnknownCodeGivesNoBlock)
{
    TTestSet &step = NewStep(99);
    // An unknown code is reported by an empty optional, which callers must test before they read
    // the block.
    EXPECT_FALSE(BuildStimulusBlock(&step, kCurrent, false).has_value());
}

TEST_F(StimBlockRulesTest, ResetWithoutStepIsTheRestCharacterAlone)
{
    const std::optional<TStimulusBlock> block = BuildStimulusBlock(nullptr, kCurrent, true);
    ASSERT_TRUE(block.has_value());
    // Unlike the Reset case of the table, where grey, white and the red fixation stay in the
    // block, the expectation here starts from zeros alone.
    TStimulusBlock expected{};
    expected[0] = '$';
    EXPECT_EQ(*block, expected);
}

TEST(FixationTypeCodeTest, MapsEveryMark)
{
    // The codes are not in the order of the types. Type 0 and the out-of-range 7 both give 0.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 3}, {2, 2}, {3, 6}, {4, 1}, {5, 64}, {6, 4}, {7, 0}};
    for (const auto &[type, code] : cases)
        EXPECT_EQ(FixationTypeCode(type), code) << "type " << type;
}

TEST(G370ByteTest, ComposesThePortByte)
{
    struct TCase
    {
        uint8_t P, Q, Byte;
    };
    // p and 7, the intensity bits 4-5 (48 from 0x30 upwards), 8 for q bit 1, 0x40 for q bit 2,
    // 0x80 for p bit 7.
    const std::vector<TCase> cases = {
        {0x16, 0x02, 0x1E}, {0x43, 0x04, 0x73}, {0x86, 0x00, 0x86}, {0x27, 0x06, 0x6F}, {0x35, 0x00, 0x35}};
    // Traced for 0x43 and 0x04: 3 from the low bits, 0x30 because 0x40 is past the limit, 0x40
    // from q, together 0x73. In 0x86 the top bit does not count towards that limit, or the result
    // would also contain 0x30.
    for (const TCase &c : cases) {
        TStimulusBlock block{};
        block[2] = c.P;
        block[3] = c.Q;
        EXPECT_EQ(int(G370Byte(block, false)), int(c.Byte)) << "p " << int(c.P) << " q " << int(c.Q);
        // A reset clears the byte whatever p and q hold.
        EXPECT_EQ(G370Byte(block, true), 0);
    }
    EXPECT_EQ(G370ControlByte(23), 0);
    EXPECT_EQ(G370ControlByte(22), 3);
}

} // namespace
