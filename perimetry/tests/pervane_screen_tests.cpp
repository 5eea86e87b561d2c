/*
 * Checks how the program's start responds to the size of the display. A screen rule asks for a
 * child with a width, a height and switches; there the Child test launches the program and prints
 * its message boxes, log lines and flags. The rule then reads them back by name from the
 * TScreenChildResult, so a flag printed by Child and the name a rule asks for must agree.
 */
#include "common/testkit/program_screen.h"
#include "perimetry/tests/pervane_fixture.h"

#include <gtest/gtest.h>

// Each screen rule runs the program in a child of this test program (common/testkit/
// program_screen.h) with the switches in OSTREL_PERVANE_PROBE.
namespace {
constexpr char kProbeVariable[] = "OSTREL_PERVANE_PROBE";

class PervaneScreen : public PervaneFixture
{
protected:
    static TScreenChildResult RunChild(int Width, int Height, const QStringList &Arguments)
    {
        // The string has to match the suite and name of the Child test below, so rename them
        // together.
        return RunScreenChild(kProbeVariable, QStringLiteral("PervaneScreen.Child"), Width, Height, Arguments);
    }
};

const QString kSmallScreen = QStringLiteral("The display resolution must be >= 1024x786 pixel to run this program!");
const QString kSloScreen = QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!");
} // namespace

TEST_F(PervaneScreen, Child)
{
    QStringList arguments;
    if (!IsScreenChild(kProbeVariable, arguments)) GTEST_SKIP() << "runs as the child of the screen tests";
    ResetDebugLog();
    // Set before Launch because the parameter lines are logged during the start.
    GeneralData().LogMask = 0x1FFFF;
    Launch(arguments);
    PrintScreenBoxes(Boxes());
    PrintScreenLog(LogTexts());
    PrintScreenFlag("FORMS", m_program->Database() && m_program->Analysis() && m_program->Measure());
    PrintScreenFlag("TERMINATED", m_program->Terminated());
    PrintScreenFlag("SLO", perimetry::ProgramSwitches().SLOOption);
}

TEST_F(PervaneScreen, AScreenBelow1024WideEndsTheProgramAfterItsMessage)
{
    const TScreenChildResult narrow = RunChild(1000, 768, {});
    EXPECT_TRUE(narrow.Boxes.contains(kSmallScreen)) << narrow.Boxes.join(QLatin1Char('|')).toStdString();
    // The forms are made all the same, and the message loop is left out.
    EXPECT_TRUE(narrow.Flag(QStringLiteral("FORMS")));
    EXPECT_TRUE(narrow.Flag(QStringLiteral("TERMINATED")));

    // With the height still 768, the width alone decides between the two runs.
    const TScreenChildResult wide = RunChild(1024, 768, {});
    EXPECT_FALSE(wide.Boxes.contains(kSmallScreen));
    EXPECT_FALSE(wide.Flag(QStringLiteral("TERMINATED")));
}

TEST_F(PervaneScreen, TheScanningLaserOptionWarnsUpTo1000LinesAndStaysSet)
{
    // The width of 1280 is enough here, so the 1000 lines alone bring the warning. The log line is
    // then absent although the switch stays set.
    const TScreenChildResult low = RunChild(1280, 1000, {QStringLiteral("zqslo")});
    EXPECT_TRUE(low.Boxes.contains(kSloScreen));
    EXPECT_FALSE(low.Log.contains(QStringLiteral("Param: ZQ SLO")));
    EXPECT_TRUE(low.Flag(QStringLiteral("SLO")));

    const TScreenChildResult high = RunChild(1280, 1024, {QStringLiteral("ZQSLO")});
    EXPECT_FALSE(high.Boxes.contains(kSloScreen));
    EXPECT_TRUE(high.Log.contains(QStringLiteral("Param: ZQ SLO")));
    EXPECT_TRUE(high.Flag(QStringLiteral("SLO")));
}
