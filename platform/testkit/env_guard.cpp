/*
 * Saves a variable's state before changing it and restores it on destruction, telling unset from
 * empty. The name is kept as a pointer and must outlive the guard.
 */
#include "platform/testkit/env_guard.h"

#include <QFile>
#include <QtGlobal>

TEnvGuard::TEnvGuard(const char *name, const QByteArray &value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

TEnvGuard::~TEnvGuard()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

TScopedRegistryDir::TScopedRegistryDir(const QString &folder) : m_env("OSTREL_REGISTRY_DIR", QFile::encodeName(folder))
{
}
