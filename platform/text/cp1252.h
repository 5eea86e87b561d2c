#pragma once

#include <QByteArray>
#include <QString>

// Text files are written as UTF-8; files carried over from Windows are Windows-1252.
QString DecodeWindows1252(const QByteArray &bytes);
// Characters outside Windows-1252 become "?".
QByteArray EncodeWindows1252(const QString &text);
// UTF-8 when the bytes are valid UTF-8 (a BOM is skipped), else Windows-1252.
QString DecodeTextFile(const QByteArray &bytes);
