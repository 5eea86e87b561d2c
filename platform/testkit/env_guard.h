#pragma once

// Environment variables for one scope, and the registry store the tests use.

#include <QByteArray>
#include <QString>

// Sets an environment variable for one scope (a null value unsets it).
class TEnvGuard
{
public:
    TEnvGuard(const char *name, const QByteArray &value);
    ~TEnvGuard();
    TEnvGuard(const TEnvGuard &) = delete;
    TEnvGuard &operator=(const TEnvGuard &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Both hives of the registry store in a folder of the test's own for one scope.
class TScopedRegistryDir
{
public:
    explicit TScopedRegistryDir(const QString &folder);

private:
    TEnvGuard m_env;
};
