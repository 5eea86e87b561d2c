/*
 * Pins down how an amplifier slot packs the settings of its two sides into eight bytes, and how it
 * turns physical values into those settings. The first tests write raw fields and compare the
 * whole byte image; the later ones call SetGain, SetHighPass, SetLowPass and SetInputMode and read
 * the chosen fields back through the getters. Nearly every case starts from a new slot, so its
 * expectation is a difference from the reset image. The input mode tests also depend on the global
 * amplifier type, which they save and restore.
 */
#include "common/config/general_data.h"
#include "devices/amplifier/ampl_slot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

using TBytes = std::array<uint8_t, 8>;
// The reset image is not all zeros: some fields are stored inverted, so the set bits of bytes 3
// and 4, for example, read as divider 0.
constexpr TBytes kFresh = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Gives the reset image with one byte replaced. Value is the complete byte and not a mask, so for
// bytes 2 to 7 it must include the bits that stay set.
TBytes With(int Byte, uint8_t Value)
{
    TBytes b = kFresh;
    b[size_t(Byte)] = Value;
    return b;
}

// For fields that cross a byte border, such as the ten-bit dividers.
TBytes With2(int Byte1, uint8_t Value1, int Byte2, uint8_t Value2)
{
    TBytes b = With(Byte1, Value1);
    b[size_t(Byte2)] = Value2;
    return b;
}

struct TFieldCase
{
    const char *Name;
    std::function<void(TAmplSlot &)> Set;
    // Flag getters are converted to int in the cases, so that one signature serves flags and
    // numbers.
    std::function<int(const TAmplSlot &)> Get;
    // Differs from the value written where the setter limits it: 9 reads back as 7, 2000 as 1023
    // and 5 as 30.
    int Expected; // read back
    TBytes Bytes;
};

TEST(AmplSlot, StartsWithTheResetImage)
{
    TAmplSlot slot;
    EXPECT_EQ(slot.Bytes(), kFresh);
    EXPECT_TRUE(slot.GetPrex10(1)); // active low: a cleared bit is the stage on
    EXPECT_EQ(slot.GetPostAmpl(1), 0);
    // Zero is possible just in the reset image, since SetPostLPFact() raises smaller values to 30.
    EXPECT_EQ(slot.GetPostLPFact(2), 0);
}

// Number fields are stored with their bits reversed, and the dividers are inverted as well.
// PreHPFact 6 (binary 110) on side 1 therefore becomes 011, which is 0x03. PostAmpl 273 is 256 +
// 16 + 1: on side 1 bit 0 clears bit 7 of byte 4, bit 4 clears bit 3 of the same byte (0x77), and
// bit 8 clears bit 7 of byte 3 (0x7F).
TEST(AmplSlot, EachFieldLandsOnItsBits)
{
    // Images worked out by hand from the field layout (bit 7 = most significant).
    const std::vector<TFieldCase> cases = {
        {"input 1 side 1", [](TAmplSlot &s) { s.SetInputCode(1, 1); }, [](auto &s) { return s.GetInputCode(1); }, 1,
         With(0, 0x80)},
        {"input 2 side 1", [](TAmplSlot &s) { s.SetInputCode(1, 2); }, [](auto &s) { return s.GetInputCode(1); }, 2,
         With(0, 0x40)},
        {"input 1 side 2", [](TAmplSlot &s) { s.SetInputCode(2, 1); }, [](auto &s) { return s.GetInputCode(2); }, 1,
         With(0, 0x08)},
        {"input 2 side 2", [](TAmplSlot &s) { s.SetInputCode(2, 2); }, [](auto &s) { return s.GetInputCode(2); }, 2,
         With(0, 0x04)},
        {"Prex10 off side 1", [](TAmplSlot &s) { s.SetPrex10(1, false); }, [](auto &s) { return int(s.GetPrex10(1)); },
         0, With(0, 0x10)},
        {"Prex10 off side 2", [](TAmplSlot &s) { s.SetPrex10(2, false); }, [](auto &s) { return int(s.GetPrex10(2)); },
         0, With(0, 0x01)},
        {"PreHPRaw side 1", [](TAmplSlot &s) { s.SetPreHPRaw(1, true); }, [](auto &s) { return int(s.GetPreHPRaw(1)); },
         1, With(0, 0x20)},
        {"PreHPRaw side 2", [](TAmplSlot &s) { s.SetPreHPRaw(2, true); }, [](auto &s) { return int(s.GetPreHPRaw(2)); },
         1, With(0, 0x02)},
        {"PreHPEnable side 1", [](TAmplSlot &s) { s.SetPreHPEnable(1, true); },
         [](auto &s) { return int(s.GetPreHPEnable(1)); }, 1, With(1, 0x08)},
        {"PreHPEnable side 2", [](TAmplSlot &s) { s.SetPreHPEnable(2, true); },
         [](auto &s) { return int(s.GetPreHPEnable(2)); }, 1, With(1, 0x80)},
        {"PreHPFact 1 side 1", [](TAmplSlot &s) { s.SetPreHPFact(1, 1); }, [](auto &s) { return s.GetPreHPFact(1); }, 1,
         With(1, 0x04)},
        {"PreHPFact 6 side 1", [](TAmplSlot &s) { s.SetPreHPFact(1, 6); }, [](auto &s) { return s.GetPreHPFact(1); }, 6,
         With(1, 0x03)},
        {"PreHPFact 1 side 2", [](TAmplSlot &s) { s.SetPreHPFact(2, 1); }, [](auto &s) { return s.GetPreHPFact(2); }, 1,
         With(1, 0x40)},
        {"PreHPFact 6 side 2", [](TAmplSlot &s) { s.SetPreHPFact(2, 6); }, [](auto &s) { return s.GetPreHPFact(2); }, 6,
         With(1, 0x30)},
        {"PreHPFact clamped high", [](TAmplSlot &s) { s.SetPreHPFact(1, 9); },
         [](auto &s) { return s.GetPreHPFact(1); }, 7, With(1, 0x07)},
        {"PreHPFact clamped low", [](TAmplSlot &s) { s.SetPreHPFact(1, -1); },
         [](auto &s) { return s.GetPreHPFact(1); }, 0, kFresh},
        {"Postx10A off side 1", [](TAmplSlot &s) { s.SetPostx10A(1, false); },
         [](auto &s) { return int(s.GetPostx10A(1)); }, 0, With(2, 0xF7)},
        {"Postx10A off side 2", [](TAmplSlot &s) { s.SetPostx10A(2, false); },
         [](auto &s) { return int(s.GetPostx10A(2)); }, 0, With(2, 0xFD)},
        {"Postx10B off side 1", [](TAmplSlot &s) { s.SetPostx10B(1, false); },
         [](auto &s) { return int(s.GetPostx10B(1)); }, 0, With(2, 0xFB)},
        {"Postx10B off side 2", [](TAmplSlot &s) { s.SetPostx10B(2, false); },
         [](auto &s) { return int(s.GetPostx10B(2)); }, 0, With(2, 0xFE)},
        {"PostAmpl 1 side 1", [](TAmplSlot &s) { s.SetPostAmpl(1, 1); }, [](auto &s) { return s.GetPostAmpl(1); }, 1,
         With(4, 0x7F)},
        {"PostAmpl 512 side 1", [](TAmplSlot &s) { s.SetPostAmpl(1, 512); }, [](auto &s) { return s.GetPostAmpl(1); },
         512, With(3, 0xBF)},
        {"PostAmpl 273 side 1", [](TAmplSlot &s) { s.SetPostAmpl(1, 273); }, [](auto &s) { return s.GetPostAmpl(1); },
         273, With2(3, 0x7F, 4, 0x77)},
        {"PostAmpl clamped side 1", [](TAmplSlot &s) { s.SetPostAmpl(1, 2000); },
         [](auto &s) { return s.GetPostAmpl(1); }, 1023, With2(3, 0x3F, 4, 0x00)},
        {"PostAmpl 1 side 2", [](TAmplSlot &s) { s.SetPostAmpl(2, 1); }, [](auto &s) { return s.GetPostAmpl(2); }, 1,
         With(3, 0xDF)},
        {"PostAmpl 273 side 2", [](TAmplSlot &s) { s.SetPostAmpl(2, 273); }, [](auto &s) { return s.GetPostAmpl(2); },
         273, With2(2, 0xDF, 3, 0xDD)},
        {"PostLPRaw side 1", [](TAmplSlot &s) { s.SetPostLPRaw(1, true); },
         [](auto &s) { return int(s.GetPostLPRaw(1)); }, 1, With(5, 0xF7)},
        {"PostLPRaw side 2", [](TAmplSlot &s) { s.SetPostLPRaw(2, true); },
         [](auto &s) { return int(s.GetPostLPRaw(2)); }, 1, With(5, 0xFB)},
        {"PostLPFact 679 side 1", [](TAmplSlot &s) { s.SetPostLPFact(1, 679); },
         [](auto &s) { return s.GetPostLPFact(1); }, 679, With2(6, 0xBF, 7, 0x1A)},
        {"PostLPFact raised to 30", [](TAmplSlot &s) { s.SetPostLPFact(1, 5); },
         [](auto &s) { return s.GetPostLPFact(1); }, 30, With(7, 0x87)},
        {"PostLPFact 514 side 2", [](TAmplSlot &s) { s.SetPostLPFact(2, 514); },
         [](auto &s) { return s.GetPostLPFact(2); }, 514, With2(5, 0xEF, 6, 0xEF)},
        {"aux flag 1 cleared", [](TAmplSlot &s) { s.SetAuxFlag(1, false); },
         [](auto &s) { return int(s.GetAuxFlag(1)); }, 0, With(5, 0xFE)},
        {"aux flag 2 cleared", [](TAmplSlot &s) { s.SetAuxFlag(2, false); },
         [](auto &s) { return int(s.GetAuxFlag(2)); }, 0, With(5, 0xFD)},
    };
    for (const TFieldCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TAmplSlot slot;
        c.Set(slot);
        // Comparing all eight bytes also catches a setter that touches bits outside its own field,
        // which reading back alone would miss.
        EXPECT_EQ(slot.Bytes(), c.Bytes);
        EXPECT_EQ(c.Get(slot), c.Expected);
    }
}

TEST(AmplSlot, OtherSidesChangeNothingAndReadZero)
{
    for (int side : {0, 3, -1}) {
        SCOPED_TRACE(side);
        TAmplSlot slot;
        // The values in this block differ from the reset state, so a setter that accepted the side
        // would show up in the bytes.
        slot.SetInputCode(side, 3);
        slot.SetPrex10(side, false);
        slot.SetPreHPRaw(side, true);
        slot.SetPreHPEnable(side, true);
        slot.SetPreHPFact(side, 5);
        slot.SetPostx10A(side, false);
        slot.SetPostx10B(side, false);
        slot.SetPostAmpl(side, 100);
        slot.SetPostLPRaw(side, true);
        slot.SetPostLPFact(side, 100);
        slot.SetGain(side, 1000);
        slot.SetHighPass(side, 100);
        slot.SetLowPass(side, 100);
        slot.SetInputMode(side, 1);
        EXPECT_EQ(slot.Bytes(), kFresh);
        EXPECT_EQ(slot.GetInputCode(side), 0);
        // On a new slot this stage reads as on for side 1, so false here comes from the rejected
        // side and not from the stored bits.
        EXPECT_FALSE(slot.GetPrex10(side));
        EXPECT_FALSE(slot.GetPostx10A(side));
        EXPECT_EQ(slot.GetPostAmpl(side), 0);
        EXPECT_EQ(slot.GetPostLPFact(side), 0);
    }
}

TEST(AmplSlot, FieldsKeepTheirNeighbours)
{
    // Writing every field of both sides and reading them back: no field disturbs another.
    TAmplSlot slot;
    // The two sides share bytes: byte 3 holds the top two bits of side 1's divider and the low six
    // of side 2's, and byte 6 is divided between the low-pass dividers. A setter with too wide a
    // mask would damage the other side.
    slot.SetPostAmpl(1, 818);
    slot.SetPostAmpl(2, 164);
    slot.SetPostLPFact(1, 679);
    slot.SetPostLPFact(2, 514);
    slot.SetPostx10A(1, true);
    slot.SetPostx10B(1, false);
    slot.SetPostx10A(2, false);
    slot.SetPostx10B(2, true);
    slot.SetPostLPRaw(1, false);
    slot.SetPostLPRaw(2, true);
    slot.SetPreHPFact(1, 3);
    slot.SetPreHPFact(2, 5);
    slot.ClearAuxFlags();
    // Reading starts after the last write, so damage done by a later setter to an earlier field is
    // seen.
    EXPECT_EQ(slot.GetPostAmpl(1), 818);
    EXPECT_EQ(slot.GetPostAmpl(2), 164);
    EXPECT_EQ(slot.GetPostLPFact(1), 679);
    EXPECT_EQ(slot.GetPostLPFact(2), 514);
    EXPECT_TRUE(slot.GetPostx10A(1));
    EXPECT_FALSE(slot.GetPostx10B(1));
    EXPECT_FALSE(slot.GetPostx10A(2));
    EXPECT_TRUE(slot.GetPostx10B(2));
    EXPECT_FALSE(slot.GetPostLPRaw(1));
    EXPECT_TRUE(slot.GetPostLPRaw(2));
    EXPECT_EQ(slot.GetPreHPFact(1), 3);
    EXPECT_EQ(slot.GetPreHPFact(2), 5);
    EXPECT_FALSE(slot.GetAuxFlag(1));
    EXPECT_FALSE(slot.GetAuxFlag(2));
}

// Each x10 stage that is on multiplies the gain by ten, and PostAmpl divides it. With the three
// stages off the gain is 40920 / PostAmpl, with all on 40920000 / PostAmpl.
struct TGainCase
{
    double Gain;
    bool Prex10, Postx10A, Postx10B;
    // From 1 to 1023; a larger divider means less gain.
    int PostAmpl;
};

// A stage can be used if its rounded divider fits 1 to 1023, and the one whose real gain is
// closest wins. For 250000 the full chain gives 40920000 / 164 = 249512, while one step less gives
// 4092000 / 16 = 255750. Gains outside 40 to 40920000 end at the nearest limit, and a NaN gets the
// least gain.
TEST(AmplSlot, SetGainPicksTheNearestStageAndDivider)
{
    const TGainCase cases[] = {
        {150, false, false, false, 273}, // stage 1 would need divider 2728
        {30, false, false, false, 1023}, // at or below the chain's least gain
        {40, false, false, false, 1023},
        {5000, true, true, false, 818},  // 4092000/818 = 5002.4 beats 409200/82 = 4990.2
        {250000, true, true, true, 164}, // stage 0 unusable, stage 3 nearest
        {50000000, true, true, true, 1}, // above the chain's greatest gain
        {1e30, true, true, true, 1},
        {std::numeric_limits<double>::infinity(), true, true, true, 1},
        {std::numeric_limits<double>::quiet_NaN(), false, false, false, 1023},
    };
    for (const TGainCase &c : cases) {
        SCOPED_TRACE(c.Gain);
        TAmplSlot slot;
        // The x10 stages are on in a new slot, so the cases that expect them off show that
        // SetGain() really switches them.
        slot.SetGain(2, c.Gain);
        EXPECT_EQ(slot.GetPrex10(2), c.Prex10);
        EXPECT_EQ(slot.GetPostx10A(2), c.Postx10A);
        EXPECT_EQ(slot.GetPostx10B(2), c.Postx10B);
        EXPECT_EQ(slot.GetPostAmpl(2), c.PostAmpl);
    }
}

// Raw selects the upper range of corners, and within a range a higher Fact means a lower corner:
// 50 Hz is step 4 and 20 Hz step 5 of the raw range, 10 Hz is step 0 and 1 Hz step 3 of the other.
struct THighPassCase
{
    double Frequency;
    bool Raw, Enable;
    int Fact;
};

TEST(AmplSlot, SetHighPassPicksTheNearestCorner)
{
    const THighPassCase cases[] = {
        {70, true, true, 4}, // 50 Hz: 20 Hz away against 30 Hz
        {1000, true, true, 0},    {5000, true, true, 0},   {20, true, true, 5},
        {10, false, true, 0},     {1, false, true, 3},     {3, false, true, 2},
        {0.05, false, true, 7},   {0.02, false, false, 6}, // stage off, step left as it was
        {0.001, false, false, 6},
    };
    for (const THighPassCase &c : cases) {
        SCOPED_TRACE(c.Frequency);
        TAmplSlot slot;
        // No case with the stage enabled expects step 6, so reading 6 afterwards proves that
        // switching the stage off left the step alone.
        slot.SetPreHPFact(1, 6);
        slot.SetHighPass(1, c.Frequency);
        EXPECT_EQ(slot.GetPreHPRaw(1), c.Raw);
        EXPECT_EQ(slot.GetPreHPEnable(1), c.Enable);
        EXPECT_EQ(slot.GetPreHPFact(1), c.Fact);
    }
}

// Raw selects the 9947 Hz scale instead of the 452 Hz one; the corner is Fact / 1023 of the scale.
struct TLowPassCase
{
    double Frequency;
    bool Raw;
    int Fact;
};

// The divider is the frequency over the scale times 1023, rounded and kept within 30 to 1023. 300
// Hz gives 679 on the 452 Hz scale and 31 on the 9947 Hz one, and the first comes closer. 5000 Hz
// fits the upper scale alone: 5000 / 9947 * 1023 = 514.2, so 514.
TEST(AmplSlot, SetLowPassPicksScaleAndDivider)
{
    const TLowPassCase cases[] = {
        {300, false, 679},   // 452 Hz scale: 300.01 Hz against 301.4 Hz
        {5000, true, 514},   // beyond the 452 Hz scale
        {30, false, 68},     // 30/452*1023 = 67.9
        {0, false, 30},      // code 0 is raised to the least divider
        {10000, true, 1023}, // beyond the 9947 Hz scale
        {5e18, true, 1023},  // corners from a damaged table
        {1e30, true, 1023},  //
        {std::numeric_limits<double>::quiet_NaN(), false, 30},
    };
    for (const TLowPassCase &c : cases) {
        SCOPED_TRACE(c.Frequency);
        TAmplSlot slot;
        slot.SetLowPass(1, c.Frequency);
        EXPECT_EQ(slot.GetPostLPRaw(1), c.Raw);
        EXPECT_EQ(slot.GetPostLPFact(1), c.Fact);
    }
}

struct TModeCase
{
    int AmplType;
    int Mode;
    int Code;
};

// Type 1 has its own coding; type 2 is checked with mode 3, where it gives 3 like type 0 and not 2
// like type 1. Mode 0x81 counts as mode 1.
TEST(AmplSlot, InputModeCodingFollowsTheAmplifierType)
{
    const TModeCase cases[] = {
        {1, 0, 0}, {1, 1, 3}, {1, 2, 1}, {1, 3, 2}, {1, 4, 0}, {0, 0, 0},
        {0, 1, 1}, {0, 2, 0}, {0, 3, 3}, {0, 4, 2}, {2, 3, 3}, {0, 0x81, 1}, // the top bit of the mode is ignored
    };
    // The configuration is shared by the whole process. The checks in this test are non-fatal, so
    // the restoring line at the end is reached even after a failure.
    const uint8_t saved = GeneralData().AmplType;
    for (const TModeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.AmplType << " mode " << c.Mode);
        GeneralData().AmplType = uint8_t(c.AmplType);
        TAmplSlot slot;
        // Starts from a code other than 0, so that the modes coded as 0 show a real write.
        slot.SetInputCode(1, 2);
        slot.SetInputMode(1, c.Mode);
        EXPECT_EQ(slot.GetInputCode(1), c.Code);
    }
    GeneralData().AmplType = 0;
    TAmplSlot slot;
    slot.SetInputCode(2, 2);
    slot.SetInputMode(2, 5); // unknown modes change nothing
    EXPECT_EQ(slot.GetInputCode(2), 2);
    GeneralData().AmplType = saved;
}

// Runs the four combinations of type and kind. In two of them the kind contradicts the type, and
// the codes must then follow the kind.
TEST(AmplSlot, ASetModuleKindOverridesTheAmplifierType)
{
    // The multifocal modules' codes for modes 1..3: kind 0 gives 1, 0, 3; kind 1 gives 3, 1, 2.
    const uint8_t saved = GeneralData().AmplType;
    for (const int type : {0, 1}) {
        GeneralData().AmplType = uint8_t(type);
        for (const bool kind : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " kind " << kind);
            TAmplSlot slot;
            // Until a kind is set, it follows from the type: true for type 1, false for type 0.
            EXPECT_EQ(slot.ModuleKind(), type == 1);
            slot.SetModuleKind(kind);
            EXPECT_EQ(slot.ModuleKind(), kind);
            const int expected[3] = {kind ? 3 : 1, kind ? 1 : 0, kind ? 2 : 3};
            for (int mode = 1; mode <= 3; ++mode) {
                // The modes go into the same slot one after another. In both rows each code
                // differs from the one before it, and the first from the reset value 0, so a write
                // that did nothing would be noticed.
                slot.SetInputMode(2, mode);
                EXPECT_EQ(slot.GetInputCode(2), expected[mode - 1]) << "mode " << mode;
            }
        }
    }
    GeneralData().AmplType = saved;
}

} // namespace
