#pragma once

#include <QString>

// True when the file or folder exists and carries no write permission for its owner.
bool IsReadOnlyFile(const QString &name);
// False when nothing of that name exists; otherwise gives the owner write permission when it
// is missing and reports whether the file is writable afterwards.
[[nodiscard]] bool MakeWritable(const QString &name);
