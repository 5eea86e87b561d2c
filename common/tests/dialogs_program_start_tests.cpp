/*
 * Checks the helpers that deal with the world around the program: starting programs, opening
 * targets on the desktop, printer readiness, waits, INI files and raw buffers. The programs
 * started are real Unix tools, and the files written go to temporary folders. Desktop, printers
 * and clock are replaced by objects that the tests script and that last for one scope. The waits
 * are proved by the clock moving and by queued handlers running or being held back.
 */
#include "common/dialogs/buffers.h"
#include "common/dialogs/ini_strings.h"
#include "common/dialogs/program_start.h"
#include "common/dialogs/waits.h"
#include "common/testkit/test_printers.h"
#include "platform/clock/clock.h"
#include "platform/testkit/files.h"
#include "platform/testkit/stepping_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(DialogsExecute, EndedProgramsAreTrueWhateverTheirExitCode)
{
    struct Case
    {
        const char *commandLine;
        int exitCode;
    };
    // The return value tells whether the program ran to its end, and the program's own verdict
    // goes into exitCode. So /bin/false gives true with exit code 1.
    const Case cases[] = {
        {"/bin/true", 0},
        {"/bin/false", 1},
        {"/bin/sh -c \"exit 3\"", 3},
        // A quoted blank stays inside its argument: one argument after $0, so exit 7.
        {"/bin/sh -c \"test $# = 1 && exit 7\" zero \"a b\"", 7},
    };
    for (const Case &c : cases) {
        // No case expects -1, so an exit code that was not written shows up in the comparison.
        int exitCode = -1;
        EXPECT_TRUE(ExecuteAndWait(QString::fromUtf8(c.commandLine), {}, {}, &exitCode)) << c.commandLine;
        EXPECT_EQ(exitCode, c.exitCode) << c.commandLine;
    }
}

TEST(DialogsExecute, ProgramsThatDoNotStartOrDieAreFalse)
{
    EXPECT_FALSE(ExecuteAndWait(QStringLiteral("/nonexistent/program")));
    EXPECT_FALSE(ExecuteAndWait(QStringLiteral("no-such-program-on-the-path --help")));
    EXPECT_FALSE(ExecuteAndWait(QString()));
    // The program itself exists here; the missing working folder alone keeps it from starting.
    EXPECT_FALSE(ExecuteAndWait(QStringLiteral("/bin/true"), {}, QStringLiteral("/nonexistent/folder")));
    // Killed by a signal: there is no exit code to read.
    EXPECT_FALSE(ExecuteAndWait(QStringLiteral("/bin/sh -c \"kill -9 $$\"")));
}

TEST(DialogsExecute, NoShellStandsBetween)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A shell would run two commands and expand the variable; without one touch gets the text.
    ASSERT_TRUE(ExecuteAndWait(QStringLiteral("/usr/bin/touch \"a;touch b\" $HOME"), {}, dir.path()));
    // The touch command makes one file for each argument, so the file names show how the command
    // line was split.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a;touch b"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("$HOME"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));
}

TEST(DialogsExecute, WorkingFolderAndEnvironmentReachTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The shell is named as the program here, so it does expand $FOO, and the output shows that
    // the variable has reached the child's environment.
    ASSERT_TRUE(ExecuteAndWait(QStringLiteral("/bin/sh -c \"echo $FOO > out.txt; pwd >> out.txt\""),
                               {QStringLiteral("FOO=bar baz")}, dir.path()));
    // The shell reports its folder with symbolic links resolved, so the expected path is made
    // canonical before the comparison.
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("out.txt"))),
              QByteArray("bar baz\n") + QDir(dir.path()).canonicalPath().toUtf8() + "\n");
}

TEST(DialogsExecute, HandlersRunWhileTheProgramRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString flag = dir.filePath(QStringLiteral("go"));
    // The program ends only once a handler of ours has run inside the wait.
    QTimer::singleShot(0, [&] {
        // An empty file is enough, because the program only tests whether it exists.
        QFile f(flag);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    });
    int exitCode = -1;
    // The shell loop gives up after 3000 rounds of 0.01 s, about 30 seconds. A wait that ran no
    // handlers would therefore end with a failing exit code instead of hanging.
    EXPECT_TRUE(ExecuteAndWait(QStringLiteral("/bin/sh -c \"i=0; while [ ! -e go ] && [ $i -lt 3000 ]; do sleep 0.01; "
                                              "i=$((i+1)); done; test -e go\""),
                               {}, dir.path(), &exitCode));
    EXPECT_EQ(exitCode, 0);
}

TEST(DialogsShellOpen, TargetsBecomeUrlsForTheDesktop)
{
    QList<QUrl> opened;
    bool answer = true;
    // The answer is captured by reference, so changing the variable later on scripts a desktop
    // that refuses to open the target.
    TScopedShellOpener opener([&](const QUrl &url) {
        opened << url;
        return answer;
    });
    EXPECT_TRUE(ShellOpen(nullptr, QStringLiteral("https://example.org/help?x=1")));
    EXPECT_TRUE(ShellOpen(nullptr, QStringLiteral("mailto:support@example.org")));
    EXPECT_TRUE(ShellOpen(nullptr, QStringLiteral("www.example.org")));
    EXPECT_TRUE(ShellOpen(nullptr, QStringLiteral("/tmp/manual 1.pdf")));
    // A target of blanks is refused before the opener is asked, which is why six calls leave only
    // five recorded URLs.
    EXPECT_FALSE(ShellOpen(nullptr, QStringLiteral("  ")));
    answer = false;
    EXPECT_FALSE(ShellOpen(nullptr, QStringLiteral("/tmp/x.pdf")));
    ASSERT_EQ(opened.size(), 5);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/help?x=1")));
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("mailto:support@example.org")));
    EXPECT_EQ(opened[2], QUrl(QStringLiteral("http://www.example.org")));
    // A plain path becomes a file URL. It is built with fromLocalFile so that the blank in the
    // name is taken as part of the path.
    EXPECT_EQ(opened[3], QUrl::fromLocalFile(QStringLiteral("/tmp/manual 1.pdf")));
}

TEST(DialogsShellOpen, ExistingOnlyTriesFilesThatExist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("_trace.log"));
    QList<QUrl> opened;
    TScopedShellOpener opener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    // The file does not exist yet, so the call must fail without asking the opener at all.
    EXPECT_FALSE(ShellOpenExisting(nullptr, file));
    EXPECT_TRUE(opened.isEmpty());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(ShellOpenExisting(nullptr, file));
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(file)}));
}

TEST(DialogsProgramStart, AppDirIsTheProgramFolderWithASlash)
{
    // Qt returns the folder without a closing slash. With the slash added, a file name can be
    // appended directly.
    EXPECT_EQ(GetAppDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

TEST(DialogsProgramStart, OnlyADefaultPrinterThatAnswersIsReady)
{
    struct Case
    {
        const char *What;
        QStringList Names;
        QString Default;
        bool Answering, Ready;
    };
    const QString ward = QStringLiteral("Ward");
    // Ready takes both a default printer and an answer from it. The first two cases do answer but
    // have no default, and the last has a default that is silent.
    for (const Case &c : {Case{"no printer", {}, QString(), true, false},
                          Case{"a printer without a default", {ward}, QString(), true, false},
                          Case{"the default printer answers", {ward}, ward, true, true},
                          Case{"the default printer does not answer", {ward}, ward, false, false}}) {
        TTestPrinters printers(c.Names, c.Default);
        printers.Answering = c.Answering;
        EXPECT_EQ(IsPrinterReady(), c.Ready) << c.What;
    }
}

TEST(DialogsWaits, MessageWaitRunsHandlersUntilTheClockHasMoved)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    int ticks = 0;
    QTimer timer;
    // Each tick moves the clock on by 100 ms: the wait must see ten of them.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        clock.Advance(100);
    });
    // An interval of 0 fires whenever the event loop runs, so the clock moves only if the wait
    // processes events. Otherwise the call below would not return.
    timer.start(0);
    WaitMsProcessingMessages(1000);
    // Ten ticks of 100 ms make up the 1000 ms. More are allowed, because further ticks may run
    // before the wait looks at the clock again.
    EXPECT_GE(ticks, 10);
    EXPECT_GE(clock.NowMs(), 1000);
}

TEST(DialogsWaits, BusyWaitProcessesNoMessages)
{
    // A clock moved by a handler would stand still in a wait that runs no handlers, so this one
    // advances by being read.
    TSteppingClock clock(1); // a millisecond on every look, for waits that process nothing
    TScopedClock scoped(clock);
    bool handlerRan = false;
    QTimer::singleShot(0, [&] { handlerRan = true; });
    BusyWaitMs(250);
    EXPECT_GE(clock.Ms(), 250);
    EXPECT_FALSE(handlerRan);
    // The handler was only held back and not lost: it runs as soon as events are processed again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(handlerRan);
}

TEST(DialogsIniStrings, WriteCreatesTheFolderUnlessOnlyExistingFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("sub/folder/cis.ini"));
    QString value;
    // The flag set to true restricts the write to files that exist. The refusal must leave no
    // trace, not even the outer folder.
    EXPECT_FALSE(
        WriteIniFileString(file, QStringLiteral("Paths"), QStringLiteral("Export"), true, QStringLiteral("x")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("sub"))));
    EXPECT_FALSE(ReadIniFileString(file, QStringLiteral("Paths"), QStringLiteral("Export"), value));

    // With the flag off, both missing folder levels and the file are created.
    EXPECT_TRUE(WriteIniFileString(file, QStringLiteral("Paths"), QStringLiteral("Export"), false,
                                   QStringLiteral("/srv/exchange")));
    EXPECT_TRUE(ReadIniFileString(file, QStringLiteral("Paths"), QStringLiteral("Export"), value));
    EXPECT_EQ(value, QStringLiteral("/srv/exchange"));
    // The file exists by now, so the restricted write goes through.
    EXPECT_TRUE(
        WriteIniFileString(file, QStringLiteral("Paths"), QStringLiteral("Import"), true, QStringLiteral("/srv/in")));
    // Raw bytes are compared to fix the CR LF line ends and the order of the keys, with the new
    // key placed after the existing one.
    EXPECT_EQ(ReadBytes(file), QByteArray("[Paths]\r\nExport=/srv/exchange\r\nImport=/srv/in\r\n"));

    // Writing an empty value succeeds, but it reads back like a missing key: the result is false,
    // and the variable is emptied instead of keeping /srv/exchange.
    EXPECT_TRUE(WriteIniFileString(file, QStringLiteral("Paths"), QStringLiteral("Empty"), true, QString()));
    EXPECT_FALSE(ReadIniFileString(file, QStringLiteral("Paths"), QStringLiteral("Empty"), value));
    EXPECT_TRUE(value.isEmpty());
}

TEST(DialogsIniStrings, RefusedWriteIsFalse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("locked.ini"));
    ASSERT_TRUE(WriteIniFileString(file, QStringLiteral("A"), QStringLiteral("B"), false, QStringLiteral("1")));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_FALSE(WriteIniFileString(file, QStringLiteral("A"), QStringLiteral("B"), true, QStringLiteral("2")));
    QString value;
    // The refused write must leave the file readable and the old value in place.
    EXPECT_TRUE(ReadIniFileString(file, QStringLiteral("A"), QStringLiteral("B"), value));
    EXPECT_EQ(value, QStringLiteral("1"));
}

TEST(DialogsBuffers, ReallocGivesAFreshZeroedBlockOrNil)
{
    float *samples = nullptr;
    // The size is given in bytes, hence the multiplication, and the pointer variable itself is
    // updated by the call.
    ReallocBuffer(samples, 64 * sizeof(float));
    ASSERT_NE(samples, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(samples[i], 0.0f);
    // Writing the last element makes use of the whole requested size, not just its beginning.
    samples[63] = 1.0f;
    // A size of zero and a negative size both leave a null pointer; the second call also starts
    // from one.
    ReallocBuffer(samples, 0);
    EXPECT_EQ(samples, nullptr);
    ReallocBuffer(samples, -5);
    EXPECT_EQ(samples, nullptr);

    float block[2] = {1, 2};
    float *borrowed = block;
    // The pointer refers to an array on the stack, so ClearPointer may only reset the variable and
    // must not free what it points to.
    ClearPointer(borrowed);
    EXPECT_EQ(borrowed, nullptr);
    ClearStackArea();
}

} // namespace
