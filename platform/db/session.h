#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class TDatabase;

// The aliases of the process (name to folder, names compared case-insensitively) and the one
// database connection of each alias while tables use it.
class TSession
{
public:
    TSession() = default;
    TSession(const TSession &) = delete;
    TSession &operator=(const TSession &) = delete;

    // Registers the alias or gives it a new folder. Tables opened before keep the old folder
    // until they close.
    void SetAliasPath(const QString &alias, const QString &folder);
    // EDatabaseError for an unknown alias.
    QString GetAliasPath(const QString &alias) const;
    bool IsAlias(const QString &alias) const;
    QStringList GetAliasNames() const;
    void DeleteAlias(const QString &alias);
    // A read-only alias (the prototype database) opens its files read-only; as with a new
    // folder, the change holds for tables opened afterwards.
    void SetAliasReadOnly(const QString &alias, bool readOnly);
    bool AliasReadOnly(const QString &alias) const;

    // The connection of the alias, made on first use and shared until its last user lets go.
    std::shared_ptr<TDatabase> OpenDatabase(const QString &alias);

private:
    struct TAlias
    {
        QString Name;
        QString Folder;
        bool ReadOnly = false;
        std::weak_ptr<TDatabase> Database;
    };
    const TAlias &Find(const QString &alias) const;

    QHash<QString, TAlias> m_aliases; // by lower-case name
    QStringList m_order;              // lower-case names in order of registration
};

// The session of the program.
TSession &Session();
