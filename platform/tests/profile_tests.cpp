/*
 * Checks the ini profile code at two levels. The first tests work on a TProfileText in memory:
 * parsing, lookup, editing and the text that comes out. The ProfileFile tests then run the file
 * functions on real files in a temporary folder and compare raw bytes, modes and error numbers,
 * where 0 means success. The last tests let several writer processes change one file at the same
 * time.
 */
#include "concurrent_writers.h"
#include "platform/profile/private_profile.h"
#include "platform/profile/profile_text.h"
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

namespace {
// Each line is a case of its own: spaces around the equals sign and at the end, paired quotes that
// protect spaces, quotes that do not pair, a line without an equals sign, and comments both before
// the first section and inside one.
const char *const kSample = "; settings of the unit\r\n"
                            "[Main]\r\n"
                            "Port = COM3 \r\n"
                            "Name=\"  quoted  \"\r\n"
                            "Single='x'\r\n"
                            "Odd=\"x'\r\n"
                            "just a line\r\n"
                            "; trailing comment of Main\r\n"
                            "\r\n"
                            "[Other]\r\n"
                            "a=1\r\n";
} // namespace

TEST(ProfileText, ReadsCaseInsensitivelyWithTrimmedAndUnquotedValues)
{
    const TProfileText text(QString::fromLatin1(kSample));
    struct Case
    {
        // Section and key as the caller spells them. The expected "<default>" means that the
        // lookup must find nothing.
        const char *section, *key, *expected;
    } cases[] = {
        {"Main", "Port", "COM3"},
        {"MAIN", "port", "COM3"},
        {" main ", " PORT ", "COM3"},
        {"Main", "Name", "  quoted  "},
        {"Main", "Single", "x"},
        {"Main", "Odd", "\"x'"},
        {"other", "A", "1"},
        {"Main", "a", "<default>"},
        {"Missing", "Port", "<default>"},
        {"Main", "just a line", "<default>"},
        {"Main", "; trailing comment of Main", "<default>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text.ReadString(c.section, c.key, QStringLiteral("<default>")), QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;
    EXPECT_EQ(text.ReadSections(), (QStringList{"Main", "Other"}));
    // Lines that are not key and value pairs are left out, and the keys come back in the spelling
    // of the file.
    EXPECT_EQ(text.ReadSection("main"), (QStringList{"Port", "Name", "Single", "Odd"}));
    // Values are cleaned as in ReadString: "Port = COM3 " gives "Port=COM3", while Odd keeps its
    // quotes because they do not match.
    EXPECT_EQ(text.ReadSectionValues("Main"), (QStringList{"Port=COM3", "Name=  quoted  ", "Single=x", "Odd=\"x'"}));
    EXPECT_TRUE(text.SectionExists("OTHER"));
    EXPECT_TRUE(text.ValueExists("other", "a"));
    EXPECT_FALSE(text.ValueExists("other", "b"));
}

TEST(ProfileText, KeepsOrderCommentsAndUnknownLinesWhileWriting)
{
    TProfileText text(QString::fromLatin1(kSample));
    text.WriteString("MAIN", "port", "COM4"); // in place, keeps the spelling of the file
    text.WriteString("Main", "Added", "new"); // after the last key, before the comments
    text.WriteString("Other", "b", "2");
    text.WriteString("Third", "c", "3"); // a new section at the end
    // Only the line that was set is rebuilt, so "Port = COM3 " loses its spaces as "Port=COM4" and
    // the quotes of Name and Single stay. The new section is set off by an empty line.
    EXPECT_EQ(text.Text(), QString::fromLatin1("; settings of the unit\r\n"
                                               "[Main]\r\n"
                                               "Port=COM4\r\n"
                                               "Name=\"  quoted  \"\r\n"
                                               "Single='x'\r\n"
                                               "Odd=\"x'\r\n"
                                               "Added=new\r\n"
                                               "just a line\r\n"
                                               "; trailing comment of Main\r\n"
                                               "\r\n"
                                               "[Other]\r\n"
                                               "a=1\r\n"
                                               "b=2\r\n"
                                               "\r\n"
                                               "[Third]\r\n"
                                               "c=3\r\n"));
}

TEST(ProfileText, DeletesKeysAndErasesSections)
{
    // Section A appears twice, the second time as [a], and its first part holds one key as both x
    // and X.
    TProfileText text(QStringLiteral("[A]\nx=1\ny=2\nX=3\n\n[B]\nz=1\n\n[a]\nw=1\n[C]\n"));
    EXPECT_TRUE(text.DeleteKey("a", "X")); // both spellings of the key in the first section
    EXPECT_FALSE(text.DeleteKey("a", "missing"));
    // The w of the later [a] is not listed, since reading uses the first section of that name
    // only. EraseSection below removes both.
    EXPECT_EQ(text.ReadSection("A"), QStringList{"y"});
    EXPECT_TRUE(text.EraseSection("A")); // every section of that name
    EXPECT_FALSE(text.EraseSection("A"));
    // The input had bare LF endings; the text comes out with CR LF throughout.
    EXPECT_EQ(text.Text(), QStringLiteral("[B]\r\nz=1\r\n\r\n[C]\r\n"));
    // Matches the existing [C] without regard to case, so nothing is added; D is new and goes to
    // the end.
    text.AddSection("c");
    text.AddSection("D");
    EXPECT_EQ(text.ReadSections(), (QStringList{"B", "C", "D"}));
}

TEST(ProfileText, ALineBreakInAValueCannotForgeAKeyOrSection)
{
    TProfileText text;
    // Written as it is, this value would spread over three lines, the second a section header and
    // the third a key.
    text.WriteString("S", "Name", "evil\r\n[Controls]\nLogLevel=$FFFFFFFF");
    EXPECT_FALSE(text.SectionExists("Controls"));
    EXPECT_EQ(text.ReadSection("S"), QStringList{"Name"});
}

// Gives each test a path in a temporary folder of its own. The file does not exist until the test
// or a profile function writes it.
class ProfileFile : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function. The macro stops this
        // one as well, before m_dir is used.
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        m_file = m_dir.filePath("diroduro.ini");
    }
    QString m_file;
};

TEST_F(ProfileFile, WritesReachTheFileWithCrLfAndAcceptLfFiles)
{
    WriteBytes(m_file, "[Main]\nPort=COM3\n; keep me\n");
    EXPECT_EQ(ProfileReadString(m_file, "main", "PORT", "?"), "COM3");
    EXPECT_EQ(ProfileWriteString(m_file, "Main", "Baud", "9600"), 0);
    // One change converts the whole file to CR LF, not just the new line, and Baud goes after the
    // last key, ahead of the comment.
    EXPECT_EQ(ReadBytes(m_file), QByteArray("[Main]\r\nPort=COM3\r\nBaud=9600\r\n; keep me\r\n"));
    EXPECT_EQ(ProfileDeleteKey(m_file, "MAIN", "port"), 0);
    // Erasing a section that is not there counts as success and not as an error.
    EXPECT_EQ(ProfileEraseSection(m_file, "nothing"), 0);
    EXPECT_EQ(ReadBytes(m_file), QByteArray("[Main]\r\nBaud=9600\r\n; keep me\r\n"));
    EXPECT_EQ(ProfileReadSections(m_file), QStringList{"Main"});
    EXPECT_EQ(ProfileReadSection(m_file, "Main"), QStringList{"Baud"});
    EXPECT_EQ(ProfileReadSectionValues(m_file, "Main"), QStringList{"Baud=9600"});
    EXPECT_TRUE(ProfileValueExists(m_file, "main", "baud"));
    EXPECT_TRUE(ProfileSectionExists(m_file, "MAIN"));
    // Nothing else appears in the folder but the lock of the writers: no temporary file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{".diroduro.ini.lock", "diroduro.ini"}));
}

TEST_F(ProfileFile, AChangeThatChangesNothingLeavesTheBytesAlone)
{
    // The LF endings matter here: any rewrite would turn them into CR LF, so equal bytes prove
    // that the file was not written again.
    const QByteArray bytes("[Main]\nPort=COM3\n");
    WriteBytes(m_file, bytes);
    EXPECT_EQ(ProfileDeleteKey(m_file, "Main", "Missing"), 0);
    EXPECT_EQ(ProfileWriteString(m_file, "Main", "Port", "COM3"), 0);
    EXPECT_EQ(ReadBytes(m_file), bytes);
    // Deleting from a missing file creates nothing.
    const QString missing = m_dir.filePath("missing.ini");
    EXPECT_EQ(ProfileDeleteKey(missing, "Main", "Port"), 0);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(ProfileFile, EveryReadSeesTheFileAsItStandsNow)
{
    // Each step changes the file behind the reader's back, the first two at the same length
    // and within the same instant of its time stamps.
    struct Case
    {
        const char *bytes; // null: the file is removed
        const char *port;
    } cases[] = {
        {"[Main]\nPort=COM3\n", "COM3"},     {"[Main]\nPort=COM4\n", "COM4"},
        {"[Main]\r\nPort=COM4\r\n", "COM4"}, {nullptr, "?"},
        {"[Main]\nPort=COM3\n", "COM3"},
    };
    // A reader that kept the parsed text and compared only size and time could still answer COM3
    // at the second case.
    for (const Case &c : cases) {
        if (c.bytes)
            WriteBytes(m_file, c.bytes);
        else
            ASSERT_TRUE(QFile::remove(m_file));
        EXPECT_EQ(ProfileReadString(m_file, "Main", "Port", "?"), c.port) << (c.bytes ? c.bytes : "removed");
        // The file holds one key whenever it exists; a removed file reads as an empty section.
        EXPECT_EQ(ProfileReadSection(m_file, "Main").size(), c.bytes ? 1 : 0);
    }
    // A change made through the file functions themselves, and one made on the side after it.
    EXPECT_EQ(ProfileWriteString(m_file, "Main", "Port", "COM9"), 0);
    EXPECT_EQ(ProfileReadString(m_file, "Main", "Port", "?"), "COM9");
    WriteBytes(m_file, "[Main]\r\nPort=COM8\r\n");
    // The update has to start from the bytes on disk. Starting from the text of the earlier write
    // would bring COM9 back and lose COM8.
    EXPECT_EQ(ProfileWriteString(m_file, "Main", "Baud", "9600"), 0);
    EXPECT_EQ(ReadBytes(m_file), QByteArray("[Main]\r\nPort=COM8\r\nBaud=9600\r\n"));
}

TEST_F(ProfileFile, ReadsWindows1252AndWritesUtf8)
{
    // The byte FC is "ü" in Windows-1252 and never occurs in valid UTF-8, so it shows which
    // encoding the file has.
    WriteBytes(m_file, QByteArray("[Patient]\r\nName=M\xFCller\r\n"));
    EXPECT_EQ(ProfileReadString(m_file, "Patient", "Name", ""), QString::fromUtf8("Müller"));
    EXPECT_EQ(ProfileWriteString(m_file, "Patient", "City", QString::fromUtf8("Zürich")), 0);
    // The save converts the untouched Name line too: its single byte FC becomes C3 BC. Otherwise
    // the file would mix two encodings.
    EXPECT_EQ(ReadBytes(m_file), QByteArray("[Patient]\r\nName=M\xC3\xBCller\r\nCity=Z\xC3\xBCrich\r\n"));
}

TEST_F(ProfileFile, KeepsPermissionsAndCreatesNewFilesWithTheModeAsked)
{
    WriteBytes(m_file, "[A]\r\n");
    // Unlike the mode given when a file is created, chmod is not reduced by the umask, so the file
    // has exactly 0640 before the write.
    ASSERT_EQ(::chmod(QFile::encodeName(m_file).constData(), 0640), 0);
    EXPECT_EQ(ProfileWriteString(m_file, "A", "k", "v"), 0);
    EXPECT_EQ(FileMode(m_file), 0640);

    const QString secret = m_dir.filePath("secret.ini");
    EXPECT_EQ(ProfileUpdate(
                  secret, [](TProfileText &t) { t.WriteString("S", "Design", "0A1B"); }, 0600),
              0);
    EXPECT_EQ(FileMode(secret), 0600);
    EXPECT_EQ(ProfileReadString(secret, "S", "Design", ""), "0A1B");
}

TEST_F(ProfileFile, RefusesAFileWithoutWriteBitsAndAMissingFolder)
{
    // The superuser too: a file without write bits is read-only.
    const QByteArray bytes("[A]\r\nk=1\r\n");
    WriteBytes(m_file, bytes);
    // The kernel lets root write such a file regardless of its mode, so under root EACCES has to
    // come from the profile code looking at the write bits.
    ASSERT_EQ(::chmod(QFile::encodeName(m_file).constData(), 0444), 0);
    EXPECT_EQ(ProfileWriteString(m_file, "A", "k", "2"), EACCES);
    EXPECT_EQ(ProfileEraseSection(m_file, "A"), EACCES);
    EXPECT_EQ(ReadBytes(m_file), bytes);
    EXPECT_EQ(FileMode(m_file), 0444);

    // Parent folders of a path given in full are not created.
    EXPECT_EQ(ProfileWriteString(m_dir.filePath("no/such/folder.ini"), "A", "k", "1"), ENOENT);
}

TEST_F(ProfileFile, WritesThroughASymbolicLink)
{
    const QString real = m_dir.filePath("real.ini");
    WriteBytes(real, "[A]\r\n");
    ASSERT_TRUE(QFile::link(real, m_file));
    EXPECT_EQ(ProfileWriteString(m_file, "A", "k", "1"), 0);
    // Renaming a new file over the link would replace it with a plain file and leave real.ini at
    // its old content.
    EXPECT_TRUE(QFileInfo(m_file).isSymLink());
    EXPECT_EQ(ReadBytes(real), QByteArray("[A]\r\nk=1\r\n"));
}

TEST_F(ProfileFile, ABareNameLivesInTheSystemProfileFolder)
{
    // Keeps the test out of the user's real profile folder, because a bare name is resolved below
    // the config folder and not the working folder.
    const TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    EXPECT_EQ(ProfileFilePath("bare.ini"), m_dir.filePath("Ostrel/bare.ini"));
    EXPECT_EQ(ProfileWriteString("bare.ini", "A", "k", "1"), 0);
    EXPECT_EQ(ReadBytes(m_dir.filePath("Ostrel/bare.ini")), QByteArray("[A]\r\nk=1\r\n"));
    EXPECT_EQ(ProfileReadString("bare.ini", "A", "k", ""), "1");
}

TEST_F(ProfileFile, TwoProcessesWritingOneFileLoseNoKey)
{
    WriteConcurrently(m_file, 2, 200);
}

TEST_F(ProfileFile, WritersOfTwoUsersShareTheLock)
{
    // Only root may switch to another user. The second writer changes its group first, since
    // setgid would be refused once setuid has given up root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to run a writer as a second user";
    // The operators of one workstation share diroduro.ini.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777), 0);
    // The file exists with mode 0666 before the writers start, and the open folder lets either
    // user create the lock file there.
    WriteBytes(m_file, "[Keys]\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(m_file).constData(), 0666), 0);
    // The second writer runs as nobody.
    WriteConcurrently(m_file, 2, 100, [](int p) { return p == 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); });
    // Were the mode narrowed by a save, the user who does not own the file could be shut out.
    EXPECT_EQ(FileMode(m_file), 0666);
}
