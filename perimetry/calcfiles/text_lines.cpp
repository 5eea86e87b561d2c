/*
 * Moves whole files between disk and lists of lines. Reading takes all bytes, decodes them in one
 * go and only then cuts them into lines; writing builds all bytes before it opens the file. Each
 * failure is raised with the text from FileError.
 */
#include "perimetry/calcfiles/text_lines.h"

#include "mfcommon/display/calc/calc_exception.h"
#include "platform/text/cp1252.h"

#include <QFile>

namespace {

QString FileError(const QString &FileName, const QFile &File)
{
    return FileName + QStringLiteral(": ") + File.errorString();
}

} // namespace

QStringList ReadTextLines(const QString &FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) throw EBaseException(TErrorID::erFileNotFound, FileError(FileName, File));
    const QByteArray Bytes = File.readAll();
    // readAll has no failure result of its own, so an error midway would otherwise pass for a
    // shorter file.
    if (File.error() != QFileDevice::NoError)
        throw EBaseException(TErrorID::erInvalidOperation, FileError(FileName, File));
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece. An empty file gives just one empty
    // piece, which is removed below, so it has no lines.
    QStringList Lines = DecodeTextFile(Bytes).split(QLatin1Char('\n'));
    // The line end of the last line opens no further line.
    if (!Lines.isEmpty() && Lines.constLast().isEmpty()) Lines.removeLast();
    for (QString &Line : Lines)
        if (Line.endsWith(QLatin1Char('\r'))) Line.chop(1);
    return Lines;
}

void WriteTextLines(const QString &FileName, const QStringList &Lines, bool Append)
{
    QByteArray Bytes;
    // The last line gets its line end too, so lines appended later start on a line of their own.
    for (const QString &Line : Lines) {
        Bytes += Line.toUtf8();
        Bytes += "\r\n";
    }
    QFile File(FileName);
    const QIODevice::OpenMode Mode =
        Append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!File.open(Mode)) throw EBaseException(TErrorID::erInvalidOperation, FileError(FileName, File));
    // A full disk shows only when the buffer goes out, so every step is checked.
    if (File.write(Bytes) != Bytes.size() || !File.flush())
        throw EBaseException(TErrorID::erInvalidOperation, FileError(FileName, File));
    File.close();
    if (File.error() != QFileDevice::NoError)
        throw EBaseException(TErrorID::erInvalidOperation, FileError(FileName, File));
}
