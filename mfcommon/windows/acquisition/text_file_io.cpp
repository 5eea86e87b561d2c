/*
 * Loads a text file as CR LF lines under a size limit and writes such text back as UTF-8. The
 * loader reads and decodes the whole file before it splits it, so Limit bounds the text returned,
 * not the bytes read. The writer hands each line to WriteInOnePiece and stops at the first one not
 * fully taken, so earlier lines may already be on the device.
 */
#include "mfcommon/windows/acquisition/text_file_io.h"

#include "platform/text/cp1252.h"

#include <QFile>
#include <QIODevice>

namespace mfwindows {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

TTextLoad LoadTextLines(const QString &FileName, int Limit, QString &Text)
{
    Text.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return TTextLoad::ReadError;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return TTextLoad::ReadError;
    const QString all = DecodeTextFile(bytes);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != QLatin1Char('\r') && all[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = QStringView(all).mid(start, end - start);
        // The check leaves out the line end appended below, as the original did.
        if (Text.size() + line.size() > Limit) return TTextLoad::TooLarge;
        Text += line;
        Text += kCrLf;
        // Steps over the LF of a CR LF pair, so the pair ends one line and not two; a lone CR or
        // LF ends a line as well.
        if (end < all.size() && all[end] == QLatin1Char('\r') && end + 1 < all.size() &&
            all[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return TTextLoad::Loaded;
}

bool WriteTextLines(QIODevice &Device, const QString &Text)
{
    qsizetype start = 0;
    while (start < Text.size()) {
        qsizetype end = Text.indexOf(kCrLf, start);
        if (end < 0) end = Text.size();
        const QByteArray line = QStringView(Text).mid(start, end - start).toUtf8() + "\r\n";
        if (WriteInOnePiece(Device, line) != TPieceWrite::Written) return false;
        start = end + kCrLf.size();
    }
    return true;
}

TPieceWrite WriteInOnePiece(QIODevice &Device, const QByteArray &Bytes)
{
    qsizetype done = 0;
    while (done < Bytes.size()) {
        const qint64 written = Device.write(Bytes.constData() + done, Bytes.size() - done);
        if (written < 0) return TPieceWrite::Failed;
        // A device that takes nothing ends the loop here; without this test it could repeat
        // forever.
        if (written == 0) return TPieceWrite::Short;
        done += written;
    }
    return TPieceWrite::Written;
}

} // namespace mfwindows
