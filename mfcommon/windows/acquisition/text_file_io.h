#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace mfwindows {

enum class TTextLoad { Loaded, TooLarge, ReadError };

// Reads the file line by line (UTF-8, else Windows-1252) into Text, each line followed by
// CR LF, until the text and the next line together would exceed Limit characters: then
// TooLarge with the lines read so far.
TTextLoad LoadTextLines(const QString &FileName, int Limit, QString &Text);

// Writes Text (lines separated by CR LF) as UTF-8 lines ended by CR LF; an unterminated rest
// becomes the last line. False when the device refuses a byte.
bool WriteTextLines(QIODevice &Device, const QString &Text);

// Of a write in one piece: all written, a refused write (the device names why) or a short one.
enum class TPieceWrite { Written, Failed, Short };
TPieceWrite WriteInOnePiece(QIODevice &Device, const QByteArray &Bytes);

} // namespace mfwindows
