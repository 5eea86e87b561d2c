#pragma once

#include <QString>

class QIODevice;

// The messages every database operation reports through. While a report stream is set (the
// batch module sets it for a whole run) they are written to it as lines and every question
// counts as answered Yes; otherwise they are shown as boxes. Texts are shown as given (callers
// translate them); captions are translated here. A line break in a text is written CR, as the
// system's texts are; boxes show it as a line break.

// The report stream of the module, or nullptr.
QIODevice *DBReportStream();
// Sets the report stream (nullptr: none) and returns the one set before.
QIODevice *SetDBReportStream(QIODevice *Stream);

// Sets a report stream for the lifetime of the object; the previous one comes back after it.
class TScopedDBReportStream
{
public:
    explicit TScopedDBReportStream(QIODevice *Stream) : m_previous(SetDBReportStream(Stream)) {}
    ~TScopedDBReportStream() { SetDBReportStream(m_previous); }
    TScopedDBReportStream(const TScopedDBReportStream &) = delete;
    TScopedDBReportStream &operator=(const TScopedDBReportStream &) = delete;

private:
    QIODevice *m_previous;
};

// Box kinds of DBMessageBox, as the flags of a Windows message box.
enum TDBBoxFlags : unsigned {
    dbOk = 0x0,
    dbYesNo = 0x4,
    dbIconError = 0x10,
    dbIconQuestion = 0x20,
    dbIconWarning = 0x30,
    dbIconInformation = 0x40,
    dbButtonsMask = 0xF, // the buttons part of the flags
    dbIconMask = 0xF0,   // the icon part
};

// With a report stream: the translated caption, ": " and Text as a line, and Yes (6).
// Otherwise the box and its modal result (mrOk, mrYes, mrNo).
int DBMessageBox(const QString &Text, const QString &Caption, unsigned Flags);

void DBError(const QString &Text);
void DBWarning(const QString &Text);
// With a report stream the line is "Info: " and the text.
void DBInfo(const QString &Text);
// Yes/No questions: the answer, mrYes (6) or mrNo (7).
[[nodiscard]] int DBAskWarning(const QString &Text);
[[nodiscard]] int DBConfirm(const QString &Text);
// With a report stream "Exception: " and the text; otherwise "DB Exception Msg: " and the
// text, after the time stamp, as a line of the error log.
void DBLogException(const QString &Text);

// The error log "exceptlog.txt" in the folder the system writes beside the program.
QString ExceptLogFileName();
// Another file for the error log (tests); an empty name restores the default.
void SetExceptLogFileName(const QString &FileName);
