/*
 * Checks the log through its free functions: which lines are kept, what header and configuration
 * dump come before them, and what reaches the saved files. A test puts the mask and the
 * configuration fields into GeneralData(), writes lines, and reads them back from ::DebugLog() or
 * from the files under logs. The configuration has to be set up before the first kept line,
 * because that line brings header and dump with it. The expected texts contain the fixture's fixed
 * time unless a test moves the clock.
 */
#include "common/tests/log_fixture.h"

#include "common/version/version_info.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format_settings.h"
#include "platform/paths/paths.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {
const QString kStars80(80, QLatin1Char('*'));
const QString kStars60(60, QLatin1Char('*'));

const QByteArray kProgIni = "[Information]\nStimVersion=SBC 4.2\n";
const QByteArray kSysIni = "[Basics]\nMenuVersion=V3.20\nSyncVersion=1\n"
                           "[MeasureHW]\nConnectorBoard=KB40-D\nBoard=ZQ LX\n"
                           "[USB_LX2C]\nHW Version=2.1\nSW Version=1.7\nRuri=R42\n"
                           "[Stimulators]\nGanzfeld=1\nPattern=0\nFlash=1\n";

// Fills the fields that the dump takes from GeneralData() rather than from the ini files. The
// paths and "Com2" appear literally in the expected lines, so both must change together.
// ChannelCount is fixed, so even a "2-Chan.-HW" line ends in "Channels: 4".
void SetHardware(bool stimulatorPC, uint8_t aduKind, uint8_t amplType)
{
    TGeneralData &data = GeneralData();
    data.BasePath = QStringLiteral("/srv/siro");
    data.UserDBPath = QStringLiteral("/srv/siro/redivedi");
    data.StimulatorPC = stimulatorPC;
    data.ComToStim = QStringLiteral("Com2");
    data.AduKind = TAduKind(aduKind);
    data.AmplType = amplType;
    data.ChannelCount = 4;
}

// The dump of kProgIni/kSysIni with SetHardware(true, 2, 1), after the operating-system line.
const QStringList kDumpTail = {
    QStringLiteral("Base directory  : /srv/siro"),
    QStringLiteral("Database version: REDIVEDI/BDE, root=/srv/siro/redivedi"),
    QStringLiteral("ZQ Menu version : V3.20 (sync, idle V3)"),
    QStringLiteral("Stimulator PC at: Com2"),
    QStringLiteral("Stimulator SW   : SBC 4.2"),
    QStringLiteral("Connector Board : KB40-D"),
    QStringLiteral("ADU Hardware    : ZQ LX"),
    QStringLiteral("ADU version     : HW=2.1, SW=1.7"),
    QStringLiteral("ADU Ruri        : R42"),
    QStringLiteral("Amplifier       : 4-Chan.-HW, Channels: 4"),
    QStringLiteral("Stimulators     : Ganzfeld, Flash "),
};

// Version, comment and file time come from live calls, so the expected header fits whatever build
// runs the test. `now` is the moment the log was started, not that of the latest line.
QStringList ExpectedHeader(const QString &levelText, TDateTime now)
{
    QStringList lines;
    lines << kStars80 << QStringLiteral("Logfile of: ") + ProgramFileName()
          << QStringLiteral("SW Version: ") + GetFullVersion() + QStringLiteral(" (") +
                 DateTimeToStr(GetFileLinkTime(ProgramFileName())) + QLatin1Char(')')
          << QStringLiteral("SW Comment: ") + GetVersionComment() << QStringLiteral("Language  : English");
    // The test runner passes its own arguments (the test filter).
    const QStringList arguments = QCoreApplication::arguments();
    // Argument 0 is the program path and is skipped. The others are joined by blanks with one more
    // at the end, so -a and -b give "-a -b ". Without arguments there is no Parameter line, and
    // the header has 9 lines instead of 10.
    if (arguments.size() > 1) lines << QStringLiteral("Parameter : ") + arguments.mid(1).join(QLatin1Char(' ')) + ' ';
    lines << QStringLiteral("Last chg  : ") << QStringLiteral("Started at: ") + DateTimeToStr(now) << levelText
          << kStars80;
    return lines;
}

int CountOf(const QStringList &lines, const QString &line)
{
    return int(lines.count(line));
}
} // namespace

// The fixture shares its name with the function DebugLog(). Inside a test body the plain name
// means the class, so the function has to be called as ::DebugLog().
class DebugLog : public LogFixture
{
};

TEST_F(DebugLog, MaskZeroKeepsNothingAndSavesNothing)
{
    // With the main form ready, the mask of 0 left by SetUp() is what has to keep the window shut.
    SetLogMainFormReady(true);
    WriteDebugLine(0x100, QStringLiteral("dropped"));
    WriteDebugLines(0xFFFFFFF, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(::DebugLog().isEmpty());
    EXPECT_EQ(LogWindow(), nullptr);
    SaveLogFile();
    FinalizeDebugLog();
    EXPECT_FALSE(QDir(Dir() + QStringLiteral("/logs")).exists());
}

TEST_F(DebugLog, WithoutTheWindowHookLinesStayInMemory)
{
    // Takes away the OpenWindow hook installed by SetUp(); with it, this mask and the ready flag
    // would open the window.
    SetDebugLogHooks({});
    GeneralData().LogMask = 0x100;
    SetLogMainFormReady(true);
    WriteDebugLine(0x100, QStringLiteral("kept"));
    EXPECT_EQ(LogWindow(), nullptr);
    EXPECT_EQ(::DebugLog().last(), QStringLiteral("13:04:05:678 SBC: kept"));
}

TEST_F(DebugLog, LinesCarryTimeAndTagOfTheirLevel)
{
    GeneralData().LogMask = 0x7FFFFFFF;
    struct Case
    {
        // The tag belongs to the exact level value: 0x1100 combines SBC (0x100) and DEV (0x1000)
        // and gets three blanks, while 0x4 has a tag of two blanks.
        int level;
        const char *tag;
    } cases[] = {
        {0x100, "SBC"},   {0x1100, "   "},   {0x4, "  "},        {0x1, "CFG"},       {0x800, "DBS"},
        {0x20000, "USB"}, {0x800000, "LED"}, {0x1000000, "XLT"}, {0x2000000, "PRN"}, {0x4000000, "   "},
    };
    for (const Case &c : cases) {
        WriteDebugLine(c.level, QStringLiteral("text"));
        EXPECT_EQ(::DebugLog().last(),
                  QStringLiteral("13:04:05:678 ") + QString::fromLatin1(c.tag) + QStringLiteral(": text"))
            << std::hex << c.level;
    }
}

TEST_F(DebugLog, TwoBitLevelIsKeptWithThreeBlanksAsTag)
{
    // One shared bit is enough to keep a line: 0x1100 & 0x100 = 0x100, whereas 0x1000 & 0x100 = 0
    // drops the second one. The tag still follows the full level, so it is blank and not SBC.
    GeneralData().LogMask = 0x100;
    WriteDebugLine(0x1100, QStringLiteral("two bits"));
    ASSERT_FALSE(::DebugLog().isEmpty());
    EXPECT_EQ(::DebugLog().last(), QStringLiteral("13:04:05:678    : two bits"));
    WriteDebugLine(0x1000, QStringLiteral("not in mask"));
    EXPECT_EQ(::DebugLog().last(), QStringLiteral("13:04:05:678    : two bits"));
}

TEST_F(DebugLog, TimeKeepsColonsAndPadsEveryField)
{
    GeneralData().LogMask = 0x8000;
    // The separator is a shared setting that TearDown() does not restore, so the test puts it back
    // itself. The log must keep its colons whatever is set here.
    const QChar separator = FormatSettings().TimeSeparator;
    FormatSettings().TimeSeparator = QLatin1Char('.');
    m_clock.SetNow(EncodeDate(2024, 3, 5) + EncodeTime(1, 2, 3, 4));
    WriteDebugLine(0x8000, QStringLiteral("early"));
    FormatSettings().TimeSeparator = separator;
    EXPECT_EQ(::DebugLog().last(), QStringLiteral("01:02:03:004 CMD: early"));
}

TEST_F(DebugLog, FirstLineStartsTheLogWithHeaderAndConfigurationDump)
{
    OpenConfig(kProgIni, kSysIni);
    SetHardware(true, 2, 1);
    GeneralData().LogMask = 0x1100;
    WriteDebugLine(0x1000, QStringLiteral("first"));

    QStringList expected = ExpectedHeader(QStringLiteral("Loglevel  : 0x00001100 (SBC DEV )"), m_clock.Now());
    const QStringList &log = ::DebugLog();
    // Guards the indexing that follows. With a 9-line header the blank is at 9, the title at 10,
    // the operating system at 11, the 11 lines of kDumpTail at 12 to 22, another blank at 23 and
    // the logged line at 24, which makes 25 lines.
    ASSERT_GT(log.size(), expected.size() + 4);
    EXPECT_EQ(log.mid(0, expected.size()), expected);
    qsizetype i = expected.size();
    EXPECT_EQ(log[i++], QString());
    EXPECT_EQ(log[i++], QStringLiteral("SIRO System configuration:"));
    EXPECT_TRUE(log[i++].startsWith(QStringLiteral("Operating System: ")));
    EXPECT_EQ(log.mid(i, kDumpTail.size()), kDumpTail);
    i += kDumpTail.size();
    ASSERT_EQ(log.size(), i + 2);
    EXPECT_EQ(log[i], QString());
    EXPECT_EQ(log[i + 1], QStringLiteral("13:04:05:678 DEV: first"));
}

TEST_F(DebugLog, ConfigurationDumpFollowsTheHardware)
{
    // Amplifier type 0 gives "2-Chan.-HW", 2 gives "4-Chan.-HW V2" without a channel count, and
    // the unknown 7 gives no line. ADU kind 3 adds the version and Ruri lines, with "?" for
    // missing versions; 0 and 1 add neither. A stimulator name is followed by a comma unless its
    // key is the last of the section, so A=1, B=1, C=0 ends as "A, B, " with the comma left over.
    struct Case
    {
        const char *name;
        QByteArray sysIni;
        bool stimulatorPC;
        uint8_t aduKind;
        uint8_t amplType;
        // The expected lines from the fifth on; title, operating system, base directory and
        // database version come first and are the same for the three cases.
        QStringList tail;
    } cases[] = {
        {"defaults",
         "",
         false,
         0,
         0,
         {QStringLiteral("ZQ Menu version : no sync, old idle"), QStringLiteral("Stimulator PC   : none"),
          QStringLiteral("Connector Board : KB40-C2"), QStringLiteral("ADU Hardware    : n/a"),
          QStringLiteral("Amplifier       : 2-Chan.-HW, Channels: 4"), QStringLiteral("Stimulators     : ")}},
        {"logger II without versions, last stimulator off",
         "[Basics]\nMenuVersion=V2\n[Stimulators]\nA=1\nB=1\nC=0\n",
         true,
         3,
         2,
         {QStringLiteral("ZQ Menu version : V2"), QStringLiteral("Stimulator PC at: Com2"),
          QStringLiteral("Stimulator SW   : not detected"), QStringLiteral("Connector Board : KB40-C2"),
          QStringLiteral("ADU Hardware    : n/a"), QStringLiteral("ADU version     : HW=?, SW=?"),
          QStringLiteral("ADU Ruri        : "), QStringLiteral("Amplifier       : 4-Chan.-HW V2"),
          QStringLiteral("Stimulators     : A, B, ")}},
        {"unknown amplifier adds no line",
         "[Stimulators]\nOnly=1\n",
         false,
         1,
         7,
         {QStringLiteral("ZQ Menu version : no sync, old idle"), QStringLiteral("Stimulator PC   : none"),
          QStringLiteral("Connector Board : KB40-C2"), QStringLiteral("ADU Hardware    : n/a"),
          QStringLiteral("Stimulators     : Only ")}},
    };
    for (const Case &c : cases) {
        OpenConfig("", c.sysIni);
        SetHardware(c.stimulatorPC, c.aduKind, c.amplType);
        QStringList lines;
        AppendSysConfigDump(lines);
        ASSERT_EQ(lines.size(), 4 + c.tail.size()) << c.name;
        EXPECT_EQ(lines[0], QStringLiteral("SIRO System configuration:")) << c.name;
        EXPECT_EQ(lines.mid(4), c.tail) << c.name;
        // Values are read without writing defaults back.
        QFile sysIni(SysIniPath());
        ASSERT_TRUE(sysIni.open(QIODevice::ReadOnly));
        EXPECT_EQ(sysIni.readAll(), c.sysIni) << c.name;
    }
    // SysIni is still open from the last round, so a null ProgIni alone is enough to replace the
    // whole dump by one line.
    GeneralData().ProgIni = nullptr;
    QStringList lines;
    AppendSysConfigDump(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Sys config: not initialized")});
}

TEST_F(DebugLog, LevelTextNamesTheTagsOfTheMask)
{
    // Tags are listed in rising bit order, each followed by a blank: 0x2000010 is SIL (0x10) and
    // then PRN (0x2000000). The two-blank tag of 0x4 thus shows as three blanks, while 0x4000000
    // has no tag and leaves the brackets empty.
    struct Case
    {
        int mask;
        const char *text;
    } cases[] = {
        {0, "Loglevel  : (off)"},
        {0x1100, "Loglevel  : 0x00001100 (SBC DEV )"},
        {0x3, "Loglevel  : 0x00000003 (CFG SYS )"},
        {0x4, "Loglevel  : 0x00000004 (   )"},
        {0x2000010, "Loglevel  : 0x02000010 (SIL PRN )"},
        {0x4000000, "Loglevel  : 0x04000000 ()"},
    };
    for (const Case &c : cases) {
        GeneralData().LogMask = c.mask;
        QStringList lines;
        AppendLogLevelText(lines);
        EXPECT_EQ(lines, QStringList{QString::fromLatin1(c.text)});
    }
}

TEST_F(DebugLog, LevelIndexIsOneBasedAndOneForNoEntry)
{
    // Level 0 gives 1, and so does a value without an entry such as 0x20 or the combined 0x1100,
    // so a result of 1 does not tell these apart.
    EXPECT_EQ(LogLevelIndex(0), 1);
    EXPECT_EQ(LogLevelIndex(0x1), 2);
    EXPECT_EQ(LogLevelIndex(0x100), 7);
    EXPECT_EQ(LogLevelIndex(0x2000000), 24);
    EXPECT_EQ(LogLevelIndex(0x1100), 1);
    EXPECT_EQ(LogLevelIndex(0x20), 1);
}

TEST_F(DebugLog, SilentMaskOpensNoWindowAndSavesTheWholeRun)
{
    OpenConfig(kProgIni, kSysIni);
    SetHardware(true, 2, 1);
    // Bit 0x10 keeps the window shut although the main form is ready and the hook is set; 0x8000
    // lets the lines through.
    GeneralData().LogMask = 0x10 | 0x8000;
    SetLogMainFormReady(true);
    WriteDebugLine(0x8000, QStringLiteral("one"));
    m_clock.Advance(250);
    WriteDebugLine(0x8000, QStringLiteral("two"));
    WriteDebugLine(0x100, QStringLiteral("not kept"));
    EXPECT_EQ(LogWindow(), nullptr);

    // This has to be a copy, because FinalizeDebugLog() empties the log after saving it.
    const QStringList kept = ::DebugLog();
    FinalizeDebugLog();
    EXPECT_TRUE(::DebugLog().isEmpty());
    ASSERT_EQ(LogFiles(), QStringList{QStringLiteral("log_240305_130405.txt")});
    const QStringList saved = LogFileLines(LogFiles().first());
    EXPECT_EQ(saved, kept);
    // The header carries the time of the first line. A TDateTime counts days, so the 250 ms
    // advanced since then are taken off as 250 / 86400000 of a day.
    const QStringList header =
        ExpectedHeader(QStringLiteral("Loglevel  : 0x00008010 (SIL CMD )"), m_clock.Now() - 250 / 86400000.0);
    EXPECT_EQ(saved.mid(0, header.size()), header);
    EXPECT_EQ(CountOf(saved, QStringLiteral("SIRO System configuration:")), 1);
    ASSERT_GE(saved.size(), 3);
    EXPECT_EQ(saved.mid(saved.size() - 3), (QStringList{QString(), QStringLiteral("13:04:05:678 CMD: one"),
                                                        QStringLiteral("13:04:05:928 CMD: two")}));
}

TEST_F(DebugLog, LogErrorAndSaveWithMaskZero)
{
    // A mask of 0 would drop an ordinary line, so this call switches on level 0x4 itself and
    // leaves it on. Its save then empties the log.
    LogErrorAndSave(QStringLiteral("Table not found"));
    EXPECT_EQ(GeneralData().LogMask, 0x4);
    EXPECT_TRUE(::DebugLog().isEmpty());
    ASSERT_EQ(LogFiles().size(), 1);
    const QStringList saved = LogFileLines(LogFiles().first());
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved.first(), kStars80);
    EXPECT_TRUE(saved.contains(QStringLiteral("Loglevel  : 0x00000004 (   )")));
    EXPECT_TRUE(saved.contains(QStringLiteral("Sys config: not initialized")));
    EXPECT_EQ(saved.last(), QStringLiteral("13:04:05:678   : Table not found"));

    // The first line after a save begins a new log with its own header, but the dump is not
    // repeated until the log is cleared.
    WriteDebugLine(0x4, QStringLiteral("later"));
    const QStringList &log = ::DebugLog();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), kStars80);
    EXPECT_FALSE(log.contains(QStringLiteral("Sys config: not initialized")));
    EXPECT_EQ(log.last(), QStringLiteral("13:04:05:678   : later"));
}

TEST_F(DebugLog, SavesInARowDumpAndIncludeOnceAndNeverOverwrite)
{
    OpenConfig(kProgIni, kSysIni);
    SetHardware(true, 2, 1);
    GeneralData().LogMask = 0x100 | 0x1;
    const QStringList progBlock = {kStars60, QStringLiteral("Included app-ini file: controls.ini"),
                                   QStringLiteral("[Information]"), QStringLiteral("StimVersion=SBC 4.2"), kStars60};

    WriteDebugLine(0x100, QStringLiteral("A"));
    // The three saves fall into the same second, and the file name has no finer part, so the later
    // ones get _2 and _3 instead of replacing the first.
    SaveLogFile();
    WriteDebugLine(0x100, QStringLiteral("B"));
    SaveLogFile();
    WriteDebugLine(0x100, QStringLiteral("C"));
    SaveLogFile();
    ASSERT_EQ(LogFiles(),
              (QStringList{QStringLiteral("log_240305_130405.txt"), QStringLiteral("log_240305_130405_2.txt"),
                           QStringLiteral("log_240305_130405_3.txt")}));

    const QStringList first = LogFileLines(QStringLiteral("log_240305_130405.txt"));
    EXPECT_EQ(CountOf(first, QStringLiteral("SIRO System configuration:")), 1);
    const qsizetype prog = first.indexOf(progBlock[1]);
    // indexOf() gives -1 for a missing line, and the comparison below also needs the star line at
    // prog - 1.
    ASSERT_GT(prog, 0);
    EXPECT_EQ(first.mid(prog - 1, progBlock.size()), progBlock);
    const qsizetype sys = first.indexOf(QStringLiteral("Included: SIRO system configuration file"));
    ASSERT_GT(sys, prog);
    EXPECT_EQ(first[sys - 1], kStars60);
    EXPECT_EQ(first[sys + 1], QStringLiteral("[Basics]"));
    EXPECT_EQ(first.last(), kStars60);
    EXPECT_LT(first.indexOf(QStringLiteral("13:04:05:678 SBC: A")), prog);

    for (const QString &name : {QStringLiteral("log_240305_130405_2.txt"), QStringLiteral("log_240305_130405_3.txt")}) {
        const QStringList later = LogFileLines(name);
        ASSERT_FALSE(later.isEmpty()) << qPrintable(name);
        EXPECT_EQ(later.first(), kStars80) << qPrintable(name);
        EXPECT_EQ(CountOf(later, QStringLiteral("Started at: ") + DateTimeToStr(m_clock.Now())), 1);
        EXPECT_EQ(CountOf(later, QStringLiteral("SIRO System configuration:")), 0) << qPrintable(name);
        EXPECT_EQ(CountOf(later, progBlock[1]), 0) << qPrintable(name);
    }
    EXPECT_EQ(LogFileLines(QStringLiteral("log_240305_130405_2.txt")).last(), QStringLiteral("13:04:05:678 SBC: B"));

    // Clearing starts over: dump and includes come back, in a file of the new second.
    ClearLog();
    m_clock.Advance(1000);
    WriteDebugLine(0x100, QStringLiteral("D"));
    SaveLogFile();
    ASSERT_EQ(LogFiles().size(), 4);
    EXPECT_EQ(LogFiles().last(), QStringLiteral("log_240305_130406.txt"));
    const QStringList cleared = LogFileLines(QStringLiteral("log_240305_130406.txt"));
    EXPECT_EQ(CountOf(cleared, QStringLiteral("SIRO System configuration:")), 1);
    EXPECT_EQ(CountOf(cleared, progBlock[1]), 1);
}

TEST_F(DebugLog, SystemInformationIsIncludedOnceWhenAsked)
{
    GeneralData().LogMask = 0x100 | 0x2;
    WriteDebugLine(0x100, QStringLiteral("A"));
    SaveLogFile();
    WriteDebugLine(0x100, QStringLiteral("B"));
    SaveLogFile();
    ASSERT_EQ(LogFiles().size(), 2);
    const QStringList first = LogFileLines(LogFiles()[0]);
    // A regular expression given to indexOf() must match the whole line, hence the ".+" for the
    // part that differs between machines.
    const qsizetype kernel = first.indexOf(QRegularExpression(QStringLiteral("Kernel      : .+")));
    ASSERT_GT(kernel, 0);
    EXPECT_TRUE(first.indexOf(QRegularExpression(QStringLiteral("Memory      : total [0-9]+ MB.*"))) > kernel);
    EXPECT_EQ(first.last(), kStars60);
    EXPECT_EQ(CountOf(first, kStars60), 2);
    EXPECT_EQ(CountOf(LogFileLines(LogFiles()[1]), kStars60), 0);
}

TEST_F(DebugLog, MissingIniFileIsSkippedByTheInclude)
{
    OpenConfig(kProgIni, kSysIni);
    GeneralData().LogMask = 0x100;
    WriteDebugLine(0x100, QStringLiteral("A"));
    QFile::remove(ProgIniPath());
    const qsizetype before = ::DebugLog().size();
    IncludeConfigFilesInLog();
    const QStringList added = ::DebugLog().mid(before);
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(added[1], QStringLiteral("Included: SIRO system configuration file"));
    EXPECT_EQ(CountOf(added, QStringLiteral("Included app-ini file: controls.ini")), 0);
}

TEST_F(DebugLog, FolderThatCannotBeMadeRaisesAndKeepsTheLog)
{
    // With a plain file in the folder's place, making "/logs" below it fails with ENOTDIR, even
    // for a user with full rights.
    const QString blocker = Dir() + QStringLiteral("/plain-file");
    WriteBytes(blocker, "x");
    SetLogBaseFolder(blocker);
    GeneralData().LogMask = 0x100;
    WriteDebugLine(0x100, QStringLiteral("kept"));
    try {
        SaveLogFile();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(blocker + QStringLiteral("/logs"))) << qPrintable(e.Message());
        EXPECT_TRUE(e.Message().contains(QStringLiteral("(error %1)").arg(ENOTDIR))) << qPrintable(e.Message());
    }
    // A successful save empties the log; a failed one must leave it, or these lines would be lost.
    EXPECT_EQ(::DebugLog().last(), QStringLiteral("13:04:05:678 SBC: kept"));

    // A later save to a usable folder loses nothing.
    SetLogBaseFolder(Dir());
    SaveLogFile();
    ASSERT_EQ(LogFiles().size(), 1);
    EXPECT_EQ(LogFileLines(LogFiles().first()).last(), QStringLiteral("13:04:05:678 SBC: kept"));
}
