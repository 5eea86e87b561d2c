#pragma once

// The internal normals in a program folder of the test's own.

#include "mfcommon/windows/normals/internal_normal.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/temp_folder_test.h"

#include <QDir>

namespace normtest {

class NormalsFixture : public TempFolderTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        QDir().mkpath(ProgramFolder());
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(ProgramFolder()));
    }
    void TearDown() override { m_programDir.reset(); }

    QString ProgramFolder() const { return m_dir.filePath("program"); }
    QString NormalsFile() const { return m_dir.filePath("program/mfnormals.xml"); }
    void WriteNormals(const QByteArray &Text) { WriteBytes(NormalsFile(), Text); }
    void WriteDefaults() { WriteNormals(mfwindows::DefaultNormalsText()); }
    QString NormalsText() const { return QString::fromUtf8(ReadBytes(NormalsFile())); }
    // The attributes of the element at Path ("MON_HX/Res_61/NL") as sorted "name=value" texts.
    QString Attributes(const QString &Path) const;
    // A program folder that cannot be made: its parent is a file (the tests may run as a user
    // whom no write protection stops).
    void UseUnwritableFolder()
    {
        WriteBytes(m_dir.filePath("blocked"), "file");
        m_programDir.reset();
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(m_dir.filePath("blocked/program")));
    }

    std::optional<TEnvGuard> m_programDir;
};

} // namespace normtest
