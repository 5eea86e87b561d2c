#pragma once

#include <QString>
#include <memory>

class QFile;
class QIODevice;

// The append-only text logs. Texts are written as UTF-8 with CR LF line ends.

// Text + CR LF unless the first CR LF of the text stands at its very end. As the logs always
// did, a text of one character comes back unchanged and a text with an earlier CR LF gets one more.
QString EnsureTrailingCRLF(const QString &text);
// The file opened for writing at its end, created when missing; raises Exception on failure.
std::unique_ptr<QFile> OpenAppendStream(const QString &fileName);
// Writes EnsureTrailingCRLF(text); false when not every byte was written.
[[nodiscard]] bool WriteTextToStream(QIODevice &stream, const QString &text);
// Appends the text to the file, by default "except.log" in the writable program folder;
// withTime puts "yyyymmdd_hhnnss: " of Clock() in front. A log that cannot be written is
// skipped: the report of a failure must not raise one of its own.
void AppendToExceptLog(const QString &fileName, const QString &text, bool withTime, bool ensureLineEnd);
