#pragma once

// Program files in the profiles folder of a temporary program folder, with the configured
// channel count for one test.

#include "eog_fixture.h"

#include "common/ini/ext_inifile.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/temp_folder_test.h"

#include <QFile>

namespace eogtest {

class EOGProgramFolder : public TempFolderTest
{
protected:
    QString Profiles() const { return m_dir.filePath(QStringLiteral("profiles")); }
    QString ProgramPath(const QString &FileName) const { return Profiles() + QLatin1Char('/') + FileName; }
    // The file's text with LF line ends.
    QString ProgramText(const QString &FileName) const
    {
        return QString::fromUtf8(ReadBytes(ProgramPath(FileName)))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    void WriteProgram(const QString &FileName, const QByteArray &Text) { WriteBytes(ProgramPath(FileName), Text); }

    TEnvGuard m_program{"OSTREL_PROGRAM_DIR", QFile::encodeName(m_dir.path())};
    TScopedChannelCount m_channels{2};
};

} // namespace eogtest
