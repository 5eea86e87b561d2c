#include "records/operators/current_user.h"

#include "common/config/base_paths.h"
#include "common/config/general_data.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "platform/delphi/format.h"

#include <memory>

namespace {
const QString kUsersIni = QStringLiteral("users.ini");
const QString kCurrent = QStringLiteral("Current");

struct TUserFile
{
    int Users = 0;
    std::unique_ptr<TExtInifile> Ini;
};

TUserFile &UserFile()
{
    static TUserFile file;
    return file;
}

// The operators' file of the base folder, found whatever the case of its name when it exists
// (installations carried over from Windows).
QString UsersIniPath()
{
    QString base = GeneralData().BasePath;
    if (base.isEmpty()) base = GetBasePath(false);
    return ExistingNameIn(base, kUsersIni);
}

QString ReadCurrent(const QString &key)
{
    const TUserFile &file = UserFile();
    return file.Ini ? file.Ini->ReadString(kCurrent, key, QString()) : QString();
}
} // namespace

void InitCurrentUser()
{
    TUserFile &file = UserFile();
    // The programs only read this file: it is never created, stamped or made writable, so a
    // file that an administrator protected keeps its permissions and is still the one read.
    if (file.Users++ == 0) {
        file.Ini = std::make_unique<TExtInifile>(UsersIniPath());
        file.Ini->SetReadOnly(true);
    }
}

void FreeCurrentUser()
{
    TUserFile &file = UserFile();
    if (file.Users == 0) return;
    if (--file.Users == 0) file.Ini.reset();
}

QString GetCurrentUserShort()
{
    return ReadCurrent(QStringLiteral("Short"));
}

QString GetCurrentUserDesc()
{
    return ReadCurrent(QStringLiteral("Desc"));
}

QString FormatUserLabel(const QString &Short, const QString &Desc)
{
    if (Short != QStringLiteral(".") && !Short.trimmed().isEmpty())
        return Format(QStringLiteral("%-3s: %s"), {Short, Desc});
    return QStringLiteral(" ");
}

QString GetCurrentUserLabel()
{
    return FormatUserLabel(GetCurrentUserShort(), GetCurrentUserDesc());
}
