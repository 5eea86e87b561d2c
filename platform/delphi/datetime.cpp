/*
 * Converts between day-count date-times, calendar fields and text. Decode splits a value into
 * calendar and clock fields for the formatter and the decoding functions, while the TryEncode
 * functions check ranges and build values for the parsers. Formatting walks the format string
 * token by token and calls itself for tokens that stand for a whole format from the settings.
 * Parsing moves one TScanner over the text, and the public Try functions accept a result only if
 * the whole text was used. The settings are read on each call, so changing them changes both
 * output and accepted input.
 */
#include "platform/delphi/datetime.h"

#include "platform/delphi/exceptions.h"
#include "platform/delphi/format_settings.h"

#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMSecsPerDay = 86400000;

struct TDecoded
{
    QDate date;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

TDecoded Decode(TDateTime value)
{
    TDecoded r;
    // NaN, infinities and huge values stop here, because casting them to qint64 would be
    // undefined. They read as midnight of the epoch day.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) { // beyond year 9999 either way
        r.date = kEpoch;
        return r;
    }
    // Truncation goes toward zero and the fraction is taken as a distance, so -2.75 becomes day -2
    // at 18:00. Between -1 and 0 the sign is lost: -0.5 and 0.5 both read as noon of the epoch
    // day.
    qint64 days = qint64(std::trunc(value));
    qint64 ms = std::llround(std::fabs(value - double(days)) * double(kMSecsPerDay));
    // Rounding can reach a full day, as for 1.9999999999. Without the carry the hour would come
    // out as 24.
    if (ms >= kMSecsPerDay) {
        ms -= kMSecsPerDay;
        ++days;
    }
    r.date = kEpoch.addDays(days);
    r.hour = int(ms / 3600000);
    r.minute = int(ms / 60000 % 60);
    r.second = int(ms / 1000 % 60);
    r.msec = int(ms % 1000);
    return r;
}

// Pads with zeros but never cuts: 7 with two digits gives "07", 123 stays "123".
QString Number(int value, int minDigits)
{
    return QStringLiteral("%1").arg(value, minDigits, 10, QLatin1Char('0'));
}

// How many times the token letter at `i` repeats (either case).
int CountRun(const QString &format, qsizetype i)
{
    const QChar c = format.at(i).toUpper();
    int count = 1;
    while (i + count < format.size() && format.at(i + count).toUpper() == c)
        ++count;
    return count;
}

bool StartsWithAt(const QString &format, qsizetype i, QLatin1String what)
{
    // Near the end of the format mid() returns a shorter text, which then fails the comparison, so
    // no bounds check is needed.
    return format.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// An hour token shows the 12-hour clock when an am/pm token follows before the next hour or
// "a" (the original looks that far only).
bool Uses12HourClock(const QString &format, qsizetype from)
{
    QChar quote;
    // Quoted text is skipped, so an "a" or "h" inside it does not count. In "h:nn am/pm" the hour
    // finds its marker; in "h h am/pm" the first hour stops at the second and stays on the 24-hour
    // clock.
    for (qsizetype i = from; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            return StartsWithAt(format, i, QLatin1String("am/pm")) || StartsWithAt(format, i, QLatin1String("a/p")) ||
                   StartsWithAt(format, i, QLatin1String("ampm"));
        } else if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
            return false;
        }
    }
    return false;
}

// Appends the formatted value to out. The level counts nested formats: a settings format may
// itself contain tokens such as "c" or "t", and from level 2 on these add nothing, which ends the
// recursion even if a format refers to itself.
void AppendFormat(QString &out, const QString &format, const TDecoded &t, int level)
{
    const TFormatSettings &settings = FormatSettings();
    const int dayIndex = t.date.dayOfWeek() % 7; // Qt: Monday = 1 ... Sunday = 7
    // Holds the last letter seen; separators and quoted text leave it alone, so the "mm" in
    // "hh:mm" still follows an hour. A minute is remembered as N, so in "hh:mm mm" the second "mm"
    // is the month again.
    QChar lastToken;
    qsizetype i = 0;
    while (i < format.size()) {
        QChar token = format.at(i).toUpper();
        if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
            // "m" right after an hour is the minute.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H')) token = QLatin1Char('N');
            lastToken = token;
        }
        switch (token.unicode()) {
        case 'Y': {
            const int count = CountRun(format, i);
            // One or two letters give two digits, three or more the full year: 2005 is "05" for
            // "yy" and "2005" for "yyy".
            out += count <= 2 ? Number(t.date.year() % 100, 2) : Number(t.date.year(), 4);
            i += count;
            break;
        }
        case 'M': {
            const int count = CountRun(format, i);
            const int month = t.date.month();
            if (count <= 2)
                out += Number(month, count);
            else if (count == 3)
                out += settings.ShortMonthNames[month - 1];
            else
                out += settings.LongMonthNames[month - 1];
            i += count;
            break;
        }
        case 'N': {
            // Reached through "m" after an hour too: its run counts "m" letters.
            const int count = CountRun(format, i);
            // Longer runs are consumed whole but pad to two digits at most.
            out += Number(t.minute, std::min(count, 2));
            i += count;
            break;
        }
        case 'D': {
            const int count = CountRun(format, i);
            switch (count) {
            case 1:
            case 2: out += Number(t.date.day(), count); break;
            case 3: out += settings.ShortDayNames[dayIndex]; break;
            case 4: out += settings.LongDayNames[dayIndex]; break;
            case 5:
                if (level < 2) AppendFormat(out, settings.ShortDateFormat, t, level + 1);
                break;
            default:
                if (level < 2) AppendFormat(out, settings.LongDateFormat, t, level + 1);
                break;
            }
            i += count;
            break;
        }
        case 'H': {
            const int count = CountRun(format, i);
            int hour = t.hour;
            // The search starts behind this token's own run, as its letters would end the search
            // at once. On the 12-hour clock 0 becomes 12, 12 stays and 13 becomes 1.
            if (Uses12HourClock(format, i + count)) {
                if (hour == 0)
                    hour = 12;
                else if (hour > 12)
                    hour -= 12;
            }
            out += Number(hour, std::min(count, 2));
            i += count;
            break;
        }
        case 'S': {
            const int count = CountRun(format, i);
            out += Number(t.second, std::min(count, 2));
            i += count;
            break;
        }
        case 'Z': {
            const int count = CountRun(format, i);
            // This is a count of milliseconds, not a decimal fraction: 7 ms gives "7" for "z" and
            // "007" for "zzz".
            out += Number(t.msec, std::min(count, 3));
            i += count;
            break;
        }
        case 'T': {
            const int count = CountRun(format, i);
            if (level < 2)
                AppendFormat(out, count == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat, t, level + 1);
            i += count;
            break;
        }
        case 'C': {
            const int count = CountRun(format, i);
            if (level < 2) {
                AppendFormat(out, settings.ShortDateFormat, t, level + 1);
                // Milliseconds are not looked at, so half a second past midnight still prints the
                // date alone.
                if (t.hour != 0 || t.minute != 0 || t.second != 0) {
                    out += QLatin1Char(' ');
                    AppendFormat(out, settings.LongTimeFormat, t, level + 1);
                }
            }
            i += count;
            break;
        }
        case 'A': {
            const bool pm = t.hour >= 12;
            if (StartsWithAt(format, i, QLatin1String("am/pm"))) {
                // The letters keep the case the format gives them.
                out += format.mid(pm ? i + 3 : i, 2);
                i += 5;
            } else if (StartsWithAt(format, i, QLatin1String("a/p"))) {
                out += format.at(pm ? i + 2 : i);
                i += 3;
            } else if (StartsWithAt(format, i, QLatin1String("ampm"))) {
                // This form takes its text from the settings, while the two above copy letters
                // from the format.
                out += pm ? settings.TimePMString : settings.TimeAMString;
                i += 4;
            } else {
                // An "a" that starts none of the markers is plain text.
                out += format.at(i++);
            }
            break;
        }
        case '/':
            out += settings.DateSeparator;
            ++i;
            break;
        case ':':
            out += settings.TimeSeparator;
            ++i;
            break;
        case '\'':
        case '"': {
            const qsizetype end = format.indexOf(format.at(i), i + 1);
            // An unclosed quote runs to the end of the format; the position then lies past the end
            // and the loop stops. The closing quote must be of the same kind, so the other kind
            // can appear inside.
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            break;
        }
        // Copies from the format rather than from token, which is in upper case by now.
        default: out += format.at(i++); break;
        }
    }
}

// A cursor over a date or time text, with the original's scanning steps.
class TScanner
{
public:
    explicit TScanner(const QString &text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    void SkipBlanks()
    {
        // Only the space character counts as a blank; a tab makes the scan fail.
        while (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
            ++m_pos;
    }
    // Digits after optional blanks; `length` is how many there were.
    bool Number(int &value, int &length)
    {
        SkipBlanks();
        value = 0;
        length = 0;
        while (m_pos < m_text.size() && m_text.at(m_pos) >= QLatin1Char('0') && m_text.at(m_pos) <= QLatin1Char('9')) {
            // The test also keeps value far from overflowing an int. Leading zeros do not trigger
            // it, since it looks at the value and not at the digit count.
            if (value > 99999) return false; // no field of a date or time has this many digits
            value = value * 10 + (m_text.at(m_pos).unicode() - '0');
            ++length;
            ++m_pos;
        }
        return length > 0;
    }
    // Blanks are skipped even when the character does not match. That does no harm to a later
    // attempt, since the other reading steps skip blanks too.
    bool Char(QChar c)
    {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Text(const QString &word)
    {
        SkipBlanks();
        // An empty word must not match, or an empty AM or PM text in the settings would be found
        // in every time.
        if (!word.isEmpty() && m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) == 0) {
            m_pos += word.size();
            return true;
        }
        return false;
    }
    qsizetype Position() const { return m_pos; }
    void SetPosition(qsizetype pos) { m_pos = pos; }

private:
    // A reference, not a copy: the text must outlive the scanner.
    const QString &m_text;
    qsizetype m_pos = 0;
};

enum class TDateOrder { MDY, DMY, YMD };

// The first y, m or d in the short date format decides: "dd.mm.yyyy" gives DMY, "yyyy-mm-dd" gives
// YMD. Without any of these letters the order is month first.
TDateOrder ShortDateOrder()
{
    for (const QChar c : FormatSettings().ShortDateFormat) {
        const QChar u = c.toUpper();
        if (u == QLatin1Char('Y')) return TDateOrder::YMD;
        if (u == QLatin1Char('M')) return TDateOrder::MDY;
        if (u == QLatin1Char('D')) return TDateOrder::DMY;
    }
    return TDateOrder::MDY;
}

bool ScanDate(TScanner &s, TDateTime &value, int currentYear)
{
    const QChar separator = FormatSettings().DateSeparator;
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!(s.Number(n1, l1) && s.Char(separator) && s.Number(n2, l2))) return false;
    const TDateOrder order = ShortDateOrder();
    int year = currentYear, month = 0, day = 0;
    // A second separator makes the third number mandatory, so with "." as separator "5.3" is a
    // date and "5.3." is not.
    if (s.Char(separator)) {
        if (!s.Number(n3, l3)) return false;
        int yearLength = l3;
        switch (order) {
        case TDateOrder::MDY: year = n3, month = n1, day = n2; break;
        case TDateOrder::DMY: year = n3, month = n2, day = n1; break;
        case TDateOrder::YMD: year = n1, month = n2, day = n3, yearLength = l1; break;
        }
        // The digits typed decide, not the value, so "0005" stays the year 5. With current year
        // 2023 and a window of 50, start is 1973: "80" becomes 1980, while "05" first becomes 1905
        // and then moves on to 2005. With a window of 0 the year stays in the current century.
        if (yearLength <= 2) {
            const int window = FormatSettings().TwoDigitYearCenturyWindow;
            const int start = currentYear - window;
            year += start / 100 * 100;
            if (window > 0 && year < start) year += 100;
        }
    } else if (order == TDateOrder::DMY) {
        day = n1, month = n2;
    } else {
        month = n1, day = n2;
    }
    s.Char(separator); // "05.03.2023." is a date too
    // Trailing blanks are consumed so that the callers' AtEnd test holds.
    s.SkipBlanks();
    return TryEncodeDate(year, month, day, value);
}

// Tries the texts of the settings before the plain AM and PM. Without a match baseHour keeps its
// value, which lets ScanTime use -1 for "no marker".
bool ScanAmPm(TScanner &s, int &baseHour)
{
    const TFormatSettings &settings = FormatSettings();
    if (s.Text(settings.TimeAMString) || s.Text(QStringLiteral("AM")))
        baseHour = 0;
    else if (s.Text(settings.TimePMString) || s.Text(QStringLiteral("PM")))
        baseHour = 12;
    else
        return false;
    return true;
}

bool ScanTime(TScanner &s, TDateTime &value)
{
    const TFormatSettings &settings = FormatSettings();
    int baseHour = -1;
    // A marker may stand before the time; the one after it is looked for only if none was found
    // here.
    ScanAmPm(s, baseHour);
    int hour = 0, minute = 0, second = 0, msec = 0, length = 0;
    if (!s.Number(hour, length)) return false;
    if (s.Char(settings.TimeSeparator)) {
        if (!s.Number(minute, length)) return false;
        if (s.Char(settings.TimeSeparator)) {
            if (!s.Number(second, length)) return false;
            // The digits after the decimal separator are whole milliseconds: "5" means 5 ms, not
            // half a second. A separator without digits fails.
            if (s.Char(settings.DecimalSeparator) && !s.Number(msec, length)) return false;
        }
    }
    if (baseHour < 0) ScanAmPm(s, baseHour);
    if (baseHour >= 0) {
        // With a marker only hours 1 to 12 are valid. The remainder turns 12 into 0, so 12 AM is
        // hour 0, 12 PM is hour 12 and 3 PM is hour 15.
        if (hour == 0 || hour > 12) return false;
        hour = hour % 12 + baseHour;
    }
    s.SkipBlanks();
    return TryEncodeTime(hour, minute, second, msec, value);
}

} // namespace

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    const double days = double(kEpoch.daysTo(value.date()));
    const double frac = value.time().msecsSinceStartOfDay() / double(kMSecsPerDay);
    // Before the epoch the time of day moves the value away from zero, the form Decode expects:
    // 1899-12-28 18:00 is -2 - 0.75 = -2.75.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    const TDecoded t = Decode(value);
    return QDateTime(t.date, QTime(t.hour, t.minute, t.second, t.msec));
}

// Leaves value untouched on failure. Years outside 1 to 9999 are refused although QDate knows more
// of them.
bool TryEncodeDate(int year, int month, int day, TDateTime &value)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return false;
    value = double(kEpoch.daysTo(QDate(year, month, day)));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &value)
{
    // 24:00 is refused, so an encoded time stays below 1.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // The largest sum is 86399999 milliseconds, which fits an int. 06:00 gives 21600000 / 86400000
    // = 0.25.
    value = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    if (!TryEncodeDate(year, month, day, v)) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return v;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime v = 0;
    if (!TryEncodeTime(hour, minute, second, msec, v))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return v;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day)
{
    const TDecoded t = Decode(value);
    year = t.date.year();
    month = t.date.month();
    day = t.date.day();
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec)
{
    const TDecoded t = Decode(value);
    hour = t.hour;
    minute = t.minute;
    second = t.second;
    msec = t.msec;
}

int DayOfWeek(TDateTime value)
{
    // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0, and adding 1 gives
    // Sunday 1 and Monday 2.
    return Decode(value).date.dayOfWeek() % 7 + 1;
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return std::trunc(Now());
}

QString FormatDateTime(const QString &format, TDateTime value)
{
    QString out;
    AppendFormat(out, format.isEmpty() ? QStringLiteral("c") : format, Decode(value), 0);
    return out;
}

QString DateToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("ddddd"), value);
}

QString TimeToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("tt"), value);
}

QString DateTimeToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("c"), value);
}

bool TryStrToDate(const QString &text, TDateTime &value, int currentYear)
{
    TScanner s(text);
    TDateTime date = 0;
    // Text left over after a valid date makes the whole call fail, and value is written only on
    // success.
    if (!ScanDate(s, date, currentYear) || !s.AtEnd()) return false;
    value = date;
    return true;
}

bool TryStrToDate(const QString &text, TDateTime &value)
{
    return TryStrToDate(text, value, QDate::currentDate().year());
}

bool TryStrToTime(const QString &text, TDateTime &value)
{
    TScanner s(text);
    TDateTime time = 0;
    if (!ScanTime(s, time) || !s.AtEnd()) return false;
    value = time;
    return true;
}

// Accepts a date, a date followed by a time, or a time alone. The last case starts again from the
// beginning of the text and yields a value below 1, with no date in it.
bool TryStrToDateTime(const QString &text, TDateTime &value, int currentYear)
{
    TScanner s(text);
    TDateTime date = 0;
    TDateTime time = 0;
    if (ScanDate(s, date, currentYear) && (s.AtEnd() || (ScanTime(s, time) && s.AtEnd()))) {
        // Before the epoch the time is subtracted, as in QDateTimeToDateTime, or Decode would read
        // back another day and time.
        value = date >= 0 ? date + time : date - time;
        return true;
    }
    return TryStrToTime(text, value);
}

bool TryStrToDateTime(const QString &text, TDateTime &value)
{
    return TryStrToDateTime(text, value, QDate::currentDate().year());
}

TDateTime StrToDate(const QString &text)
{
    TDateTime v = 0;
    if (!TryStrToDate(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return v;
}

TDateTime StrToTime(const QString &text)
{
    TDateTime v = 0;
    if (!TryStrToTime(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return v;
}

// A text with only a time does not raise here: with ":" as the time separator "06:00" gives 0.25.
TDateTime StrToDateTime(const QString &text)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return v;
}
