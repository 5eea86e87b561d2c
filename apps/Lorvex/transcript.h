#pragma once

#include "apps/Lorvex/link_codec.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

// One line per frame in or out: ms since the start, "in" or "out", the format, the command's
// log name and the bytes in hexadecimal. Flushed per line, so a run that is killed keeps it.
class TTranscript
{
public:
    // False with the reason in Error when the file cannot be written.
    [[nodiscard]] bool Open(const QString &Path, QString &Error);
    bool IsOpen() const { return m_file.isOpen(); }
    void Write(bool Incoming, TLinkFormat Format, uint8_t Command, const QByteArray &Raw);

    static QString Line(qint64 Ms, bool Incoming, TLinkFormat Format, uint8_t Command, const QByteArray &Raw);

private:
    QFile m_file;
    qint64 m_startMs = 0;
};
