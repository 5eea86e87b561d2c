#include "records/passwd/pwd_dlg.h"

#include "common/config/reg_strings.h"
#include "common/dialogs/modal_runner.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_files.h"
#include "records/passwd/passwd_form.h"
#include "records/passwd/password_scramble.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

const char *const kPasswordRegKey = "Software\\Ostrel\\DUREdeduro\\Redivedi";
const char *const kPasswordRegVal = "Design";

namespace {

// Used when the machine store names none. They only mark states of the stored value (no
// password yet, protection off); neither opens anything that the state does not open anyway.
const QString kDefaultInitPassword = QStringLiteral("Ostrel.Init.7F3A");
const QString kDefaultClearPassword = QStringLiteral("Ostrel.Clear.C21E");

// The user's store holds the password: a hive file that others can read (made by hand, or
// before the store made its files private) loses its group and other bits before a write.
void KeepUserHivePrivate()
{
    const QString hive = RegistryHiveFile(TRegistryRoot::HKEY_CURRENT_USER);
    struct stat st;
    // A link in the store's place is never followed: its target is not ours to change.
    if (::lstat(QFile::encodeName(hive).constData(), &st) != 0) return;
    if (!S_ISREG(st.st_mode) || (st.st_mode & 077) == 0 || st.st_uid != ::geteuid()) return;
    if (::chmod(QFile::encodeName(hive).constData(), st.st_mode & 0700) != 0)
        WriteDebugLine(
            kLogDatabase,
            QStringLiteral("Password store \"%1\" is readable by others and cannot be made private").arg(hive));
}

} // namespace

TPwdDlg::TPwdDlg(QObject *AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("PwdDlg"));
}

void TPwdDlg::SetMasterPassword(const QString &Value)
{
    m_master = Value;
    m_encryptedMaster = ScramblePassword(Value);
}

void TPwdDlg::SetInitPassword(const QString &Value)
{
    m_init = Value;
    m_encryptedInit = ScramblePassword(Value);
}

void TPwdDlg::SetClearPassword(const QString &Value)
{
    m_clear = Value;
    m_encryptedClear = ScramblePassword(Value);
}

bool TPwdDlg::LoadState()
{
    QString stored;
    if (!ReadStoredPassword(stored))
        State = pwNone;
    else if (IsMasterPassword(stored))
        State = pwMaster;
    else if (stored == m_clear)
        State = pwCleared;
    else if (stored == m_init)
        State = pwNone;
    else
        State = pwUser;
    return true;
}

bool TPwdDlg::ReadStoredPassword(QString &Text) const
{
    const QString stored = ReadRegStringHKCU(RegKey, RegVal, QString(), false);
    if (stored.isEmpty()) {
        Text.clear();
        return false;
    }
    Text = UnscramblePassword(stored);
    return true;
}

bool TPwdDlg::WriteStoredPassword(const QString &Text)
{
    KeepUserHivePrivate();
    const bool written = WriteRegStringHKCU(RegKey, RegVal, ScramblePassword(Text));
    if (!written) WriteDebugLine(kLogDatabase, QStringLiteral("Password could not be stored"));
    return written;
}

bool TPwdDlg::Execute(int Mode)
{
    TfmPasswd form(*this);
    form.SetMode(Mode);
    return RunModal(form) == mrOk;
}

void LoadPasswordSettings(TPwdDlg &Dialog)
{
    const QString key = QString::fromLatin1(kPasswordRegKey);
    Dialog.SetMasterPassword(ReadRegStringHKLM(key, QStringLiteral("Master"), QString(), false));
    const QString init = ReadRegStringHKLM(key, QStringLiteral("Init"), QString(), false);
    Dialog.SetInitPassword(init.isEmpty() ? kDefaultInitPassword : init);
    const QString clear = ReadRegStringHKLM(key, QStringLiteral("Clear"), QString(), false);
    Dialog.SetClearPassword(clear.isEmpty() ? kDefaultClearPassword : clear);
}
