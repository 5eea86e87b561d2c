#include "common/testkit/program_screen.h"
#include "fullfield/recording/tests/vantrel_fixture.h"

#include <gtest/gtest.h>

// Each screen rule runs the program in a child of this test program (common/testkit/
// program_screen.h) with the switches in OSTREL_VANTREL_PROBE.
namespace {
constexpr char kProbeVariable[] = "OSTREL_VANTREL_PROBE";

class VantrelScreen : public VantrelFixture
{
protected:
    static TScreenChildResult RunChild(int Width, int Height, const QStringList &Arguments)
    {
        return RunScreenChild(kProbeVariable, QStringLiteral("VantrelScreen.Child"), Width, Height, Arguments);
    }
};
} // namespace

TEST_F(VantrelScreen, Child)
{
    QStringList arguments;
    if (!IsScreenChild(kProbeVariable, arguments)) GTEST_SKIP() << "runs as the child of the screen tests";
    LayOutBase(SysIni());
    Launch(arguments);
    PrintScreenBoxes(Boxes());
    PrintScreenFlag("MAIN", m_program->Port() != nullptr);
    PrintScreenFlag("SLO", ProgramSwitches().ZQSLO);
}

TEST_F(VantrelScreen, ASmallScreenEndsTheProgramAfterItsMessage)
{
    const TScreenChildResult result = RunChild(800, 800, {});
    EXPECT_TRUE(result.Boxes.contains(QStringLiteral("DAVIdidi requires at least 1024x768 screen resolution")));
    EXPECT_FALSE(result.Flag(QStringLiteral("MAIN")));
}

TEST_F(VantrelScreen, TheScanningLaserOptionNeedsMoreThan900Lines)
{
    const TScreenChildResult low = RunChild(1280, 900, {QStringLiteral("zqslo")});
    EXPECT_TRUE(low.Boxes.contains(
        QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!")));
    EXPECT_FALSE(low.Flag(QStringLiteral("SLO")));
    EXPECT_TRUE(low.Flag(QStringLiteral("MAIN")));

    const TScreenChildResult high = RunChild(1280, 901, {QStringLiteral("zqslo")});
    EXPECT_FALSE(high.Boxes.contains(
        QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!")));
    EXPECT_TRUE(high.Flag(QStringLiteral("SLO")));
}
