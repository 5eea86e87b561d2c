#include "common/testkit/program_screen.h"
#include "mfcommon/windows/startup/tests/mosquel_fixture.h"

#include <gtest/gtest.h>

// Each screen rule runs the program in a child of this test program (common/testkit/
// program_screen.h) with the switches in OSTREL_MOSQUEL_PROBE.
namespace {
constexpr char kProbeVariable[] = "OSTREL_MOSQUEL_PROBE";

class MosquelScreen : public MosquelFixture
{
protected:
    static TScreenChildResult RunChild(int Width, int Height, const QStringList &Arguments)
    {
        return RunScreenChild(kProbeVariable, QStringLiteral("MosquelScreen.Child"), Width, Height, Arguments);
    }
};

const QString kSmallScreen = QStringLiteral("The display resolution must be >= 800x600 pixel to run this program!");
const QString kSloScreen = QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!");
} // namespace

TEST_F(MosquelScreen, Child)
{
    QStringList arguments;
    if (!IsScreenChild(kProbeVariable, arguments)) GTEST_SKIP() << "runs as the child of the screen tests";
    Launch(arguments);
    PrintScreenBoxes(Boxes());
    PrintScreenFlag("FORMS", m_program->Database() && m_program->Analysis() && m_program->Measure());
    PrintScreenFlag("TERMINATED", m_program->Terminated());
    PrintScreenFlag("SLO", GeneralData().SLOEnabled);
}

TEST_F(MosquelScreen, AScreenBelow800WideEndsTheProgramAfterItsMessage)
{
    const TScreenChildResult narrow = RunChild(799, 600, {});
    EXPECT_TRUE(narrow.Boxes.contains(kSmallScreen)) << narrow.Boxes.join(QLatin1Char('|')).toStdString();
    // The program ends at its message: no further form is made, and no message loop runs.
    EXPECT_FALSE(narrow.Flag(QStringLiteral("FORMS")));
    EXPECT_TRUE(narrow.Flag(QStringLiteral("TERMINATED")));

    const TScreenChildResult wide = RunChild(800, 600, {});
    EXPECT_FALSE(wide.Boxes.contains(kSmallScreen));
}

TEST_F(MosquelScreen, TheScanningLaserOptionWarnsUpTo1000LinesAndStaysSet)
{
    const TScreenChildResult low = RunChild(1280, 1000, {QStringLiteral("zqslo")});
    EXPECT_TRUE(low.Boxes.contains(kSloScreen));
    EXPECT_TRUE(low.Flag(QStringLiteral("SLO")));

    const TScreenChildResult high = RunChild(1280, 1001, {QStringLiteral("zqslo")});
    EXPECT_FALSE(high.Boxes.contains(kSloScreen));
    EXPECT_TRUE(high.Flag(QStringLiteral("SLO")));
}
