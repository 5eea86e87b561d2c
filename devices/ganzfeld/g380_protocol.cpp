/*
 * Handles both directions of the text protocol without touching the device. A command text is
 * cleaned first and then framed as bytes; received bytes run one at a time through the line parser
 * until it holds a whole reply. The other functions read numbers from replies and flash words or
 * make texts for display, and unreadable numbers give a fixed default instead of an error. Only
 * the parser keeps state between calls.
 */
#include "devices/ganzfeld/g380_protocol.h"

TG380CommandText CleanG380CommandText(const QString &Text)
{
    TG380CommandText result;
    // Trimming comes first, so a CR at the end is not listed in ControlCodes, while one inside the
    // text is. The length is checked last and counts only the characters kept.
    const QString trimmed = Text.trimmed();
    result.Text.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (c.unicode() >= 32 && c.unicode() != 127)
            result.Text.append(c);
        else
            result.ControlCodes.append(c.unicode());
    }
    if (result.Text.size() > G380MaxCommandText) {
        result.Cut = int(result.Text.size() - G380MaxCommandText);
        result.Text.truncate(G380MaxCommandText);
    }
    return result;
}

QByteArray G380CommandLine(const QString &CleanText)
{
    return QByteArrayLiteral("ZQ") + CleanText.toLatin1() + '\r';
}

// State 1 waits for CR, 2 for LF, 3 collects text up to the next CR, and 5 expects the closing LF.
// For CR LF "OK" CR LF only the last byte returns true.
bool TG380LineParser::Feed(uint8_t Byte)
{
    switch (m_state) {
    case 1:
        if (Byte == '\r') m_state = 2;
        return false;
    case 2:
        if (Byte == '\n') {
            m_bytes.clear();
            m_state = 3;
        } else {
            m_state = 1;
        }
        return false;
    case 3:
        // CR LF before any text is a frame start, not an empty reply: an unframed line left
        // the parser here, and the next framed reply must still be read whole.
        if (Byte == '\r')
            m_state = m_bytes.isEmpty() ? 2 : 5;
        else
            m_bytes.append(char(Byte));
        return false;
    // Both outcomes go back to state 1; without the closing LF the collected text is dropped and
    // Line() keeps the previous reply.
    default:
        m_state = 1;
        if (Byte != '\n') return false;
        m_line = QString::fromLatin1(m_bytes);
        return true;
    }
}

void TG380LineParser::Reset()
{
    m_state = 1;
    m_bytes.clear();
}

QString G380DumpText(const uint8_t *Data, int Count)
{
    QString text;
    text.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        if (Data[i] == '\r')
            text.append(QLatin1Char('\\'));
        else if (Data[i] == '\n')
            text.append(QLatin1Char('n'));
        else
            text.append(QChar(Data[i]));
    }
    return text;
}

int G380ModelNumber(const QString &Identification)
{
    if (Identification.size() < 6) return 380;
    bool ok = false;
    const int model = Identification.mid(3, 3).toInt(&ok);
    return ok ? model : 380;
}

int G380FirmwareDate(const QString &Identification)
{
    const qsizetype comma = Identification.indexOf(QLatin1Char(','));
    if (comma < 0) return 0;
    // A text that ends too early passes the digit loop, even when nothing is left, so the length
    // test below is what turns it into 0.
    const QString digits = Identification.mid(comma + 2, 6);
    for (const QChar c : digits)
        if (!c.isDigit()) return 0;
    return digits.size() == 6 ? digits.toInt() : 0;
}

uint32_t G380ParseCapabilities(const QString &Reply)
{
    bool ok = false;
    const uint32_t value = Reply.trimmed().toUInt(&ok, 16);
    return ok ? value : 0;
}

TG380Decade SplitDecade(int Value)
{
    // Lower digits are dropped, not rounded: 450 gives mantissa 4 and code 2. From 100000 on the
    // mantissa has more than one digit.
    if (Value >= 10000) return {Value / 10000, 0};
    if (Value >= 1000) return {Value / 1000, 1};
    if (Value >= 100) return {Value / 100, 2};
    if (Value >= 10) return {Value / 10, 3};
    return {Value, 4};
}

int G380FlashStep(uint32_t FlashWord)
{
    const int step = int((FlashWord >> 24) & 0xF);
    return step == 0 ? 1 : step;
}

QString G380LedColourName(QChar Letter)
{
    switch (Letter.unicode()) {
    case 'B': return QStringLiteral("Blue (470 nm)");
    case 'G': return QStringLiteral("Green (525 nm)");
    case 'K': return QStringLiteral("Royal Blue (455 nm)");
    case 'O': return QStringLiteral("Amber (590 nm)");
    case 'R': return QStringLiteral("Red (625 nm)");
    case 'W': return QStringLiteral("White");
    default: return QStringLiteral("?");
    }
}
