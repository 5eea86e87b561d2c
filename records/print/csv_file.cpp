/*
 * Gives the printout code one file object for either writing or reading CSV lines. A failed open
 * is returned with a message, while failures in WriteLine and Close are thrown. Close must come
 * before the object is opened again, as an open QFile cannot be opened a second time.
 */
#include "records/print/csv_file.h"

#include "common/convert/text_convert.h"
#include "common/translate/translate.h"
#include "platform/text/cp1252.h"
#include "records/print/check_print.h"

namespace {
// Lines end as spreadsheet programs and the system's older files expect them.
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
} // namespace

bool TCsvFile::OpenForWriting(const QString &FileName, QString &Error)
{
    m_file.setFileName(FileName);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return true;
    Error = TranslateFormat(QStringLiteral("Cannot create file \"%s\": %s"), {FileName, m_file.errorString()});
    return false;
}

bool TCsvFile::OpenForReading(const QString &FileName, QString &Error)
{
    m_file.setFileName(FileName);
    if (!m_file.open(QIODevice::ReadOnly)) {
        Error = TranslateFormat(QStringLiteral("Cannot open file \"%s\": %s"), {FileName, m_file.errorString()});
        return false;
    }
    const QByteArray bytes = m_file.readAll();
    if (m_file.error() != QFileDevice::NoError) {
        Error = TranslateFormat(QStringLiteral("Cannot read file \"%s\": %s"), {FileName, m_file.errorString()});
        // The message is built before closing, because close resets the file's error text.
        m_file.close();
        return false;
    }
    TextToStrings(DecodeTextFile(bytes), m_lines);
    m_next = 0;
    return true;
}

void TCsvFile::WriteLine(const QString &Line)
{
    // Text and line end go out in one write, and the count is in bytes, not characters: "é" with
    // its line end makes 4. A short write counts as a failure.
    const QByteArray bytes = Line.toUtf8() + kLineEnd;
    if (m_file.write(bytes) != bytes.size())
        throw EInOutError(TranslateFormat(QStringLiteral("Cannot write to file \"%s\": %s"),
                                          {m_file.fileName(), m_file.errorString()}),
                          int(m_file.error()));
}

bool TCsvFile::ReadLine(QString &Line)
{
    if (m_next >= m_lines.size()) {
        Line.clear();
        return false;
    }
    Line = m_lines[m_next++];
    return true;
}

void TCsvFile::Close()
{
    // Read before closing, which resets the open mode. Errors on closing matter only for a written
    // file.
    const bool writing = m_file.openMode() & QIODevice::WriteOnly;
    m_file.unsetError(); // a failed write was reported at its line
    m_file.close();
    m_lines.clear();
    if (writing && m_file.error() != QFileDevice::NoError)
        throw EInOutError(
            TranslateFormat(QStringLiteral("Cannot close file \"%s\": %s"), {m_file.fileName(), m_file.errorString()}),
            int(m_file.error()));
}
