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

bool IsKeyOrBelow(const QString &section, const QString &key)
{
    if (key.isEmpty()) return true;
    return section.compare(key, Qt::CaseInsensitive) == 0 ||
           section.startsWith(key + QLatin1Char('\\'), Qt::CaseInsensitive);
}

int CreateMode(TRegistryRoot root)
{
    return root == TRegistryRoot::HKEY_CURRENT_USER ? 0600 : 0666;
}
} // namespace

QString RegistryDir()
{
    const QString moved = qEnvironmentVariable("OSTREL_REGISTRY_DIR");
    if (!moved.isEmpty()) return QDir::cleanPath(moved);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Ostrel");
}

QString RegistryHiveFile(TRegistryRoot root)
{
    return RegistryDir() + (root == TRegistryRoot::HKEY_LOCAL_MACHINE ? QStringLiteral("/HKEY_LOCAL_MACHINE.ini")
                                                                      : QStringLiteral("/HKEY_CURRENT_USER.ini"));
}

void TRegistry::SetRootKey(TRegistryRoot root)
{
    CloseKey();
    m_root = root;
}

QString TRegistry::Resolve(const QString &key) const
{
    const QString trimmed = key.trimmed();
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

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = Resolve(key);
    if (!PathExists(path)) {
        if (!canCreate) return false;
        if (!QDir().mkpath(RegistryDir())) return Finish(errno ? errno : EACCES);
        const int error = ProfileUpdate(
            HiveFile(), [&](TProfileText &text) { text.AddSection(path); }, CreateMode(m_root));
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
    return m_open && ProfileValueExists(HiveFile(), m_current, name);
}

QString TRegistry::ReadString(const QString &name) const
{
    return m_open ? ProfileReadString(HiveFile(), m_current, name, QString()) : QString();
}

bool TRegistry::WriteString(const QString &name, const QString &value)
{
    if (name.trimmed().isEmpty()) return Finish(EINVAL); // a nameless value has no line of its own in the hive
    if (!Writable()) return false;
    return Finish(ProfileUpdate(
        HiveFile(), [&](TProfileText &text) { text.WriteString(m_current, name, value); }, CreateMode(m_root)));
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!Writable()) return false;
    bool existed = false;
    const int error = ProfileUpdate(HiveFile(), [&](TProfileText &text) { existed = text.DeleteKey(m_current, name); });
    return Finish(error) && existed;
}

QStringList TRegistry::GetValueNames() const
{
    return m_open ? ProfileReadSection(HiveFile(), m_current) : QStringList();
}

QStringList TRegistry::GetKeyNames() const
{
    QStringList names;
    if (!m_open) return names;
    const QString prefix = m_current.isEmpty() ? QString() : m_current + QLatin1Char('\\');
    for (const QString &section : ProfileReadSections(HiveFile())) {
        if (!section.startsWith(prefix, Qt::CaseInsensitive)) continue;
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
    for (const QString &section : ProfileReadSections(HiveFile()))
        if (IsKeyOrBelow(section, path)) return true;
    return path.isEmpty();
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString path = Resolve(key);
    if (path.isEmpty()) return Finish(EINVAL); // never the whole hive
    bool existed = false;
    const int error = ProfileUpdate(HiveFile(), [&](TProfileText &text) {
        for (const QString &section : text.ReadSections())
            if (IsKeyOrBelow(section, path)) existed = text.EraseSection(section) || existed;
    });
    return Finish(error) && existed;
}
