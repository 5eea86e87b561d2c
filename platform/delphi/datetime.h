#pragma once

#include <QDateTime>
#include <QString>

// Date-times as day counts from 1899-12-30 with the fraction as time of day. Before that day
// the value is negative and its fraction still counts forward from the day's start
// (-1.25 is 1899-12-29 06:00), as the original runtime reads it.
using TDateTime = double;

// Local date and time of day; no time-zone arithmetic.
TDateTime QDateTimeToDateTime(const QDateTime &value);
QDateTime DateTimeToQDateTime(TDateTime value);
// EConvertError ("Invalid argument to date encode" / "... time encode") for an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
[[nodiscard]] bool TryEncodeDate(int year, int month, int day, TDateTime &value);
[[nodiscard]] bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &value);
// Time of day rounded to the millisecond, carried into the next day at 24:00.
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
TDateTime Now();
TDateTime Date(); // today at midnight

// FormatDateTime with the original runtime's tokens: d dd ddd dddd ddddd (ShortDateFormat)
// dddddd (LongDateFormat), m mm mmm mmmm (minutes right after h or hh), yy yyyy, h hh, n nn,
// s ss, z zzz, t (ShortTimeFormat) tt (LongTimeFormat), c (date and time), am/pm a/p ampm
// (12-hour clock), "/" and ":" (the separators of the settings), quoted text. An empty format is "c".
QString FormatDateTime(const QString &format, TDateTime value);
QString DateToStr(TDateTime value);     // ShortDateFormat
QString TimeToStr(TDateTime value);     // LongTimeFormat
QString DateTimeToStr(TDateTime value); // ShortDateFormat, blank, LongTimeFormat (time left out at midnight)

// Reading dates and times as the original runtime did. A date is two or three numbers
// separated by DateSeparator, in the order of ShortDateFormat (day-month-year, month-day-year
// or year-month-day); two numbers take the current year. A year of one or two digits lies
// within TwoDigitYearCenturyWindow years before the current year and the rest of the century
// after it. A time is h[:n[:s[<decimal separator>z]]] with an optional AM/PM before or after,
// TimeSeparator between the fields. Surrounding blanks are allowed; anything else fails.
// EConvertError ("'%s' is not a valid date" and the like) from the raising forms.
[[nodiscard]] bool TryStrToDate(const QString &text, TDateTime &value);
[[nodiscard]] bool TryStrToDate(const QString &text, TDateTime &value, int currentYear); // fixed current year
[[nodiscard]] bool TryStrToTime(const QString &text, TDateTime &value);
[[nodiscard]] bool TryStrToDateTime(const QString &text, TDateTime &value);
[[nodiscard]] bool TryStrToDateTime(const QString &text, TDateTime &value, int currentYear);
TDateTime StrToDate(const QString &text);
TDateTime StrToTime(const QString &text);
TDateTime StrToDateTime(const QString &text);
