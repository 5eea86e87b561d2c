/*
 * Runs one test of the current test program again in a child process with a screen of chosen size,
 * and carries the results back as text. RunScreenChild describes the screen, sets the environment
 * and parses the child's standard output. The child gets its command line from IsScreenChild and
 * answers through the Print functions, whose line formats must stay in step with that parser.
 */
#include "common/testkit/program_screen.h"

#include "platform/testkit/child_process.h"
#include "platform/testkit/files.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

TScreenChildResult RunScreenChild(const char *ProbeVariable, const QString &ChildTest, int Width, int Height,
                                  const QStringList &Arguments)
{
    // Deleted with its screen file on return, so the child has to be waited for inside this
    // function.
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
    // Never empty, so an empty command line still marks the child.
    env.insert(QString::fromLatin1(ProbeVariable), Arguments.join(QLatin1Char(' ')) + QLatin1Char(' '));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + ChildTest});
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    TScreenChildResult result;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // The prefixes are tested before the flag ending, so a box text that ends in ": 1" stays a
        // box. "Ready: 1" gives the flag "Ready"; lines with 0 and other test output fall through.
        if (line.startsWith(QLatin1String("BOX: ")))
            result.Boxes << line.mid(5);
        else if (line.startsWith(QLatin1String("LOG: ")))
            result.Log << line.mid(5);
        else if (line.endsWith(QLatin1String(": 1")))
            result.Flags << line.chopped(3);
    }
    return result;
}

bool IsScreenChild(const char *ProbeVariable, QStringList &Arguments)
{
    if (!qEnvironmentVariableIsSet(ProbeVariable)) return false;
    // Splits at the spaces the parent joined with, so an argument must not contain one. The
    // parent's trailing space yields no argument.
    Arguments = qEnvironmentVariable(ProbeVariable).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return true;
}

void PrintScreenBoxes(const QStringList &Boxes)
{
    // Works on a copy; a box has to stay on one line because the parent splits at line feeds.
    for (QString box : Boxes)
        std::printf(
            "BOX: %s\n",
            qPrintable(box.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
}

void PrintScreenLog(const QStringList &Lines)
{
    for (const QString &line : Lines)
        std::printf("LOG: %s\n", qPrintable(line));
    std::fflush(stdout);
}

void PrintScreenFlag(const char *Name, bool Value)
{
    std::printf("%s: %d\n", Name, Value ? 1 : 0);
    std::fflush(stdout);
}
