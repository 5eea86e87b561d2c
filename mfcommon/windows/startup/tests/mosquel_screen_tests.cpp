/*
 * Checks how the start reacts to the size of the screen. RunChild describes a screen in a
 * temporary file, starts this executable again with the test Child as its only test, and hands
 * over the switches through the environment. Child launches the program and prints tagged lines,
 * which RunChild parses into a TChildResult for the two rule tests. The tags in both places must
 * match exactly, because a line that fits none is ignored and its flag stays false.
 */
#include "mfcommon/windows/startup/tests/mosquel_fixture.h"
#include "platform/testkit/child_process.h"
#include "platform/testkit/files.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

// The screen is the platform's, fixed for a process: each screen rule runs the program in a
// child process of this test program on an offscreen screen of that size. The child is this
// test with the switches in OSTREL_MOSQUEL_PROBE; it prints what the program showed and made.
namespace {
constexpr char kProbeVariable[] = "OSTREL_MOSQUEL_PROBE";

class MosquelScreen : public MosquelFixture
{
protected:
    // What RunChild parsed from the child's output. A child that printed nothing leaves all flags
    // false, so EXPECT_FALSE on Forms proves little by itself; the expected Terminated shows that
    // output arrived.
    struct TChildResult
    {
        QStringList Boxes;
        bool Forms = false;
        bool Terminated = false;
        bool SLO = false;
    };

    static TChildResult RunChild(int Width, int Height, const QStringList &Arguments)
    {
        // Holds screen.json and deletes it when RunChild returns, so it must outlive the child's
        // run.
        QTemporaryDir dir;
        EXPECT_TRUE(dir.isValid());
        const QString screen = dir.filePath(QStringLiteral("screen.json"));
        WriteText(screen, QStringLiteral(R"({"screens": [{"name": "Probe", "x": 0, "y": 0, "width": %1, "height": %2, )"
                                         R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                              .arg(Width)
                              .arg(Height));
        QProcess child;
        EndWithTest(child);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
        env.insert(QString::fromLatin1(kProbeVariable), Arguments.join(QLatin1Char(' ')));
        child.setProcessEnvironment(env);
        // Without the filter the child would also run the tests that call RunChild and start
        // further children.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=MosquelScreen.Child")});
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        TChildResult result;
        // The output also carries gtest's own lines, which match no tag. A message box text with a
        // line break would keep only its first line.
        for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("BOX: ")))
                result.Boxes << line.mid(5);
            else if (line == QLatin1String("FORMS: 1"))
                result.Forms = true;
            else if (line == QLatin1String("TERMINATED: 1"))
                result.Terminated = true;
            else if (line == QLatin1String("SLO: 1"))
                result.SLO = true;
        }
        return result;
    }
};

const QString kSmallScreen = QStringLiteral("The display resolution must be >= 800x600 pixel to run this program!");
const QString kSloScreen = QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!");
} // namespace

TEST_F(MosquelScreen, Child)
{
    // Asks whether the variable is set, not whether it has content, since the 800-pixel runs pass
    // no switches.
    if (!qEnvironmentVariableIsSet(kProbeVariable)) GTEST_SKIP() << "runs as the child of the screen tests";
    const QString arguments = qEnvironmentVariable(kProbeVariable);
    Launch(arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    for (const QString &box : Boxes())
        std::printf("BOX: %s\n", qPrintable(box));
    // One missing form is enough for 0, so a start that stops halfway does not count as complete.
    const bool forms = m_program->Database() && m_program->Analysis() && m_program->Measure();
    std::printf("FORMS: %d\nTERMINATED: %d\nSLO: %d\n", forms ? 1 : 0, m_program->Terminated() ? 1 : 0,
                GeneralData().SLOEnabled ? 1 : 0);
    std::fflush(stdout);
}

TEST_F(MosquelScreen, AScreenBelow800WideEndsTheProgramAfterItsMessage)
{
    const TChildResult narrow = RunChild(799, 600, {});
    EXPECT_TRUE(narrow.Boxes.contains(kSmallScreen)) << narrow.Boxes.join(QLatin1Char('|')).toStdString();
    // The program ends at its message: no further form is made, and no message loop runs.
    EXPECT_FALSE(narrow.Forms);
    EXPECT_TRUE(narrow.Terminated);

    const TChildResult wide = RunChild(800, 600, {});
    EXPECT_FALSE(wide.Boxes.contains(kSmallScreen));
}

TEST_F(MosquelScreen, TheScanningLaserOptionWarnsUpTo1000LinesAndStaysSet)
{
    // The pair pins the limit between 1000 and 1001 lines, although the message text speaks of
    // 1024.
    const TChildResult low = RunChild(1280, 1000, {QStringLiteral("zqslo")});
    EXPECT_TRUE(low.Boxes.contains(kSloScreen));
    EXPECT_TRUE(low.SLO);

    const TChildResult high = RunChild(1280, 1001, {QStringLiteral("zqslo")});
    EXPECT_FALSE(high.Boxes.contains(kSloScreen));
    EXPECT_TRUE(high.SLO);
}
