#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// The open CSV file of a printout object: written line by line as UTF-8 and unbuffered, so a
// failing write is reported at the line that failed; read as a whole at open (UTF-8, else
// Windows-1252) and handed out line by line.
class TCsvFile
{
public:
    // False with the reason in Error when the file cannot be opened.
    [[nodiscard]] bool OpenForWriting(const QString &FileName, QString &Error);
    [[nodiscard]] bool OpenForReading(const QString &FileName, QString &Error);
    // Raises EInOutError when the line does not reach the file.
    void WriteLine(const QString &Line);
    // False at the end of the file.
    [[nodiscard]] bool ReadLine(QString &Line);
    // Raises EInOutError when the file reports an error on closing.
    void Close();

private:
    QFile m_file;
    QStringList m_lines;
    qsizetype m_next = 0;
};
