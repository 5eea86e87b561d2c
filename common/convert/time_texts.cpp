/*
 * Formats durations, ages, dates and angles as short texts and reads dates typed without
 * separators. Ages come from one comparison of calendar years, months and days, and the forms
 * without a reference day pass in the current time. Durations and angles are split from their
 * magnitude, with the minus put in front afterwards, so the remainders never carry a sign of their
 * own.
 */
#include "common/convert/time_texts.h"

#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A field of digits only; anything else is no number.
bool DigitsValue(const QString &field, int &value)
{
    if (field.isEmpty()) return false;
    value = 0;
    for (const QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        // The caller passes at most four characters, so the sum stays far inside the int range.
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

} // namespace

QString SecondsToClockText(int Seconds, bool WithSeconds)
{
    // Widened before taking the magnitude, because that of the lowest int does not fit in an int.
    const int64_t magnitude = std::llabs(int64_t(Seconds));
    QString text = Seconds < 0 ? QStringLiteral("-") : QString();
    if (magnitude >= 100 * 3600) return text + (WithSeconds ? QStringLiteral("##:##:##") : QStringLiteral("##:##"));
    const int64_t hours = magnitude / 3600;
    const int64_t minutes = magnitude % 3600 / 60;
    // For example -3725 seconds give "-01:02:05".
    if (WithSeconds) return text + Format(QStringLiteral("%.2d:%.2d:%.2d"), {hours, minutes, magnitude % 60});
    return text + Format(QStringLiteral("%.2d:%.2d"), {hours, minutes});
}

int YearsBetween(TDateTime Later, TDateTime Earlier)
{
    if (!std::isfinite(Later) || !std::isfinite(Earlier) || Later < Earlier) return 0;
    int laterYear = 0, laterMonth = 0, laterDay = 0;
    int earlierYear = 0, earlierMonth = 0, earlierDay = 0;
    DecodeDate(Later, laterYear, laterMonth, laterDay);
    DecodeDate(Earlier, earlierYear, earlierMonth, earlierDay);
    int years = laterYear - earlierYear;
    // Month and day are packed into one number, so 15 March is 315. From 15 March 2000 to 14 March
    // 2024, 314 < 315 turns 24 years into 23.
    if (laterMonth * 100 + laterDay < earlierMonth * 100 + earlierDay) --years;
    return years;
}

int AgeInYears(TDateTime BirthDate)
{
    return YearsBetween(Now(), BirthDate);
}

QString AgeText(bool WantDays, const QString &DayUnit, TDateTime BirthDate)
{
    return AgeText(WantDays, DayUnit, BirthDate, Now());
}

QString AgeText(bool WantDays, const QString &DayUnit, TDateTime BirthDate, TDateTime Today)
{
    // With an infinite or NaN date the difference is not finite, and the year count below answers
    // 0.
    if (WantDays && std::isfinite(Today - BirthDate)) {
        // A birth date after today is no age of minus days.
        const int64_t days = std::max<int64_t>(Trunc(Today - BirthDate), 0);
        if (days < 365) return IntToStr(days) + QLatin1Char(' ') + DayUnit;
    }
    return IntToStr(YearsBetween(Today, BirthDate));
}

QString ExpandCompactDate(const QString &Text)
{
    const TFormatSettings &settings = FormatSettings();
    if (Text.contains(settings.DateSeparator) || (Text.length() != 8 && Text.length() != 6)) return Text;

    // Order of the fields in the short date format.
    QString fields;
    // Only the first occurrence of each letter counts, so "dd.mm.yyyy" gives "dmy".
    for (const QChar c : settings.ShortDateFormat.toLower())
        if ((c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d')) && !fields.contains(c))
            fields += c;
    if (fields.length() != 3) return Text;

    // The compact text holds two digits for day and month and all digits of the year, in
    // that order, however many letters the format gives each field.
    const int yearDigits = Text.length() - 4;
    int year = 0, month = 1, day = 1;
    int pos = 0;
    for (const QChar f : fields) {
        const int width = f == QLatin1Char('y') ? yearDigits : 2;
        const QString field = Text.mid(pos, width);
        pos += width;
        int value = 0;
        const bool isNumber = DigitsValue(field, value);
        if (f == QLatin1Char('y')) {
            // A year that is not all digits ends the conversion, while such a day or month falls
            // back to 1 below.
            if (!isNumber) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
            year = value;
        } else if (f == QLatin1Char('m')) {
            month = isNumber ? value : 1;
        } else {
            day = isNumber ? value : 1;
        }
    }
    // Two digits cover 1951 to 2050: with the order "dmy", "010250" is 1 February 2050 and
    // "010251" is 1 February 1951.
    if (yearDigits == 2) year += year <= 50 ? 2000 : 1900;
    return DateToStr(EncodeDate(year, month, day)); // raises EConvertError for an impossible date
}

QString AngleToDegMinText(float Degrees)
{
    if (!std::isfinite(Degrees)) return QString();
    const double magnitude = std::fabs(double(Degrees)) * 60;
    // Rounded to whole minutes before the split, so 60 minutes cannot appear: 12.9999 degrees are
    // 779.994 minutes, rounded 780, which is 13 degrees. The cap keeps huge angles within the
    // 64-bit range.
    const int64_t total = Round(std::min(magnitude, 1e15));
    // An angle that rounds to zero gets no minus sign.
    QString text = Degrees < 0 && total != 0 ? QStringLiteral("-") : QString();
    text += IntToStr(total / 60) + QChar(0x00B0);
    if (total % 60 != 0) text += IntToStr(total % 60) + QLatin1Char('\'');
    return text;
}
