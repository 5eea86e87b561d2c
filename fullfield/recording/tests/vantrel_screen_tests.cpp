/*
 * Checks what the program does on screens too small for it or for its scanning-laser option.
 * RunChild describes a screen in a file, starts this executable again with only the test Child
 * selected, and turns the printed lines into a TChildResult. The prefixes printed in Child and
 * those matched in RunChild must stay the same, since a line that matches none is dropped.
 */
#include "fullfield/recording/tests/vantrel_fixture.h"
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
// test with the switches in OSTREL_VANTREL_PROBE; it prints what the program showed.
namespace {
// Its presence, not its content, marks the child process: a run without switches sets it to an
// empty string.
constexpr char kProbeVariable[] = "OSTREL_VANTREL_PROBE";

class VantrelScreen : public VantrelFixture
{
protected:
    struct TChildResult
    {
        QStringList Boxes;
        bool MainWindow = false;
        bool SLO = false;
    };

    static TChildResult RunChild(int Width, int Height, const QStringList &Arguments)
    {
        // Declared before the process, so the directory with the screen file is removed only after
        // the child object is gone.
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
        // Child splits this at spaces again, so a switch must not contain one.
        env.insert(QString::fromLatin1(kProbeVariable), Arguments.join(QLatin1Char(' ')));
        child.setProcessEnvironment(env);
        // The filter names the fixture and the test; renaming either means changing it here.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=VantrelScreen.Child")});
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        TChildResult result;
        for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("BOX: ")))
                result.Boxes << line.mid(5);
            else if (line == QLatin1String("MAIN: 1"))
                result.MainWindow = true;
            else if (line == QLatin1String("SLO: 1"))
                result.SLO = true;
        }
        return result;
    }
};
} // namespace

TEST_F(VantrelScreen, Child)
{
    // In a normal run of the whole test program there is no screen to probe, so the test skips
    // itself.
    if (!qEnvironmentVariableIsSet(kProbeVariable)) GTEST_SKIP() << "runs as the child of the screen tests";
    LayOutBase(SysIni());
    const QString arguments = qEnvironmentVariable(kProbeVariable);
    Launch(arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    for (const QString &box : Boxes())
        std::printf("BOX: %s\n", qPrintable(box));
    // Without a main window Port() is null and MAIN prints 0, which RunChild leaves as false.
    std::printf("MAIN: %d\nSLO: %d\n", m_program->Port() ? 1 : 0, ProgramSwitches().ZQSLO ? 1 : 0);
    std::fflush(stdout);
}

TEST_F(VantrelScreen, ASmallScreenEndsTheProgramAfterItsMessage)
{
    const TChildResult result = RunChild(800, 800, {});
    EXPECT_TRUE(result.Boxes.contains(QStringLiteral("DAVIdidi requires at least 1024x768 screen resolution")));
    EXPECT_FALSE(result.MainWindow);
}

TEST_F(VantrelScreen, TheScanningLaserOptionNeedsMoreThan900Lines)
{
    // The limit lies between 900 and 901 lines. At 900 only the option is refused: the size still
    // meets the general minimum of 1024x768, so the main window opens.
    const TChildResult low = RunChild(1280, 900, {QStringLiteral("zqslo")});
    EXPECT_TRUE(low.Boxes.contains(
        QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!")));
    EXPECT_FALSE(low.SLO);
    EXPECT_TRUE(low.MainWindow);

    const TChildResult high = RunChild(1280, 901, {QStringLiteral("zqslo")});
    EXPECT_FALSE(high.Boxes.contains(
        QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!")));
    EXPECT_TRUE(high.SLO);
}
