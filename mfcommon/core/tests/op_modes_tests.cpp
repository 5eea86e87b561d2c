/*
 * Checks how the operating-mode word is built from a command-line value and the keys of the
 * mfOpModes section, how absent keys are written back, how the word is logged, and how a mask is
 * tested against it. The fixture gives each test an empty ini and puts the global word back
 * afterwards.
 */
#include "mfcommon/core/tests/modes_fixture.h"

#include "common/testkit/ini_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
class OpModes : public ModesFixture
{
};

struct TWordCase
{
    uint32_t CmdLine;
    QByteArray Section;
    uint32_t Word;
};
} // namespace

TEST_F(OpModes, TheWordFromTheCommandLineAndTheIniKeys)
{
    // Flicker counts as on when its key is absent, so Flicker=0 takes 0x20 away: 0x40131 becomes
    // 0x40111. Stim_LED=1 adds 0x10000, and 0x40 only while Flicker is on.
    const std::vector<TWordCase> cases{
        {0, "", 0x40131},
        {0, "[mfOpModes]\nStim_LED=1\n", 0x40131 | 0x10000 | 0x40},
        {0, "[mfOpModes]\nStim_LED=1\nFlicker=0\n", 0x40111 | 0x10000},
        {0, "[mfOpModes]\nFlicker=1\n", 0x40131},
        {0, "[mfOpModes]\nFlicker=0\n", 0x40111},
        {0, "[mfOpModes]\nVECP=1\nSOK=1\nStim_SLO=1\nStim_HRA=1\nDartBoard=1\n", 0x40131 | 0x2 | 0x8 | 0x600 | 0x20000},
        {MfOp::CmdERG, "", 0x1040131},
        {MfOp::CmdVEP, "", 0x2040131},
        {MfOp::CmdLED, "[mfOpModes]\nStim_LED=1\n", 0x4040131 | 0x10040},
    };
    for (const TWordCase &c : cases) {
        SetIni(c.Section);
        ReadMfOpModes(c.CmdLine);
        EXPECT_EQ(MfOpModes(), c.Word) << c.Section.constData();
    }
}

TEST_F(OpModes, MissingKeysAreAddedWithTheirDefaults)
{
    ReadMfOpModes(0);
    const QStringList keys{"mfOpModes/DartBoard=0", "mfOpModes/Flicker=1",  "mfOpModes/SOK=0", "mfOpModes/Stim_HRA=0",
                           "mfOpModes/Stim_LED=0",  "mfOpModes/Stim_SLO=0", "mfOpModes/VECP=0"};
    // The comparison is ordered, so the expected keys stand in alphabetical order.
    QStringList entries = IniEntries(IniPath()).filter(QStringLiteral("mfOpModes/"));
    EXPECT_EQ(entries, keys);
}

TEST_F(OpModes, TheWordIsLoggedAsWorkflow)
{
    GeneralData().LogMask = 0x8000;
    ReadMfOpModes(MfOp::CmdERG);
    ASSERT_FALSE(DebugLog().isEmpty());
    EXPECT_TRUE(DebugLog().last().endsWith(QStringLiteral("Set mf mode to 0x01040131")))
        << DebugLog().last().toStdString();
}

TEST_F(OpModes, AnyBitOfTheMaskCounts)
{
    // One shared bit is enough; a mask of 0 shares none.
    SetMfOpModes(MfOp::Pattern | MfOp::Flicker);
    EXPECT_TRUE(IsMfOpModeSet(MfOp::Flicker | MfOp::CmdERG));
    EXPECT_TRUE(IsMfOpModeSet(MfOp::Pattern));
    EXPECT_FALSE(IsMfOpModeSet(MfOp::LedFlicker | MfOp::SOK));
    EXPECT_FALSE(IsMfOpModeSet(0));
}
