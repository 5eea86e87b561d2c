#pragma once

#include <QDateTime>
#include <QString>

// Date-times as day counts from 1899-12-30 with the fraction as time of day.
using TDateTime = double;

TDateTime QDateTimeToDateTime(const QDateTime &value);
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);

// FormatDateTime with the original runtime's tokens: d dd ddd dddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz am/pm "/" and ":" (the separators of the settings), quoted text.
QString FormatDateTime(const QString &format, TDateTime value);
QString DateToStr(TDateTime value);     // ShortDateFormat
QString TimeToStr(TDateTime value);     // LongTimeFormat
QString DateTimeToStr(TDateTime value); // ShortDateFormat, blank, LongTimeFormat (time left out at midnight)
