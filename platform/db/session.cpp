/*
 * Keeps the aliases and hands out one shared TDatabase per alias. Entries are found by trimmed,
 * lower-case name, and m_order remembers the order of registration, which a hash does not keep.
 * The session holds only a weak pointer, so a database lives as long as its users hold it.
 */
#include "platform/db/session.h"

#include "platform/db/database.h"
#include "platform/db/db_error.h"

void TSession::SetAliasPath(const QString &alias, const QString &folder)
{
    const QString key = alias.trimmed().toLower();
    if (key.isEmpty()) throw EDatabaseError(QStringLiteral("An alias needs a name"));
    auto found = m_aliases.find(key);
    if (found == m_aliases.end()) {
        m_aliases.insert(key, TAlias{alias.trimmed(), folder, false, {}});
        m_order << key;
        return;
    }
    // Dropping the pointer makes the next OpenDatabase build a new object on the new folder, while
    // present holders keep the old one. Setting the same folder again keeps the sharing.
    if (found->Folder != folder) found->Database.reset();
    found->Folder = folder;
}

const TSession::TAlias &TSession::Find(const QString &alias) const
{
    const auto found = m_aliases.constFind(alias.trimmed().toLower());
    if (found == m_aliases.constEnd()) throw EDatabaseError(QStringLiteral("Unknown alias \"%1\"").arg(alias));
    return *found;
}

QString TSession::GetAliasPath(const QString &alias) const
{
    return Find(alias).Folder;
}

bool TSession::IsAlias(const QString &alias) const
{
    return m_aliases.contains(alias.trimmed().toLower());
}

QStringList TSession::GetAliasNames() const
{
    QStringList names;
    for (const QString &key : m_order)
        names << m_aliases.value(key).Name;
    return names;
}

void TSession::DeleteAlias(const QString &alias)
{
    // An unknown alias is ignored here, unlike in the methods that go through Find.
    const QString key = alias.trimmed().toLower();
    m_aliases.remove(key);
    m_order.removeAll(key);
}

void TSession::SetAliasReadOnly(const QString &alias, bool readOnly)
{
    TAlias &entry = const_cast<TAlias &>(Find(alias));
    if (entry.ReadOnly != readOnly) entry.Database.reset();
    entry.ReadOnly = readOnly;
}

bool TSession::AliasReadOnly(const QString &alias) const
{
    return Find(alias).ReadOnly;
}

std::shared_ptr<TDatabase> TSession::OpenDatabase(const QString &alias)
{
    TAlias &entry = const_cast<TAlias &>(Find(alias));
    if (auto database = entry.Database.lock()) return database;
    auto database = std::make_shared<TDatabase>(entry.Name, entry.Folder, entry.ReadOnly);
    // Stored weakly; the returned pointer is what keeps it alive.
    entry.Database = database;
    return database;
}

TSession &Session()
{
    static TSession session;
    return session;
}
