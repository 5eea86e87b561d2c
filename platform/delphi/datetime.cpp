#include "platform/delphi/datetime.h"

#include "platform/delphi/format_settings.h"

namespace {
const QDate kEpoch(1899, 12, 30);
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    const double days = kEpoch.daysTo(value.date());
    const double frac = value.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    const double days = std::trunc(value);
    const double frac = std::fabs(value - days);
    const int ms = int(std::llround(frac * 86400000.0));
    return QDateTime(kEpoch.addDays(qint64(days)), QTime(0, 0).addMSecs(ms));
}

TDateTime EncodeDate(int year, int month, int day)
{
    return kEpoch.daysTo(QDate(year, month, day));
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    return (((hour * 60 + minute) * 60 + second) * 1000 + msec) / 86400000.0;
}

// Provisional: mapped onto Qt's tokens.
QString FormatDateTime(const QString &format, TDateTime value)
{
    QString f = format;
    f.replace(QLatin1Char('n'), QLatin1Char('m'));
    return DateTimeToQDateTime(value).toString(f);
}

QString DateToStr(TDateTime value)
{
    return FormatDateTime(FormatSettings().ShortDateFormat, value);
}

QString TimeToStr(TDateTime value)
{
    return FormatDateTime(FormatSettings().LongTimeFormat, value);
}

QString DateTimeToStr(TDateTime value)
{
    return DateToStr(value) + QLatin1Char(' ') + TimeToStr(value);
}
