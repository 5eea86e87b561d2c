/*
 * Wraps dlopen, dlsym and dlclose around one handle that the object owns. Load settles which file
 * to ask for, opens it and records either the resolved path or the error; Symbol then looks up
 * functions until Unload or the destructor closes the handle.
 */
#include "platform/dynlib/dynamic_library.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <dlfcn.h>

TDynamicLibrary::~TDynamicLibrary()
{
    Unload();
}

bool TDynamicLibrary::Load(const QString &LinuxName, const QString &ConfiguredPath)
{
    // The previous library goes first, even if the new one then fails to load, so pointers
    // obtained from Symbol must not be used after this.
    Unload();
    m_error.clear();
    m_errno = 0;
    QByteArray file;
    if (ConfiguredPath.isEmpty()) {
        // A bare name without a slash makes the loader search the system folders only.
        if (LinuxName.contains(QLatin1Char('/'))) {
            m_error = QStringLiteral("library name must not name a folder: %1").arg(LinuxName);
            return false;
        }
        file = LinuxName.toLocal8Bit();
    } else if (QDir::isAbsolutePath(ConfiguredPath)) {
        file = QDir::cleanPath(ConfiguredPath).toLocal8Bit();
    } else {
        m_error = QStringLiteral("library path is not absolute: %1").arg(ConfiguredPath);
        return false;
    }
    // Clears any older message, so that what is read after a failure belongs to this attempt.
    dlerror();
    errno = 0;
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    m_handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // Saved first, since the calls that follow may change errno.
        m_errno = errno;
        const char *why = dlerror();
        m_error =
            why ? QString::fromLocal8Bit(why) : QStringLiteral("cannot load %1").arg(QString::fromLocal8Bit(file));
        return false;
    }
    char origin[4096] = {};
    if (dlinfo(m_handle, RTLD_DI_ORIGIN, origin) == 0 && origin[0])
        m_path = QString::fromLocal8Bit(origin) + QLatin1Char('/') + QFileInfo(QString::fromLocal8Bit(file)).fileName();
    else
        m_path = QString::fromLocal8Bit(file);
    return true;
}

void TDynamicLibrary::Unload()
{
    if (m_handle) dlclose(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

void *TDynamicLibrary::Symbol(const char *Name) const
{
    return m_handle ? dlsym(m_handle, Name) : nullptr;
}
