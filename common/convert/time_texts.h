#pragma once

#include "platform/delphi/datetime.h"

#include <QString>

// "hh:nn" or "hh:nn:ss"; "##:##" from 100 hours on.
QString SecondsToClockText(int Seconds, bool WithSeconds);

// Whole years from Earlier to Later; 0 when Later is before Earlier.
int YearsBetween(TDateTime Later, TDateTime Earlier);
int AgeInYears(TDateTime BirthDate);
// Under a year (with WantDays) the days and DayUnit, else the whole years. The overload with
// Today computes the age on that day.
QString AgeText(bool WantDays, const QString &DayUnit, TDateTime BirthDate);
QString AgeText(bool WantDays, const QString &DayUnit, TDateTime BirthDate, TDateTime Today);

// A date typed without separators ("010203", "01022003") in the order of the short date
// format, written in that format. Any other text comes back unchanged. An impossible date
// raises EConvertError.
QString ExpandCompactDate(const QString &Text);

// "12°30'"; whole degrees without the minutes.
QString AngleToDegMinText(float Degrees);
