#pragma once

#include <QChar>
#include <QString>

// Measured values as texts with SI prefixes ("1.23m", "500µ", "1.00K").

// Digits > 2: that many significant digits (one less without a prefix); Digits <= 2: that
// many decimals.
QString FloatToSIText(int Digits, double X);
QString FormatVolts(int Digits, double X);
QString FormatVoltsPerDegree(int Digits, bool PerDegree, double Degrees, double X);
QString FormatSeconds(float X);
QString FormatValueWithUnit(int Digits, const QString &Unit, double X);
QString FormatRangeWithUnit(int Digits, const QString &Unit, double A, double B);

// Factor that brings X into its prefix range, and the prefix.
float GetSIScale(float X, QString &Prefix);
QString FormatWithSIPrefix(const QString &Fmt, const QString &Unit, double X);
// Both ends take the prefix chosen for A.
QString FormatRangeWithSIPrefix(const QString &Fmt, const QString &Unit, double A, double B);
// Prefix letter up to "T", "?" above, a blank without prefix.
QChar GetSIPrefixChar(double X);

QString FloatToText2(double X);
QString FloatToText3(double X);
QString FloatToFixedStr(int Decimals, double X);
QString FloatToExpStr(int N, float X);
