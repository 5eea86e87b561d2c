/*
 * Exercises two ini classes, one that goes to disk on each write and one that holds its text in
 * memory until UpdateFile, along with OpenExtIniFile, which settles the path and the read-only
 * state, and SafeIniName. The typical test puts exact bytes into a temporary folder, acts through
 * the class and compares the bytes afterwards, so line ends, key order and spelling are part of
 * what is fixed here. Number and date texts depend on the process-wide FormatSettings, so a test
 * that changes them has to put them back before it ends.
 */
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_names.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/temp_folder_test.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class ExtIniFile : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first because m_file is built from m_dir; a fatal failure
        // there ends this SetUp before the path is formed.
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        m_file = m_dir.filePath("test.ini");
    }
    // Just a path: no file exists under it until a test writes one.
    QString m_file;
};

TEST_F(ExtIniFile, ReadsFloatsWithEitherSeparatorAndRestoresTheProcessSeparator)
{
    WriteBytes(m_file, "[F]\r\ncomma=2,5\r\npoint=2.5\r\nboth=1,234.5\r\nempty=\r\ntext=abc\r\nneg=-0,125\r\n");
    TExtInifile ini(m_file);
    TExtMemInifile mem(m_file);
    // A third character shows that reading depends on neither the process separator nor on it
    // being one of the accepted two.
    const TDecimalSeparatorGuard process(QLatin1Char(';')); // neither of the two
    struct Case
    {
        const char *key;
        double expected;
    } cases[] = {{"comma", 2.5}, {"point", 2.5},  {"both", -7},   {"empty", -7},
                 {"text", -7},   {"missing", -7}, {"neg", -0.125}};
    // -7 is the default and occurs nowhere in the file, so it marks a text that was refused.
    // "1,234.5" mixes both separators and is refused as a whole, not read as 1234.5. The separator
    // is checked after each key because a failed parse has to restore it too.
    for (const Case &c : cases) {
        EXPECT_EQ(ini.ReadFloat("F", c.key, -7), c.expected) << c.key;
        EXPECT_EQ(mem.ReadFloat("f", c.key, -7), c.expected) << c.key;
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(';')) << c.key;
    }
    EXPECT_EQ(ini.ReadFloatInRange("F", "comma", 0.01, 100, 1), 2.5);
    // 2.5 lies above the limit 2.4, so the default 1 comes back, not the nearest limit.
    EXPECT_EQ(ini.ReadSingleInRange("F", "comma", 0.01f, 2.4f, 1), 1.0f);
    EXPECT_EQ(mem.ReadFloatInRange("F", "both", 0, 100, 1), 1.0);
}

TEST_F(ExtIniFile, WritesFloatsWithAPointWhateverTheProcessSeparator)
{
    TExtInifile ini(m_file);
    TExtMemInifile mem(m_dir.filePath("mem.ini"));
    {
        // The guard ends with this block, so the texts below are read back after the separator has
        // been restored.
        const TDecimalSeparatorGuard process(QLatin1Char(','));
        ini.WriteFloat("F", "v", 2.5);
        mem.WriteFloat("F", "v", -0.125);
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    }
    EXPECT_EQ(ini.ReadString("F", "v", ""), "2.5");
    EXPECT_EQ(mem.ReadString("F", "v", ""), "-0.125");
    // The memory class has to be flushed before its file can be compared.
    mem.UpdateFile();
    EXPECT_EQ(ReadBytes(m_dir.filePath("mem.ini")), QByteArray("[F]\r\nv=-0.125\r\n"));
}

TEST_F(ExtIniFile, WritesHexAndExponentTexts)
{
    TExtInifile ini(m_file);
    TExtMemInifile mem(m_dir.filePath("mem.ini"));
    const TDecimalSeparatorGuard process(QLatin1Char(','));
    ini.WriteHex("Controls", "LogLevel", 255, 8);
    // The digit count is a minimum: 255 with 8 is padded to $000000FF, while 0x1ABCD with 2 keeps
    // its five digits.
    ini.WriteHex("Controls", "Short", 0x1ABCD, 2);
    // The exponent form keeps four significant digits and at least two exponent digits, so 123.456
    // becomes 1.235E+02, with a point despite the comma set above.
    ini.WriteFloatExp("F", "exp", 123.456f);
    ini.WriteFloatF("F", "fixed", 2.345, TFloatFormat::ffFixed, 15, 2);
    mem.WriteFloatExp("F", "exp", -0.0009765625f); // 2^-10, exact in single precision
    EXPECT_EQ(ini.ReadString("Controls", "LogLevel", ""), "$000000FF");
    EXPECT_EQ(ini.ReadString("Controls", "Short", ""), "$1ABCD");
    // The "$" prefix is understood on reading, so a hex text survives the round trip as an
    // integer.
    EXPECT_EQ(ini.ReadInteger("Controls", "LogLevel", 0), 255);
    EXPECT_EQ(ini.ReadString("F", "exp", ""), "1.235E+02");
    EXPECT_EQ(ini.ReadString("F", "fixed", ""), "2.35");
    EXPECT_EQ(mem.ReadString("F", "exp", ""), "-9.766E-04");
}

TEST_F(ExtIniFile, ReadsIntegersBooleansAndRangesWithoutWriting)
{
    const QByteArray bytes("[I]\r\nfive=5\r\ntwenty=20\r\nmax=10000\r\nabove=10001\r\nhex=$14\r\nc=0x10\r\n"
                           "bad=12abc\r\nzero=0\r\nseven=7\r\n");
    WriteBytes(m_file, bytes);
    TExtInifile ini(m_file);
    struct Case
    {
        const char *key;
        // Both limits belong to the range, so 20 and 10000 are accepted. A value outside it gives
        // the default 400 and is not clamped: 5 yields 400, not 20. Hex $14 is converted to 20
        // before the range check.
        int expected;
    } ranges[] = {{"five", 400}, {"twenty", 20}, {"max", 10000},  {"above", 400},
                  {"hex", 20},   {"bad", 400},   {"missing", 400}};
    for (const Case &c : ranges)
        EXPECT_EQ(ini.ReadIntegerInRange("I", c.key, 20, 10000, 400), c.expected) << c.key;
    EXPECT_EQ(ini.ReadInteger("I", "c", -1), 16);
    // A number followed by letters is refused entirely; the leading 12 is not used.
    EXPECT_EQ(ini.ReadInteger("I", "bad", -1), -1);
    EXPECT_FALSE(ini.ReadBool("I", "zero", true));
    // A boolean is read as a number, and any nonzero value such as 7 counts as true. "12abc" is no
    // number, so the two checks after this one get back whichever default they pass.
    EXPECT_TRUE(ini.ReadBool("I", "seven", false));
    EXPECT_TRUE(ini.ReadBool("I", "bad", true));
    EXPECT_FALSE(ini.ReadBool("I", "bad", false));

    TExtMemInifile mem(m_file);
    for (const Case &c : ranges)
        EXPECT_EQ(mem.ReadIntegerInRange("I", c.key, 20, 10000, 400), c.expected) << c.key;
    EXPECT_EQ(ReadBytes(m_file), bytes);
}

TEST_F(ExtIniFile, ReadOrAddWritesTheDefaultBack)
{
    WriteBytes(m_file, "[Main]\r\nTwo= 2 \r\nThree=3\r\nWord=abc\r\nCase=Abc\r\nFloat=2,5\r\nFlag=0\r\n");
    TExtInifile ini(m_file);
    // The write back happens when the result equals the default, whether the key was missing or
    // already held that value. Missing keys are appended to the section in call order, which fixes
    // the order of the expected bytes below.
    EXPECT_EQ(ini.ReadOrAddInteger("Main", "Missing", 2), 2); // written
    EXPECT_EQ(ini.ReadOrAddInteger("Main", "Two", 2), 2);     // written again, so " 2 " becomes "2"
    EXPECT_EQ(ini.ReadOrAddInteger("Main", "Three", 2), 3);   // left alone
    EXPECT_EQ(ini.ReadOrAddString("Main", "Empty", ""), "");
    EXPECT_EQ(ini.ReadOrAddString("Main", "Word", "abc"), "abc");
    EXPECT_EQ(ini.ReadOrAddString("Main", "Case", "abc"), "Abc"); // case-sensitive: not the default
    EXPECT_EQ(ini.ReadOrAddFloat("Main", "Float", 1), 2.5);       // always written back with "."
    // The stored 0 differs from the default true, so it is returned and Flag stays as it is; the
    // missing NewFlag is stored as 1.
    EXPECT_EQ(ini.ReadOrAddBool("Main", "Flag", true), false);
    EXPECT_EQ(ini.ReadOrAddBool("Main", "NewFlag", true), true);
    EXPECT_EQ(ReadBytes(m_file), QByteArray("[Main]\r\nTwo=2\r\nThree=3\r\nWord=abc\r\nCase=Abc\r\nFloat=2.5\r\n"
                                            "Flag=0\r\nMissing=2\r\nEmpty=\r\nNewFlag=1\r\n"));
}

TEST_F(ExtIniFile, AReadOnlyFileStaysByteIdentical)
{
    // Bare line feeds and a comment line let the byte comparison notice a rewrite that merely
    // normalises the text.
    const QByteArray bytes("; protected\n[Main]\nKey=1\nFloat=2,5\n[Other]\nx=1\n");
    WriteBytes(m_file, bytes);
    SetFileMode(m_file, 0444);
    auto ini = OpenExtIniFile(m_file, 0);
    ASSERT_TRUE(ini->ReadOnly());
    EXPECT_EQ(ini->FileName(), m_file);
    // The default is still returned although it cannot be stored.
    EXPECT_EQ(ini->ReadOrAddInteger("Main", "Missing", 2), 2);
    EXPECT_EQ(ini->ReadOrAddString("Main", "Name", "none"), "none");
    EXPECT_EQ(ini->ReadOrAddBool("Main", "Flag", true), true);
    EXPECT_EQ(ini->ReadOrAddFloat("Main", "Float", 1), 2.5);
    ini->WriteString("Main", "Key", "2");
    ini->WriteInteger("Main", "Key", 3);
    ini->WriteBool("Main", "Key", false);
    ini->WriteFloat("Main", "Key", 1.5);
    ini->WriteFloatExp("Main", "Key", 1.5f);
    ini->WriteHex("Main", "Key", 255, 8);
    ini->WriteDateTime("Info", "LastAccess", 45000.5);
    // These two used to act on a read-only file.
    ini->EraseSection("Other");
    ini->DeleteKey("Main", "Key");
    EXPECT_EQ(ReadBytes(m_file), bytes);
    // The skipped writes leave no trace in later reads either, so callers see what is on disk.
    EXPECT_EQ(ini->ReadString("Main", "Key", ""), "1");
}

TEST_F(ExtIniFile, ARefusedWriteRaisesWithTheErrorNumber)
{
    // No write bits: refused even for the superuser, unless the read-only flag skips it first.
    const QByteArray bytes("[Main]\r\nKey=1\r\n");
    WriteBytes(m_file, bytes);
    SetFileMode(m_file, 0444);
    // Constructed directly, not through OpenExtIniFile, so the write is really attempted and fails
    // with EACCES where the previous test saw it skipped.
    TExtInifile ini(m_file);
    struct Case
    {
        const char *what;
        std::function<void()> write;
    } cases[] = {
        {"WriteString", [&] { ini.WriteString("Main", "Key", "2"); }},
        {"WriteInteger", [&] { ini.WriteInteger("Main", "Key", 2); }},
        {"ReadOrAddInteger", [&] { ini.ReadOrAddInteger("Main", "New", 2); }},
        {"EraseSection", [&] { ini.EraseSection("Main"); }},
        {"DeleteKey", [&] { ini.DeleteKey("Main", "Key"); }},
    };
    for (const Case &c : cases) {
        try {
            c.write();
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << c.what << " did not raise";
        } catch (const EIniFileException &e) {
            EXPECT_EQ(e.ErrorCode(), EACCES) << c.what;
            EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ini %1, error %2").arg(m_file).arg(EACCES));
        }
    }
    EXPECT_EQ(ReadBytes(m_file), bytes);

    // The class does not create folders itself; that is what flag 1 of OpenExtIniFile is for.
    TExtInifile nowhere(m_dir.filePath("missing/folder/x.ini"));
    try {
        nowhere.WriteString("A", "k", "v");
        ADD_FAILURE() << "a missing folder did not raise";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.ErrorCode(), ENOENT);
    }
}

TEST_F(ExtIniFile, OpensExistingFilesWithTheirReadOnlyState)
{
    WriteBytes(m_file, "[Main]\r\n");
    SetFileMode(m_file, 0444);
    EXPECT_TRUE(OpenExtIniFile(m_file, 0)->ReadOnly());
    if (::geteuid() == 0) {
        // The superuser does not lift a protection; flag 2 then leaves the file read-only.
        auto protectedIni = OpenExtIniFile(m_file, 2);
        EXPECT_TRUE(protectedIni->ReadOnly());
        protectedIni->WriteString("Main", "k", "1");
        EXPECT_EQ(ReadBytes(m_file), QByteArray("[Main]\r\n"));
        SetFileMode(m_file, 0644);
    }
    // For an ordinary user the file is still 0444 here, so flag 2 has to lift the protection
    // itself. As root the mode was set by hand just above.
    auto writable = OpenExtIniFile(m_file, 2);
    EXPECT_FALSE(writable->ReadOnly());
    writable->WriteString("Main", "k", "1");
    EXPECT_EQ(ReadBytes(m_file), QByteArray("[Main]\r\nk=1\r\n"));
    // Nothing is stamped on a file that exists.
    EXPECT_FALSE(writable->ValueExists("Info", "LastAccess"));
}

TEST_F(ExtIniFile, CreatesMissingFoldersAndStampsTheNewFile)
{
    // Neither "one" nor "two" exists yet, so flag 1 has to create the whole chain.
    const QString path = m_dir.filePath("one/two/new.ini");
    auto ini = OpenExtIniFile(path, 1);
    EXPECT_EQ(ini->FileName(), path);
    EXPECT_FALSE(ini->ReadOnly());
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(ini->ValueExists("Info", "LastAccess"));
    // The stamp depends on the clock and the format settings, so the test checks that it is there
    // and not its text.
    EXPECT_FALSE(ini->ReadString("Info", "LastAccess", "").isEmpty());
    EXPECT_TRUE(ReadBytes(path).startsWith("[Info]\r\nLastAccess="));
}

TEST_F(ExtIniFile, FallsBackToTheBareNameWithoutAFolder)
{
    // Redirects the profile folder into the temporary one, so the fallback does not write into the
    // real user's configuration. It has to stay in force until the last access through the bare
    // name.
    const TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
    auto ini = OpenExtIniFile(m_dir.filePath("none/x.ini"), 0); // no flag 1: the folder stays missing
    // FileName reports the bare name, not the place it resolves to.
    EXPECT_EQ(ini->FileName(), "x.ini");
    EXPECT_FALSE(ini->ReadOnly());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("none")));
    // Windows resolves the bare name in its own folder; here the system profile folder.
    ini->WriteString("A", "k", "1");
    EXPECT_EQ(ReadBytes(m_dir.filePath("config/Ostrel/x.ini")), QByteArray("[A]\r\nk=1\r\n"));
    EXPECT_EQ(OpenExtIniFile("x.ini", 2)->FileName(), "x.ini");
}

// A folder that cannot be made writable: the superuser can make any folder writable, so as
// root the check runs in a child process that has become an ordinary user.
TEST_F(ExtIniFile, AWriteProtectedFolderWithFlag2FallsBackToTheBareName)
{
    const QString folder = m_dir.filePath("protected");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The child runs under another user id and needs to pass through the temporary folder to reach
    // the protected one.
    SetFileMode(m_dir.path(), 0755);
    SetFileMode(folder, 0555);
    const QString path = folder + "/x.ini";
    // Returns a bit mask, because a forked child can hand its result to the parent just through
    // the exit status. A status of 5, for example, means that the fallback was wrong (1) and that
    // the file was created (4).
    auto check = [&]() -> int {
        int failures = 0;
        auto must = OpenExtIniFile(path, 2);
        failures |= (must->FileName() != "x.ini" || must->ReadOnly()) ? 1 : 0;
        auto plain = OpenExtIniFile(path, 0); // without flag 2 the folder is used, read-only
        failures |= (plain->FileName() != path || !plain->ReadOnly()) ? 2 : 0;
        failures |= QFileInfo::exists(path) ? 4 : 0;
        return failures;
    };
    if (::geteuid() != 0) {
        if (QFileInfo(folder).isWritable()) GTEST_SKIP() << "the folder is writable for this user";
        EXPECT_EQ(check(), 0);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, since after giving up the superuser id the process may no
        // longer do so. 100 cannot be confused with a check result, which is at most 7. _exit
        // skips the exit handlers and the stdio buffers inherited from the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(check());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child was not ended by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
    EXPECT_EQ(QFileInfo(folder).permissions() & QFileDevice::WriteOwner, 0) << "the folder was changed";
}

TEST_F(ExtIniFile, ReadsDatesInTheSettingsOrder)
{
    WriteBytes(m_file, "[D]\r\ndt=05/03/2024 13:07:09\r\nd=05/03/2024\r\nt=13:07\r\nbad=31/02/2024\r\n"
                       "iso=2024-03-05\r\n");
    TExtInifile ini(m_file);
    TFormatSettings &settings = FormatSettings();
    // A copy, while settings is a reference to the process-wide object. The checks below are
    // EXPECT and not ASSERT because an early return would skip the restore at the end.
    const TFormatSettings saved = settings;
    settings.ShortDateFormat = "dd/mm/yyyy";
    settings.DateSeparator = '/';
    settings.TimeSeparator = ':';
    const TDateTime date = EncodeDate(2024, 3, 5);
    // A TDateTime counts days, with the time of day as the fraction, so date and time can simply
    // be added.
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("D", "dt", -1), date + EncodeTime(13, 7, 9, 0));
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("D", "d", -1), date);
    EXPECT_DOUBLE_EQ(ini.ReadDate("D", "d", -1), date);
    EXPECT_DOUBLE_EQ(ini.ReadTime("D", "t", -1), EncodeTime(13, 7, 0, 0));
    // An impossible day is refused and gives the default; it does not roll over into March.
    EXPECT_EQ(ini.ReadDate("D", "bad", -1), -1);
    EXPECT_EQ(ini.ReadDate("D", "iso", -1), -1);
    EXPECT_EQ(ini.ReadDate("D", "missing", -1), -1);
    settings.ShortDateFormat = "m/d/yyyy";
    // The same text 05/03/2024 now means 3 May, and the single-letter m and d still accept two
    // digits.
    EXPECT_DOUBLE_EQ(ini.ReadDate("D", "d", -1), EncodeDate(2024, 5, 3));
    settings.ShortDateFormat = "yyyy-mm-dd";
    // The separator has to change along with the order, or the dashes in the text would not match.
    settings.DateSeparator = '-';
    EXPECT_DOUBLE_EQ(ini.ReadDate("D", "iso", -1), date);
    settings = saved;
}

TEST_F(ExtIniFile, WritesDateTimesThatReadBack)
{
    TExtInifile ini(m_file);
    const TDateTime value = EncodeDate(2024, 3, 5) + EncodeTime(13, 7, 9, 0);
    ini.WriteDateTime("Info", "LastAccess", value);
    // The value carries a time of day, yet the read below has to give back the bare day.
    ini.WriteDate("Info", "Date", value);
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("Info", "LastAccess", -1), value);
    EXPECT_DOUBLE_EQ(ini.ReadDate("Info", "Date", -1), EncodeDate(2024, 3, 5));
}

TEST_F(ExtIniFile, TheFileBaseSeesOtherWritersAtOnce)
{
    // Both objects exist before anything is written, so neither can rely on content picked up when
    // it was constructed.
    TExtInifile first(m_file);
    TExtInifile second(m_file);
    first.WriteString("Main", "A", "1");
    // Section lookup ignores case, so the key joins the existing [Main], whose first spelling is
    // kept; the key keeps its own lower-case b.
    second.WriteString("MAIN", "b", "2");
    EXPECT_EQ(first.ReadString("main", "B", ""), "2");
    QStringList list;
    first.ReadSection("Main", list);
    EXPECT_EQ(list, (QStringList{"A", "b"}));
    // The list still holds the key names from before, so this also shows that its old content is
    // replaced.
    first.ReadSections(list);
    EXPECT_EQ(list, QStringList{"Main"});
    first.ReadSectionValues("Main", list);
    EXPECT_EQ(list, (QStringList{"A=1", "b=2"}));
    EXPECT_TRUE(first.SectionExists("main"));
    first.DeleteKey("Main", "A");
    first.EraseSection("Main");
    EXPECT_FALSE(second.SectionExists("Main"));
    first.UpdateFile();
    EXPECT_EQ(ReadBytes(m_file), QByteArray());
}

TEST_F(ExtIniFile, TheMemoryFileWritesOnlyOnUpdate)
{
    WriteBytes(m_file, "; model\n[Step1]\nName=Flash\n");
    TExtMemInifile mem(m_file);
    EXPECT_EQ(mem.ReadString("STEP1", "name", ""), "Flash");
    mem.WriteString("step1", "Count", "3");
    mem.WriteFloat("Step2", "Gain", 0.5);
    EXPECT_EQ(ReadBytes(m_file), QByteArray("; model\n[Step1]\nName=Flash\n"));
    mem.UpdateFile();
    // The flush turns the bare line feeds into CRLF, keeps the comment line and sets a blank line
    // before the added section. The key added as "step1" lands under the existing [Step1].
    EXPECT_EQ(ReadBytes(m_file),
              QByteArray("; model\r\n[Step1]\r\nName=Flash\r\nCount=3\r\n\r\n[Step2]\r\nGain=0.5\r\n"));

    QStringList lines;
    mem.GetStrings(lines);
    EXPECT_EQ(lines, (QStringList{"; model", "[Step1]", "Name=Flash", "Count=3", "", "[Step2]", "Gain=0.5"}));
    TExtMemInifile copy(m_dir.filePath("copy.ini"));
    // The lines come back exactly as given, spaces around "=" included, while the lookup ignores
    // those spaces and the case.
    copy.SetStrings({"[A]", "x = 1", ""});
    EXPECT_EQ(copy.ReadInteger("a", "X", 0), 1);
    copy.GetStrings(lines);
    EXPECT_EQ(lines, (QStringList{"[A]", "x = 1", ""}));
    // The blank line after the key goes away with the section, so no lines are left.
    copy.EraseSection("A");
    copy.GetStrings(lines);
    EXPECT_TRUE(lines.isEmpty());
}

TEST(IniNames, ReplacesWhatWouldEndOrSplitALine)
{
    EXPECT_EQ(SafeIniName("Profile 1"), "Profile 1");
    EXPECT_EQ(SafeIniName("a;b=c[d]e"), "a_b_c_d_e");
    // Replacement is one for one, so the trailing CR and tab give two underscores and the length
    // of the name stays the same.
    EXPECT_EQ(SafeIniName(QString("x") + QChar(0x0A) + "y" + QChar(0x0D) + QChar(0x09)), "x_y__");
    EXPECT_EQ(SafeIniName(QString::fromUtf8("Grün")), QString::fromUtf8("Grün"));
}
