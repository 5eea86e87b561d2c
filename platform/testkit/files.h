#pragma once

// Whole files for the tests: bytes and UTF-8 text, and their permission bits.

#include <QByteArray>
#include <QString>

// The bytes of a file, empty when it cannot be read.
QByteArray ReadBytes(const QString &path);
// Writes the file with its folders; a failure fails the test.
void WriteBytes(const QString &path, const QByteArray &bytes);
void WriteText(const QString &path, const QString &text);

// The permission bits of a file, -1 when it does not exist.
int FileMode(const QString &path);
void SetFileMode(const QString &path, int mode);
