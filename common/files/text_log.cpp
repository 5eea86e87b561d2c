/*
 * Builds log lines and appends them to files. AppendToExceptLog opens, writes and closes the file
 * within one call, while OpenAppendStream and WriteTextToStream let a caller keep one stream over
 * several writes.
 */
#include "common/files/text_log.h"

#include "common/files/path_names.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"
#include "platform/paths/paths.h"

#include <QFile>

namespace {
const QString kCRLF = QStringLiteral("\r\n");

bool WriteAll(QIODevice &stream, const QByteArray &bytes)
{
    return stream.write(bytes) == bytes.size();
}
} // namespace

QString EnsureTrailingCRLF(const QString &text)
{
    // 1-based position of the first CR LF, 0 when there is none, against Length - 1.
    const qsizetype first = text.indexOf(kCRLF) + 1;
    // "x" CR LF gives 2 == 2 and stays; "a" CR LF "b" CR LF gives 2 against 5 and gets another. An
    // empty text gives 0 against -1, so it becomes a bare CR LF.
    if (first == text.size() - 1) return text;
    return text + kCRLF;
}

std::unique_ptr<QFile> OpenAppendStream(const QString &fileName)
{
    auto file = std::make_unique<QFile>(NormalizeSlashes(fileName));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Cannot open file \"%1\" for appending: %2").arg(fileName, file->errorString()));
    return file;
}

bool WriteTextToStream(QIODevice &stream, const QString &text)
{
    return WriteAll(stream, EnsureTrailingCRLF(text).toUtf8());
}

void AppendToExceptLog(const QString &fileName, const QString &text, bool withTime, bool ensureLineEnd)
{
    const QString name = fileName.isEmpty() ? WritableProgramDir() + QStringLiteral("/except.log") : fileName;
    QString line = text;
    // The time goes in front before the line end is checked, so even a one-character text gets its
    // CR LF here.
    if (withTime)
        line = DateTimeToQDateTime(Clock().Now()).toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(": ") +
               line;
    if (ensureLineEnd) line = EnsureTrailingCRLF(line);
    try {
        const std::unique_ptr<QFile> stream = OpenAppendStream(name);
        WriteAll(*stream, line.toUtf8());
    } catch (const Exception &) {
    }
}
