/*
 * Checks the rules that turn EOG stimulus settings into what goes to a device: command texts for
 * the G380, numeric target codes and the preparation bytes of the monitor. It also covers the
 * parsing of an alive reply and of limits given as text. The functions are called directly with
 * plain values, without a device or database. The beep flag is carried from one call to the next:
 * the caller owns it, the command builders read and update it, so the order of those calls
 * matters.
 */
#include "eog/core/stimulus_rules.h"

#include <gtest/gtest.h>

namespace {
// Lets expected commands be compared as one QStringList, so count, order and spelling must all
// match.
QStringList Texts(std::initializer_list<const char *> Items)
{
    QStringList list;
    for (const char *item : Items)
        list << QLatin1String(item);
    return list;
}
} // namespace

TEST(EOGStimulusRules, TargetCodesOfEveryDevice)
{
    struct TCase
    {
        int State;
        const char *Letter;
        uint8_t Jump;
        uint8_t G370;
    };
    // The jump code swaps the last two states: 2 is sent as 3 and 3 as 2. The G370 bits are the
    // state shifted left by four, so 2 gives 0x20.
    for (const TCase c :
         {TCase{0, "N", 0, 0x00}, TCase{1, "L", 1, 0x10}, TCase{2, "R", 3, 0x20}, TCase{3, "M", 2, 0x30}}) {
        SCOPED_TRACE(c.State);
        EXPECT_EQ(G380TargetLetter(c.State), QLatin1String(c.Letter));
        EXPECT_EQ(EOGJumpCode(c.State), c.Jump);
        EXPECT_EQ(G370TargetBits(c.State), c.G370);
    }
    // State 3 falls back to 0 when the flag is false, while state 1 passes unchanged: the flag is
    // not a general switch-off.
    EXPECT_EQ(EffectiveTarget(3, false), 0);
    EXPECT_EQ(EffectiveTarget(3, true), 3);
    EXPECT_EQ(EffectiveTarget(1, false), 1);
}

TEST(EOGStimulusRules, G380TargetChangeWithBeepState)
{
    // The centre without fixation during breaks is off: "R=N" and "R=N" again.
    bool beep = false;
    // The fallback turns 3 into 0 here, so the reset below is called with false and agrees with
    // the target command that follows it.
    const int off = EffectiveTarget(3, false);
    EXPECT_EQ(G380ResetCommands(off == 3) + G380TargetCommands(off, false, beep), Texts({"R=N", "R=N"}));
    // With it: "R=N", "R=M", "R=M".
    EXPECT_EQ(G380ResetCommands(true) + G380TargetCommands(3, false, beep), Texts({"R=N", "R=M", "R=M"}));
    // The beep goes out when it changes, once.
    EXPECT_EQ(G380TargetCommands(1, true, beep), Texts({"R=L", "B=Y"}));
    EXPECT_TRUE(beep);
    EXPECT_EQ(G380TargetCommands(2, true, beep), Texts({"R=R"}));
    // The flag still holds true from the calls above, so asking for false counts as a change and
    // B=N follows the target command.
    EXPECT_EQ(G380TargetCommands(1, false, beep), Texts({"R=L", "B=N"}));
    EXPECT_FALSE(beep);
}

TEST(EOGStimulusRules, G380LightPhaseCommands)
{
    struct TCase
    {
        const char *Name;
        TLightPhaseSettings Settings;
        QStringList Commands;
    };
    // Code packs two lamps: the low four bits are the LED step, the high four the halogen step, so
    // 0x32 expects L=W,2 and H=W,3. Dim is in seconds but is sent in milliseconds.
    const auto light = [](int Code, int Dim, bool DimUp, int IR, bool Old = false, bool Beep = false) {
        TLightPhaseSettings s;
        s.Light = true;
        s.BackgroundCode = Code;
        s.SlowDim = Dim;
        s.HasDimUp = DimUp;
        s.IRState = IR;
        s.OldModel = Old;
        s.BeepOnJump = Beep;
        return s;
    };
    // Light is not set, so these cases rely on the default of TLightPhaseSettings meaning dark.
    const auto dark = [](int IR, bool Beep) {
        TLightPhaseSettings s;
        s.IRState = IR;
        s.BeepOnJump = Beep;
        return s;
    };
    // The order is part of the rule: beep, LED, halogen, infrared, and R=N last. IRState 1 adds
    // V=Y in the dark, 2 in the light and 3 in both.
    const std::vector<TCase> cases = {
        {"led step", light(0x02, 0, true, 0), Texts({"L=W,2", "R=N"})},
        {"dim up in milliseconds", light(0x02, 3, true, 0), Texts({"L=W,2,3000", "R=N"})},
        {"dim up clamped to 9 s", light(0x01, 12, true, 0), Texts({"L=W,1,9000", "R=N"})},
        {"no dim up on this device", light(0x02, 3, false, 0), Texts({"L=W,2", "R=N"})},
        {"no dim up for the step off", light(0x00, 3, true, 0), Texts({"L=W,0", "R=N"})},
        {"halogen and infrared in the light", light(0x32, 0, false, 2), Texts({"L=W,2", "H=W,3", "V=Y", "R=N"})},
        {"halogen above 5 sends nothing", light(0x61, 0, false, 3), Texts({"L=W,1", "V=Y", "R=N"})},
        {"old model", light(0x03, 0, false, 0, true), Texts({"L=H", "R=N"})},
        {"old model without such a step", light(0x04, 0, false, 1, true), Texts({"R=N"})},
        {"beep first", light(0x01, 0, false, 0, false, true), Texts({"B=Y", "L=W,1", "R=N"})},
        {"dark with infrared", dark(1, false), Texts({"V=Y", "R=N"})},
        {"dark, infrared only in the light", dark(2, true), Texts({"B=Y", "R=N"})},
        {"dark, always on", dark(3, false), Texts({"V=Y", "R=N"})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Starting from false makes the beep a change exactly when BeepOnJump is set. The flag
        // must end equal to that setting, or a later call would repeat or drop a beep command.
        bool beep = false;
        EXPECT_EQ(G380LightCommands(c.Settings, beep), c.Commands);
        EXPECT_EQ(beep, c.Settings.BeepOnJump);
    }
}

TEST(EOGStimulusRules, MonitorPreparationBytes)
{
    // The first byte is the number limited to 1..20: 30 becomes 0x14, 5 stays, 0 and -7 become 1.
    // The flag changes the next four bytes from 00 00 00 FF to FF FF FF FF.
    EXPECT_EQ(EOGPrepData(30, true), QByteArray::fromHex("14FFFFFFFF0000"));
    EXPECT_EQ(EOGPrepData(5, false), QByteArray::fromHex("05000000FF0000"));
    EXPECT_EQ(EOGPrepData(0, false).at(0), 1);
    EXPECT_EQ(EOGPrepData(-7, true).at(0), 1);
}

TEST(EOGStimulusRules, AliveReply)
{
    TAliveReply reply;
    // The first two bytes are the whole and the hundredths of the frequency: 0x4B is 75 and 0x0F
    // is 15, giving 75.15. The two words after them have the low byte first, so 50 04 reads as
    // 0x0450.
    ASSERT_TRUE(ParseAliveReply(QByteArray::fromHex("4B0F50040100"), reply));
    EXPECT_FLOAT_EQ(reply.FrameFrequency, 75.15f);
    EXPECT_EQ(reply.SoftwareVersion, 0x0450);
    EXPECT_LT(reply.SoftwareVersion, kMonitorEOGVersion);
    EXPECT_EQ(reply.DeviceFlags, 1);
    ASSERT_TRUE(ParseAliveReply(QByteArray::fromHex("3C0051042001"), reply));
    EXPECT_EQ(reply.SoftwareVersion, kMonitorEOGVersion);
    EXPECT_EQ(reply.DeviceFlags, 0x0120);
    TAliveReply untouched;
    // The version bytes are present but the flags are cut off; the parser must refuse the reply
    // without leaving it half filled.
    EXPECT_FALSE(ParseAliveReply(QByteArray::fromHex("3C005104"), untouched));
    EXPECT_EQ(untouched.SoftwareVersion, 0);
}

TEST(EOGStimulusRules, AutoRangeLimitsAndDimUp)
{
    struct TCase
    {
        const char *Min, *Max;
        int ARMin, ARMax;
    };
    // Numbers are limited to 0..99 and returned in ascending order: 150 and 20 give 20 and 99.
    // Unreadable texts give 0 and 90, and blanks around a number are ignored.
    for (const TCase c : {TCase{"95", "10", 10, 95}, TCase{"150", "20", 20, 99}, TCase{"abc", "", 0, 90},
                          TCase{"-5", "0", 0, 0}, TCase{" 12 ", "99", 12, 99}, TCase{"0", "100", 0, 99}}) {
        SCOPED_TRACE(std::string(c.Min) + "-" + c.Max);
        const TAutoRangeLimits limits = AutoRangeLimits(QLatin1String(c.Min), QLatin1String(c.Max));
        EXPECT_EQ(limits.ARMin, c.ARMin);
        EXPECT_EQ(limits.ARMax, c.ARMax);
    }
    // The result is limited to 0..9, in line with the 9000 ms ceiling of the G380 command; text
    // that is no number gives 0.
    EXPECT_EQ(DimUpSeconds(QStringLiteral("4")), 4);
    EXPECT_EQ(DimUpSeconds(QStringLiteral("10")), 9);
    EXPECT_EQ(DimUpSeconds(QStringLiteral("-1")), 0);
    EXPECT_EQ(DimUpSeconds(QStringLiteral("x")), 0);
}
