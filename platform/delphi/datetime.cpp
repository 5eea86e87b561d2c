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
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) { // beyond year 9999 either way
        r.date = kEpoch;
        return r;
    }
    qint64 days = qint64(std::trunc(value));
    qint64 ms = std::llround(std::fabs(value - double(days)) * double(kMSecsPerDay));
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
    return format.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// An hour token shows the 12-hour clock when an am/pm token follows before the next hour or
// "a" (the original looks that far only).
bool Uses12HourClock(const QString &format, qsizetype from)
{
    QChar quote;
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

void AppendFormat(QString &out, const QString &format, const TDecoded &t, int level)
{
    const TFormatSettings &settings = FormatSettings();
    const int dayIndex = t.date.dayOfWeek() % 7; // Qt: Monday = 1 ... Sunday = 7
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
                out += pm ? settings.TimePMString : settings.TimeAMString;
                i += 4;
            } else {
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
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            break;
        }
        default: out += format.at(i++); break;
        }
    }
}

} // namespace

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    const double days = double(kEpoch.daysTo(value.date()));
    const double frac = value.time().msecsSinceStartOfDay() / double(kMSecsPerDay);
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    const TDecoded t = Decode(value);
    return QDateTime(t.date, QTime(t.hour, t.minute, t.second, t.msec));
}

bool TryEncodeDate(int year, int month, int day, TDateTime &value)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return false;
    value = double(kEpoch.daysTo(QDate(year, month, day)));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &value)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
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
