/*
 * Maps registry calls onto sections and entries of ini files, with no copy of their content held
 * here. An open key is just a root, a path and two flags: opening resolves and checks the path,
 * and value calls then use that path as the section name. For the machine root a second, private
 * file is consulted beside the hive, while for the user root both roles fall to one file. Write
 * results pass through Finish, which records the error for LastError().
 */
#include "platform/registry/registry.h"

#include "platform/profile/private_profile.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>

namespace {
QString TrimSeparators(QString path)
{
    path = path.trimmed();
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}

// The backslash is added before the prefix test so that "Software\Ostrel2" does not count as lying
// below "Software\Ostrel". An empty key is the root, which has everything below it.
bool IsKeyOrBelow(const QString &section, const QString &key)
{
    if (key.isEmpty()) return true;
    return section.compare(key, Qt::CaseInsensitive) == 0 ||
           section.startsWith(key + QLatin1Char('\\'), Qt::CaseInsensitive);
}

} // namespace

QString RegistryDir()
{
    // Read anew at each call, so a change of the variable takes effect at the next access.
    const QString moved = qEnvironmentVariable("OSTREL_REGISTRY_DIR");
    if (!moved.isEmpty()) return QDir::cleanPath(moved);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Ostrel");
}

QString RegistryHiveFile(TRegistryRoot root)
{
    return RegistryDir() + (root == TRegistryRoot::HKEY_LOCAL_MACHINE ? QStringLiteral("/HKEY_LOCAL_MACHINE.ini")
                                                                      : QStringLiteral("/HKEY_CURRENT_USER.ini"));
}

QString RegistryPrivateFile(TRegistryRoot root)
{
    if (root == TRegistryRoot::HKEY_CURRENT_USER) return RegistryHiveFile(root);
    return RegistryDir() + QStringLiteral("/HKEY_LOCAL_MACHINE.private.ini");
}

// An empty result tells callers that there is no second file to look into.
QString TRegistry::SeparatePrivateFile() const
{
    return m_root == TRegistryRoot::HKEY_CURRENT_USER ? QString() : RegistryPrivateFile(m_root);
}

int TRegistry::UpdateHive(const std::function<void(TProfileText &)> &change)
{
    // The user's hive holds the password as a whole.
    if (m_root == TRegistryRoot::HKEY_CURRENT_USER) return ProfileUpdatePrivate(HiveFile(), change);
    return ProfileUpdate(HiveFile(), change);
}

int TRegistry::UpdatePrivate(const std::function<void(TProfileText &)> &change)
{
    return ProfileUpdatePrivate(RegistryPrivateFile(m_root), change);
}

// A section held by both files is listed twice; callers either only test the names or filter
// duplicates themselves.
QStringList TRegistry::Sections() const
{
    QStringList sections = ProfileReadSections(HiveFile());
    const QString secret = SeparatePrivateFile();
    if (!secret.isEmpty()) sections += ProfileReadSections(secret);
    return sections;
}

void TRegistry::SetRootKey(TRegistryRoot root)
{
    // The open path belongs to the old hive, so it must not carry over to the new one.
    CloseKey();
    m_root = root;
}

QString TRegistry::Resolve(const QString &key) const
{
    const QString trimmed = key.trimmed();
    // The leading backslash has to be tested before TrimSeparators removes it. With
    // "Software\Ostrel" open, "Fonts" gives "Software\Ostrel\Fonts", "\Fonts" gives "Fonts", and
    // an empty key gives the open key itself.
    if (trimmed.startsWith(QLatin1Char('\\')) || !m_open || m_current.isEmpty()) return TrimSeparators(trimmed);
    const QString relative = TrimSeparators(trimmed);
    return relative.isEmpty() ? m_current : m_current + QLatin1Char('\\') + relative;
}

bool TRegistry::Finish(int error)
{
    m_lastError = error;
    return error == 0;
}

bool TRegistry::Writable()
{
    if (!m_open || m_readOnly) return Finish(EACCES);
    // The store's folder appears with the first write.
    if (!QDir().mkpath(RegistryDir())) return Finish(errno ? errno : EACCES);
    return true;
}

// The path is resolved against the key already open, so opening "A" and then "B" lands in "A\B"
// unless CloseKey comes between. On failure the key open before stays open. A missing key with
// `canCreate` false leaves LastError() as it was.
bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = Resolve(key);
    if (!PathExists(path)) {
        if (!canCreate) return false;
        if (!QDir().mkpath(RegistryDir())) return Finish(errno ? errno : EACCES);
        // One section for the full path is enough: its parents exist through PathExists without
        // sections of their own.
        const int error = UpdateHive([&](TProfileText &text) { text.AddSection(path); });
        if (!Finish(error)) return false;
    }
    m_current = path;
    m_open = true;
    m_readOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    const QString path = Resolve(key);
    if (!PathExists(path)) return false;
    m_current = path;
    m_open = true;
    m_readOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_current.clear();
    m_open = false;
    m_readOnly = false;
}

bool TRegistry::ValueExists(const QString &name) const
{
    if (!m_open) return false;
    const QString secret = SeparatePrivateFile();
    return ProfileValueExists(HiveFile(), m_current, name) ||
           (!secret.isEmpty() && ProfileValueExists(secret, m_current, name));
}

QString TRegistry::ReadString(const QString &name) const
{
    if (!m_open) return QString();
    const QString secret = SeparatePrivateFile();
    // The private file comes first because WritePrivateString fills it before it clears the hive;
    // if that second step failed, the hive still holds the older value.
    if (!secret.isEmpty() && ProfileValueExists(secret, m_current, name))
        return ProfileReadString(secret, m_current, name, QString());
    return ProfileReadString(HiveFile(), m_current, name, QString());
}

bool TRegistry::WriteString(const QString &name, const QString &value)
{
    if (name.trimmed().isEmpty()) return Finish(EINVAL); // a nameless value has no line of its own in the hive
    const QString secret = SeparatePrivateFile();
    // Without this check the new value would land in the hive, where ReadString would never show
    // it as long as the private copy exists.
    if (!secret.isEmpty() && m_open && ProfileValueExists(secret, m_current, name))
        return WritePrivateString(name, value);
    if (!Writable()) return false;
    return Finish(UpdateHive([&](TProfileText &text) { text.WriteString(m_current, name, value); }));
}

bool TRegistry::WritePrivateString(const QString &name, const QString &value)
{
    if (name.trimmed().isEmpty()) return Finish(EINVAL);
    if (!Writable()) return false;
    // The private copy is written before the hive copy is deleted, so a failure in between leaves
    // the value in both files rather than in neither.
    if (!Finish(UpdatePrivate([&](TProfileText &text) { text.WriteString(m_current, name, value); }))) return false;
    // Here both files are the same one, and the deletion below would remove the value just
    // written.
    if (SeparatePrivateFile().isEmpty()) return true;
    return Finish(UpdateHive([&](TProfileText &text) { text.DeleteKey(m_current, name); }));
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!Writable()) return false;
    bool existed = false;
    int error = UpdateHive([&](TProfileText &text) { existed = text.DeleteKey(m_current, name); });
    const QString secret = SeparatePrivateFile();
    // The private file is changed only when it holds the value. In the lambda DeleteKey stands
    // before `|| existed`, as the other order would skip the deletion once the hive had held the
    // value. A value found in neither file gives false with LastError() 0.
    if (!error && !secret.isEmpty() && ProfileValueExists(secret, m_current, name))
        error = UpdatePrivate([&](TProfileText &text) { existed = text.DeleteKey(m_current, name) || existed; });
    return Finish(error) && existed;
}

QStringList TRegistry::GetValueNames() const
{
    if (!m_open) return QStringList();
    QStringList names = ProfileReadSection(HiveFile(), m_current);
    const QString secret = SeparatePrivateFile();
    if (!secret.isEmpty())
        for (const QString &name : ProfileReadSection(secret, m_current))
            if (!names.contains(name, Qt::CaseInsensitive)) names.append(name);
    return names;
}

QStringList TRegistry::GetKeyNames() const
{
    QStringList names;
    if (!m_open) return names;
    // The trailing backslash leaves out the open key's own section and siblings that merely begin
    // with the same letters.
    const QString prefix = m_current.isEmpty() ? QString() : m_current + QLatin1Char('\\');
    for (const QString &section : Sections()) {
        if (!section.startsWith(prefix, Qt::CaseInsensitive)) continue;
        // With "Software" open, the section "Software\Ostrel\Fonts" leaves "Ostrel\Fonts" and
        // yields "Ostrel", even if no section "Software\Ostrel" exists.
        const QString child = section.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        if (!child.isEmpty() && !names.contains(child, Qt::CaseInsensitive)) names.append(child);
    }
    return names;
}

bool TRegistry::KeyExists(const QString &key) const
{
    return PathExists(Resolve(key));
}

bool TRegistry::PathExists(const QString &path) const
{
    for (const QString &section : Sections())
        if (IsKeyOrBelow(section, path)) return true;
    // The root exists even when the files hold no section.
    return path.isEmpty();
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString path = Resolve(key);
    if (path.isEmpty()) return Finish(EINVAL); // never the whole hive
    bool existed = false;
    // ReadSections returns a list of its own, so erasing lines during the loop does not disturb
    // it. EraseSection is called before `existed` is looked at, else the first hit would stop all
    // later deletions.
    const auto erase = [&](TProfileText &text) {
        for (const QString &section : text.ReadSections())
            if (IsKeyOrBelow(section, path)) existed = text.EraseSection(section) || existed;
    };
    int error = UpdateHive(erase);
    const QString secret = SeparatePrivateFile();
    if (!error && !secret.isEmpty()) {
        // Only when it holds the key: another user's private file need not be writable.
        bool held = false;
        for (const QString &section : ProfileReadSections(secret))
            held = held || IsKeyOrBelow(section, path);
        if (held) error = UpdatePrivate(erase);
    }
    return Finish(error) && existed;
}
