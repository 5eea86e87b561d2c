/*
 * Writes a small file into a temporary folder, replaces it, and then attempts writes that have to
 * be refused, reading the bytes back to see that a refusal left the earlier content in place. The
 * target folder is not made beforehand, so the first write has to create it.
 */
#include "common/files/stimulator_program.h"
#include "platform/testkit/files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(StimulatorProgramFile, IsReplacedAndAProtectedPlaceLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stim = dir.filePath(QStringLiteral("Stim"));
    const QString name = QStringLiteral("danvik.exe");
    ASSERT_TRUE(WriteStimulatorProgramFile(stim, name, QByteArray("first")));
    const QString file = stim + QStringLiteral("/danvik.exe");
    EXPECT_EQ(ReadBytes(file), QByteArray("first"));
    EXPECT_EQ(FileMode(file), 0644);
    ASSERT_TRUE(WriteStimulatorProgramFile(stim, name, QByteArray("second, longer")));
    EXPECT_EQ(ReadBytes(file), QByteArray("second, longer"));
    // Nothing to write, or no name to write it under: nothing is touched.
    EXPECT_FALSE(WriteStimulatorProgramFile(stim, name, QByteArray()));
    EXPECT_FALSE(WriteStimulatorProgramFile(stim, QString(), QByteArray("x")));
    EXPECT_EQ(ReadBytes(file), QByteArray("second, longer"));

    // This part runs for the superuser too, whom the system would let write to a 0444 file, so the
    // refusal cannot rest on a failing open alone.
    SetFileMode(file, 0444);
    EXPECT_FALSE(WriteStimulatorProgramFile(stim, name, QByteArray("third")));
    EXPECT_EQ(ReadBytes(file), QByteArray("second, longer"));
    SetFileMode(file, 0644);

    if (geteuid() == 0) return; // the superuser writes into any folder
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    SetFileMode(locked, 0555);
    EXPECT_FALSE(WriteStimulatorProgramFile(locked + QStringLiteral("/Stim"), name, QByteArray("x")));
    SetFileMode(locked, 0755);
}
