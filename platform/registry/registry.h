#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TProfileText;

// The registry store in place of the Windows registry: each hive is an ini file
// ("HKEY_LOCAL_MACHINE.ini", "HKEY_CURRENT_USER.ini") whose sections are the keys, named by
// their path as written ("Software\Ostrel\DUREdeduro") and compared case-insensitively, and
// whose entries are the string values. Both files lie in RegistryDir().
enum class TRegistryRoot { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER };

// $OSTREL_REGISTRY_DIR when set, else $XDG_CONFIG_HOME/Ostrel.
QString RegistryDir();
QString RegistryHiveFile(TRegistryRoot root);
// Where the hive keeps the values that its owner alone may read (passwords): the user's hive
// is that file itself; the machine's hive, which every login reads, has
// "HKEY_LOCAL_MACHINE.private.ini" beside it. Both are kept at mode 0600 on every write.
QString RegistryPrivateFile(TRegistryRoot root);

// One open key of one hive, after the framework's registry object: open a key, read and
// write its values, close it. Key paths are relative to the open key unless they start
// with "\". Writes go straight to the hive file. A key's values are those of the hive file
// and of its private file together (a value in both reads from the private file).
class TRegistry
{
public:
    explicit TRegistry(TRegistryRoot root = TRegistryRoot::HKEY_CURRENT_USER) : m_root(root) {}

    TRegistryRoot RootKey() const { return m_root; }
    void SetRootKey(TRegistryRoot root);

    // False when the key does not exist and may not (or could not) be created.
    [[nodiscard]] bool OpenKey(const QString &key, bool canCreate);
    // The key must exist; writes through this key fail.
    [[nodiscard]] bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    // Path of the open key, empty when none is open.
    const QString &CurrentPath() const { return m_current; }

    bool ValueExists(const QString &name) const;
    // Empty when the value is missing.
    QString ReadString(const QString &name) const;
    // A value that stands in the private file is written there.
    [[nodiscard]] bool WriteString(const QString &name, const QString &value);
    // Writes a password: into the private file, and out of the hive file when it stood there.
    [[nodiscard]] bool WritePrivateString(const QString &name, const QString &value);
    [[nodiscard]] bool DeleteValue(const QString &name);
    // Names of the values of the open key, in file order.
    QStringList GetValueNames() const;
    // Names of the direct subkeys of the open key, each once, in file order.
    QStringList GetKeyNames() const;

    // A key exists when its section or a section of a subkey stands in the hive.
    bool KeyExists(const QString &key) const;
    // Deletes the key with all its subkeys.
    [[nodiscard]] bool DeleteKey(const QString &key);

    // errno of the last failed write, 0 after a success.
    int LastError() const { return m_lastError; }

private:
    QString Resolve(const QString &key) const;
    bool PathExists(const QString &path) const;
    QString HiveFile() const { return RegistryHiveFile(m_root); }
    // The private file when it is another file than the hive.
    QString SeparatePrivateFile() const;
    [[nodiscard]] int UpdateHive(const std::function<void(TProfileText &)> &change);
    [[nodiscard]] int UpdatePrivate(const std::function<void(TProfileText &)> &change);
    QStringList Sections() const;
    bool Writable();
    [[nodiscard]] bool Finish(int error);

    TRegistryRoot m_root;
    QString m_current;
    bool m_open = false;
    bool m_readOnly = false;
    int m_lastError = 0;
};
