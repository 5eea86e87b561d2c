/*
 * Records link traffic as text lines timed from a start mark. Open creates the file and sets that
 * mark, Write passes each frame through the static Line, which only formats.
 */
#include "apps/Lorvex/transcript.h"

#include "apps/Lorvex/scan_stimulator.h"
#include "devices/stimpc/stim_commands.h"
#include "platform/clock/clock.h"

bool TTranscript::Open(const QString &Path, QString &Error)
{
    m_file.setFileName(Path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        Error = QStringLiteral("cannot write the transcript %1: %2").arg(Path, m_file.errorString());
        return false;
    }
    // The mark is taken only after a successful open, and Write subtracts it from later readings
    // of the same clock.
    m_startMs = Clock().NowMs();
    return true;
}

QString TTranscript::Line(qint64 Ms, bool Incoming, TLinkFormat Format, uint8_t Command, const QByteArray &Raw)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(Ms)
        .arg(Incoming ? QStringLiteral("in") : QStringLiteral("out"), LinkFormatName(Format),
             Format == TLinkFormat::Scan ? ScanCmdName(Command) : StimCmdName(Command),
             QString::fromLatin1(Raw.toHex(' ').toUpper()));
}

void TTranscript::Write(bool Incoming, TLinkFormat Format, uint8_t Command, const QByteArray &Raw)
{
    // Without an open file, frames are dropped silently, so callers need no check.
    if (!m_file.isOpen()) return;
    m_file.write(Line(Clock().NowMs() - m_startMs, Incoming, Format, Command, Raw).toUtf8() + '\n');
    m_file.flush();
}
