#pragma once

#include <QString>
#include <functional>

// Copying files and folders. Copies keep the source's permissions and modification time.

// Progress of a folder copy: the caller's data, the percentage of bytes copied, the file name.
using TCopyProgress = std::function<void(int userData, int percent, const QString &fileName)>;

// The lock file the ini layer keeps beside each of its files (".<name>.lock"): no folder copy
// takes one, as a copied lock would belong to no file of the copy.
bool IsIniLockFile(const QString &path);

// True on success. With keepExisting an existing dst is left alone and counts as success;
// otherwise it is replaced, unless it is read-only or the source itself.
[[nodiscard]] bool CopyOneFile(const QString &src, const QString &dst, bool keepExisting);

// Copies the entries of src that match mask into dst (created with its parents), the files
// directly in src only unless recursive. With select, the user picks the files to copy first
// (through FileChooser()). attr is kept for the callers; the copies take the source's
// permissions. failed tells whether a copy failed. Returns the number of entries processed.
int CopyDirTreeEx(const QString &src, const QString &dst, const QString &mask, int attr, int userData,
                  const TCopyProgress &progress, bool keepExisting, bool recursive, bool select, bool &failed);
// The files directly in src, all of them, replacing existing ones.
int CopyDirTree(const QString &src, const QString &dst, int attr);
