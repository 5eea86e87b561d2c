#pragma once

#include <QString>

// A vendor library bound at run time: from a configured absolute path, else under its Linux
// name from the system library folders, never from the working folder. The resolved path is
// kept for the log. The library is unloaded with the object.
class TDynamicLibrary
{
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();
    TDynamicLibrary(const TDynamicLibrary &) = delete;
    TDynamicLibrary &operator=(const TDynamicLibrary &) = delete;

    // ConfiguredPath wins when not empty; it must be absolute. False with ErrorText() and
    // ErrorNumber() (errno after the attempt, 0 when none) set when the library cannot be loaded.
    [[nodiscard]] bool Load(const QString &LinuxName, const QString &ConfiguredPath = {});
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }
    // nullptr when the library lacks the function.
    void *Symbol(const char *Name) const;

    const QString &ResolvedPath() const { return m_path; }
    const QString &ErrorText() const { return m_error; }
    int ErrorNumber() const { return m_errno; }

private:
    void *m_handle = nullptr;
    QString m_path;
    QString m_error;
    int m_errno = 0;
};
