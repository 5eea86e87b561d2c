#include "concurrent_writers.h"
#include "platform/clock/clock.h"
#include "platform/profile/private_profile.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/testkit/temp_folder_test.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Runs `body` in a child process and gives its exit code (-1 for a signal).
int InChild(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QStringList FolderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class ProfileLock : public TempFolderTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("ini")));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("tmp")));
        m_file = m_dir.filePath("ini/diroduro.ini");
    }
    QString LockFile() const { return m_dir.filePath("ini/.diroduro.ini.lock"); }

    QString m_file;
    // The temporary folder of this process is one of its own, to see that nothing lands there.
    TEnvGuard m_tmp{"TMPDIR", QFile::encodeName(m_dir.filePath("tmp"))};
};

TEST_F(ProfileLock, WritersWithTemporaryFoldersOfTheirOwnLoseNoKey)
{
    // Two logins, or a login and a service: every writer has a temporary folder of its own.
    for (int p = 0; p < 3; ++p)
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp%1").arg(p))));
    WriteConcurrently(m_file, 3, 100, [this](int p) {
        return ::setenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("tmp%1").arg(p))).constData(), 1) ==
               0;
    });
}

TEST_F(ProfileLock, ALockHeldElsewhereEndsInAnErrorAfterTheWait)
{
    WriteBytes(m_file, "[A]\r\nk=1\r\n");
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Another writer stops in the middle of its change, holding the lock.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        const int error = ProfileUpdate(m_file, [&](TProfileText &text) {
            (void)::write(ready[1], "x", 1);
            char c;
            (void)::read(release[0], &c, 1);
            text.WriteString("A", "held", "1");
        });
        ::_exit(error == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    {
        TSteppingClock clock(1000); // a second on every look, so the wait ends after a few polls
        const TScopedClock scoped(clock);
        EXPECT_EQ(ProfileWriteString(m_file, "A", "k", "2"), ETIMEDOUT);
        EXPECT_EQ(ProfileEraseSection(m_file, "A"), ETIMEDOUT);
    }
    EXPECT_EQ(ReadBytes(m_file), QByteArray("[A]\r\nk=1\r\n"));
    ::close(release[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::close(ready[0]);
    // Let go, the lock serves the next writer at once.
    EXPECT_EQ(ProfileWriteString(m_file, "A", "k", "2"), 0);
    EXPECT_EQ(ReadBytes(m_file), QByteArray("[A]\r\nk=2\r\nheld=1\r\n"));
}

TEST_F(ProfileLock, TheLockIsAHiddenFileBesideTheIniWithItsPermissions)
{
    WriteBytes(m_file, "[A]\r\n");
    SetFileMode(m_file, 0640);
    EXPECT_EQ(ProfileWriteString(m_file, "A", "k", "1"), 0);
    EXPECT_EQ(FolderEntries(m_dir.filePath("ini")), (QStringList{".diroduro.ini.lock", "diroduro.ini"}));
    EXPECT_EQ(FileMode(LockFile()), 0640);
    EXPECT_TRUE(FolderEntries(m_dir.filePath("tmp")).isEmpty());
    // It stays for the next writer, who takes it as it is.
    EXPECT_EQ(ProfileWriteString(m_file, "A", "k", "2"), 0);
    EXPECT_EQ(FileMode(LockFile()), 0640);

    // A new file's lock gets the new file's mode.
    const QString secret = m_dir.filePath("ini/secret.ini");
    EXPECT_EQ(ProfileUpdate(
                  secret, [](TProfileText &t) { t.WriteString("S", "Design", "0A1B"); }, 0600),
              0);
    EXPECT_EQ(FileMode(m_dir.filePath("ini/.secret.ini.lock")), 0600);
    // Reading makes no lock.
    EXPECT_EQ(ProfileReadString(m_dir.filePath("ini/other.ini"), "A", "k", "none"), "none");
    EXPECT_FALSE(QFile::exists(m_dir.filePath("ini/.other.ini.lock")));
}

TEST_F(ProfileLock, AFolderThatCannotBeWrittenStillReadsAndRefusesChanges)
{
    const QString folder = m_dir.filePath("ini");
    WriteBytes(m_file, "[A]\r\nk=1\r\n");
    SetFileMode(m_file, 0666);
    SetFileMode(m_dir.path(), 0755);
    SetFileMode(m_dir.filePath("tmp"), 01777);
    SetFileMode(folder, 0555);
    // The superuser writes any folder: the checks run as another user then.
    const int result = InChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        if (ProfileReadString(m_file, "A", "k", "") != "1") return 11;
        // Nothing to change needs no lock; a change is refused as the folder refuses it.
        if (ProfileWriteString(m_file, "A", "k", "1") != 0) return 12;
        if (ProfileDeleteKey(m_file, "A", "missing") != 0) return 13;
        if (ProfileWriteString(m_file, "A", "k", "2") != EACCES) return 14;
        return 0;
    });
    SetFileMode(folder, 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(m_file), QByteArray("[A]\r\nk=1\r\n"));
    EXPECT_EQ(FolderEntries(folder), QStringList{"diroduro.ini"});
}
