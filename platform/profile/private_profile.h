#pragma once

#include "platform/profile/profile_text.h"

#include <QString>
#include <QStringList>
#include <functional>

// In place of the Windows private-profile functions: every call works on the file itself, with
// no cache of its content (only the parse of bytes read before is reused when the file holds
// them again). Reads see the file as it stands (a missing or unreadable file reads as empty) and
// take no lock. Every change re-reads the file under an exclusive lock shared by all
// processes and users (the hidden file ".<name>.lock" beside it, with the file's permissions),
// applies itself and replaces the file atomically, so concurrent writers of one file lose no
// key. Changes return 0 or the errno of the failure; a change that waited 10 s of Clock() for
// another writer returns ETIMEDOUT. A file that exists but carries no write permission is
// refused with EACCES, also for the superuser.

// A bare file name (no folder) lives in SystemProfileDir(), as Windows keeps bare profile
// names in its own folder.
QString ProfileFilePath(const QString &fileName);

// The decoded text of the file (UTF-8, else Windows-1252); false with errno when the file
// exists but cannot be read. A missing file gives an empty text and true.
[[nodiscard]] bool ProfileLoad(const QString &fileName, TProfileText &text, int *error = nullptr);

// Applies `change` to the current text and writes the result when it differs. A missing file
// is created with `createMode` (less the umask) unless the result is empty; an existing file
// keeps its permissions and owner.
[[nodiscard]] int ProfileUpdate(const QString &fileName, const std::function<void(TProfileText &)> &change,
                                int createMode = 0666);
// The same for a file that holds a password: readable by its owner alone. It is created 0600,
// and a file that others can read loses their bits whenever a change writes it or finds it so.
[[nodiscard]] int ProfileUpdatePrivate(const QString &fileName, const std::function<void(TProfileText &)> &change);
// Replaces the file's whole text, creating the file when missing.
[[nodiscard]] int ProfileSave(const QString &fileName, const QString &text, int createMode = 0666);

QString ProfileReadString(const QString &fileName, const QString &section, const QString &key,
                          const QString &defaultValue);
[[nodiscard]] int ProfileWriteString(const QString &fileName, const QString &section, const QString &key,
                                     const QString &value);
[[nodiscard]] int ProfileDeleteKey(const QString &fileName, const QString &section, const QString &key);
[[nodiscard]] int ProfileEraseSection(const QString &fileName, const QString &section);
QStringList ProfileReadSection(const QString &fileName, const QString &section);
QStringList ProfileReadSections(const QString &fileName);
QStringList ProfileReadSectionValues(const QString &fileName, const QString &section);
bool ProfileValueExists(const QString &fileName, const QString &section, const QString &key);
bool ProfileSectionExists(const QString &fileName, const QString &section);
