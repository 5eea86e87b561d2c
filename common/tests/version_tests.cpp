/*
 * Checks that version numbers are turned into text, parsed and compared as expected, and that the
 * running program's version values, build flag and link date agree with its own version record.
 * The table tests feed fixed inputs to functions that need nothing else. The record tests build
 * their expected texts from ProgramVersionRecord, so they hold for whatever version number the
 * program carries. The system test takes its expected parts from QSysInfo in the same way and
 * names no fixed system.
 */
#include "common/version/os_version.h"
#include "common/version/version_info.h"
#include "common/version/version_string.h"
#include "platform/delphi/exceptions.h"
#include "platform/paths/paths.h"
#include "platform/version/version_record.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

// A part below zero ends the text, and later parts are dropped even if they are valid: 6, 2, -1, 5
// gives "6.2". Zero is an ordinary part and is written.
TEST(VersionString, BuildStopsAtTheFirstNegativePart)
{
    struct Case
    {
        int major, minor, release, build;
        const char *text;
    } cases[] = {{6, 2, -1, 5, "6.2"}, {6, 2, 0, 10, "6.2.0.10"}, {1, -1, 3, 4, "1"},
                 {6, -1, -1, -1, "6"}, {0, 0, 0, 0, "0.0.0.0"},   {12, 3, 45, -7, "12.3.45"}};
    for (const auto &c : cases)
        EXPECT_EQ(BuildVersionString(c.major, c.minor, c.release, c.build), QString::fromUtf8(c.text)) << c.text;
}

TEST(VersionString, ParseFillsMissingPartsWithZero)
{
    int a, b, c, d;
    ASSERT_TRUE(ParseVersion(QStringLiteral("6.2"), a, b, c, d));
    EXPECT_EQ((std::array{a, b, c, d}), (std::array{6, 2, 0, 0}));
    // A fifth part is ignored and does not make the parse fail.
    ASSERT_TRUE(ParseVersion(QStringLiteral("1.2.3.4.5"), a, b, c, d));
    EXPECT_EQ((std::array{a, b, c, d}), (std::array{1, 2, 3, 4}));
    // A failed parse still writes its outputs: the part before the bad one keeps its value and the
    // bad one is -1. Callers must test the result, not the numbers.
    EXPECT_FALSE(ParseVersion(QStringLiteral("6.x.1"), a, b, c, d));
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, -1);
    EXPECT_FALSE(ParseVersion(QStringLiteral("6..2"), a, b, c, d));

    // The text is changed in place and positions count from 1. Starting at 1, the call reads 12,
    // turns the dot at 3 into an underscore and moves on to 4, where the "3" stands.
    QString text = QStringLiteral("12.3.");
    int position = 1, value = 0;
    ASSERT_TRUE(ParseVersionPart(text, position, value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(text, QStringLiteral("12_3."));
    EXPECT_EQ(position, 4);
}

TEST(VersionString, CompareVersionsTable)
{
    // Parts compare as numbers, so build 10 beats build 9. The value -2 means that one side did
    // not parse; it must not be taken for "smaller".
    struct Case
    {
        const char *a, *b;
        int result;
    } cases[] = {
        {"6.2.0.10", "6.2.0.9", 1},
        {"6.2.0.9", "6.2.0.10", -1},
        {"6.2", "6.2.0.0", 0},
        {"7", "6.9.9.9", 1},
        {"6.1.9", "6.2", -1},
        {"6.2.0.1", "6.2.0.1.99", 0},
        // Only the first 20 characters count: the ".5" is cut off.
        {"00000000000000000006.5", "6", 0},
        {"6.2.x", "6.2", -2},
        {"6.2", "a.b", -2},
        {"6..2", "6.2", -2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.result) << c.a << " vs " << c.b;
}

TEST(VersionInfo, TheRunningProgramsRecordStandsForItsVersionResource)
{
    const TVersionRecord &r = ProgramVersionRecord();
    char full[64], digits[64];
    std::snprintf(full, sizeof full, "%d.%d.%d.%d", r.Major, r.Minor, r.Release, r.Build);
    std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d", r.Major, r.Minor, r.Release, r.Build);

    EXPECT_EQ(GetVersionValue(QStringLiteral("FileVersion")), QString::fromUtf8(full));
    EXPECT_EQ(GetFullVersion(), QString::fromUtf8(full));
    EXPECT_EQ(GetShortVersion(), QStringLiteral("%1.%2").arg(r.Major).arg(r.Minor));
    EXPECT_EQ(GetVersionDigits(), QString::fromUtf8(digits));
    EXPECT_EQ(GetVersionValue(QStringLiteral("ProductName")), r.ProductName);
    EXPECT_EQ(GetVersionLegalText(), r.LegalCopyright);
    EXPECT_EQ(GetVersionComment(), r.Comments);
    // Absence shows as an empty text, not as an exception, here and for /bin/sh below.
    EXPECT_EQ(GetVersionValue(QStringLiteral("InternalName")), QString());

    EXPECT_EQ(GetFileVersionValue(ProgramFileName(), QStringLiteral("FileVersion")), QString::fromUtf8(full));
    EXPECT_EQ(GetFileVersionValue(QStringLiteral("/bin/sh"), QStringLiteral("FileVersion")), QString());

    TFixedFileInfo info;
    ASSERT_TRUE(GetFixedFileInfo(info));
    EXPECT_EQ((std::array{info.Major, info.Minor, info.Release, info.Build}),
              (std::array{r.Major, r.Minor, r.Release, r.Build}));
    // The flag follows the build type: a Debug build says so, an optimised one is a release.
#ifdef NDEBUG
    EXPECT_TRUE(IsReleaseBuild(info));
    EXPECT_EQ(GetBuildFlagText(info), QString());
#else
    EXPECT_FALSE(IsReleaseBuild(info));
    EXPECT_EQ(GetBuildFlagText(info), QStringLiteral("NO RELEASE - DEBUG BUILD"));
#endif
    TFixedFileInfo other;
    EXPECT_FALSE(GetFileFixedInfo(QStringLiteral("/bin/sh"), other));
    EXPECT_TRUE(GetFileFixedInfo(ProgramFileName(), other));
}

TEST(VersionInfo, BuildFlagTexts)
{
    // With several flags set, one text wins: 0x03 gives the debug text although it includes 0x02,
    // and 0x0A the test text although it includes 0x08. For 0x20 just the prefix remains.
    struct Case
    {
        unsigned flags;
        const char *text;
    } cases[] = {{0x00, ""},
                 {0x01, "NO RELEASE - DEBUG BUILD"},
                 {0x03, "NO RELEASE - DEBUG BUILD"},
                 {0x02, "NO RELEASE - TEST BUILD"},
                 {0x0A, "NO RELEASE - TEST BUILD"},
                 {0x08, "NO RELEASE - INTERNAL BUILD"},
                 {0x20, "NO RELEASE - "},
                 {0x04, ""}, // not one of the flags that mark a build as unreleased
                 {0x10, ""}};
    for (const auto &c : cases) {
        TFixedFileInfo info;
        info.FileFlags = c.flags;
        EXPECT_EQ(GetBuildFlagText(info), QString::fromUtf8(c.text)) << c.flags;
        // A build counts as a release exactly when its flag text is empty.
        EXPECT_EQ(IsReleaseBuild(info), *c.text == 0) << c.flags;
    }
}

TEST(VersionInfo, LinkTimesComeFromTheFileAndTheBuildDate)
{
    QTemporaryDir tmp;
    const QString name = tmp.path() + QStringLiteral("/prog");
    {
        // The inner block closes the file before its time is read back.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 2020-05-17 12:00:00 UTC: day 43968 of the date-time count, half a day on.
        ASSERT_TRUE(
            f.setFileTime(QDateTime(QDate(2020, 5, 17), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
    }
    EXPECT_DOUBLE_EQ(GetFileLinkTime(name), 43968.5);

    const QString missing = tmp.path() + QStringLiteral("/missing.exe");
    // The message must name the file and carry system error 2, "no such file".
    try {
        GetFileLinkTime(missing);
        ADD_FAILURE() << "no exception for a missing file";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(missing)) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("error 2"))) << e.what();
    }

    // The record holds a date alone, so the expected link time is a whole number of days since
    // 1899-12-30.
    const QDate built = QDate::fromString(ProgramVersionRecord().BuildDate, QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(built.isValid());
    EXPECT_DOUBLE_EQ(GetExeLinkTime(), double(QDate(1899, 12, 30).daysTo(built)));
    EXPECT_EQ(GetExeLinkDateText(), DateToStr(GetExeLinkTime()));
}

TEST(OsVersion, NamesTheSystemAndItsKernel)
{
    const QString text = GetWindowsVersionText();
    EXPECT_TRUE(text.startsWith(QSysInfo::prettyProductName()));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" Build ") + QSysInfo::kernelVersion()));
    EXPECT_TRUE(IsWinNT());
    EXPECT_FALSE(IsWindows8());
}
