/*
 * Writes numbers as short texts, mostly scaled by a power of 1000 with a prefix letter. SIRangeOf
 * chooses prefix and factor from the decade of the magnitude; FloatToSIText works out the decimals
 * from them, and the volt, second and unit functions append their unit to its result. The
 * functions taking a Fmt use the same range but leave the decimals to that pattern. Values without
 * a unit go through FloatToText2 or FloatToText3 and get no prefix.
 */
#include "common/convert/si_text.h"

#include "common/convert/micro_sign.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZeroLimit = 1e-12;

struct TSIRange
{
    QString Prefix;
    double Factor = 1;
    int Decade = 0; // decade of the value scaled by Factor: 0, 1 or 2
};

// Decade of |X| with values just below a power of ten counted as that power.
int SIDecade(double absX)
{
    // The factor 1.001 lets 999.5 count as decade 3, so with three digits it is written as 1.00K
    // and not as 1000 without a prefix.
    return int(std::floor(std::log10(absX * 1.001)));
}

bool CountsAsZero(double X)
{
    return !std::isfinite(X) || std::fabs(X) < kZeroLimit;
}

TSIRange SIRangeOf(double X)
{
    // Zero and non-finite values have no usable logarithm; they get no prefix and the factor 1.
    if (CountsAsZero(X)) return {};
    const int d = SIDecade(std::fabs(X));
    if (d < -12) return {QStringLiteral("f"), 1e15, d + 15};
    if (d < -9) return {QStringLiteral("p"), 1e12, d + 12};
    if (d < -6) return {QStringLiteral("n"), 1e9, d + 9};
    if (d < -3) return {QString(MicroSign()), 1e6, d + 6};
    if (d < 0) return {QStringLiteral("m"), 1e3, d + 3};
    if (d <= 2) return {QString(), 1, d};
    if (d <= 5) return {QStringLiteral("K"), 1e-3, d - 3};
    if (d <= 8) return {QStringLiteral("M"), 1e-6, d - 6};
    // There is no larger prefix here, so values from 1e12 up stay in G with more digits before the
    // point.
    return {QStringLiteral("G"), 1e-9, d - 9};
}

QString FixedOrEmpty(double X, int decimals)
{
    try {
        return FloatToStrF(X, TFloatFormat::ffFixed, 15, decimals);
    } catch (const Exception &) {
        return QString();
    }
}

QString GeneralOrEmpty(double X, int digits)
{
    try {
        return FloatToStrF(X, TFloatFormat::ffGeneral, digits, 0);
    } catch (const Exception &) {
        return QString();
    }
}

} // namespace

QString FloatToSIText(int Digits, double X)
{
    if (std::fabs(X) < kZeroLimit)
        return FloatToStrF(0.0, TFloatFormat::ffFixed, std::max(Digits, 1), std::max(Digits, 0));
    if (!std::isfinite(X)) return FloatToFixedStr(Digits, X); // no decade to pick a prefix from
    const TSIRange range = SIRangeOf(X);
    // A prefixed value gets one decimal more than a plain one. With Digits = 3, 0.0123 is scaled
    // to 12.3 with decade 1, so k is 0 and one decimal remains; a plain 12.3 has k = 1 and gets
    // none. Digits of 2 or less is taken directly as the number of decimals.
    const int k = range.Prefix.isEmpty() ? range.Decade : range.Decade - 1;
    const int decimals = Digits > 2 ? std::max(Digits - (k + 2), 0) : Digits;
    return FloatToFixedStr(decimals, X * range.Factor) + range.Prefix;
}

QString FormatVolts(int Digits, double X)
{
    return FloatToSIText(Digits, X) + QLatin1Char('V');
}

QString FormatVoltsPerDegree(int Digits, bool PerDegree, double Degrees, double X)
{
    // Zero degrees cannot be divided by, so the value is then shown in plain volts.
    if (PerDegree && Degrees != 0) return FloatToSIText(Digits, X / Degrees) + QStringLiteral("V/deg");
    return FloatToSIText(Digits, X) + QLatin1Char('V');
}

QString FormatSeconds(float X)
{
    return FloatToSIText(3, X) + QLatin1Char('s');
}

QString FormatValueWithUnit(int Digits, const QString &Unit, double X)
{
    if (!Unit.isEmpty()) return FloatToSIText(Digits, X) + Unit;
    // Without a unit, Digits only selects between the two forms: 3 takes FloatToText3, any other
    // number FloatToText2.
    return Digits == 3 ? FloatToText3(X) : FloatToText2(X);
}

QString FormatRangeWithUnit(int Digits, const QString &Unit, double A, double B)
{
    return FormatValueWithUnit(Digits, Unit, A) + QLatin1Char('-') + FormatValueWithUnit(Digits, Unit, B);
}

float GetSIScale(float X, QString &Prefix)
{
    // The caller multiplies by the result: 0.02 gives the prefix m and the factor 1000, hence 20.
    const TSIRange range = SIRangeOf(X);
    Prefix = range.Prefix;
    return float(range.Factor);
}

QString FormatWithSIPrefix(const QString &Fmt, const QString &Unit, double X)
{
    // The exact decimal factor, so that a value on a rounding half is not pushed below it.
    const TSIRange range = SIRangeOf(X);
    return FormatFloat(Fmt, X * range.Factor) + range.Prefix + Unit;
}

QString FormatRangeWithSIPrefix(const QString &Fmt, const QString &Unit, double A, double B)
{
    // Both ends share the range of A so that they stay comparable: 0.5 to 2 is scaled to 500m and
    // 2000m. If A is zero, B is not scaled either.
    const TSIRange range = SIRangeOf(A);
    return FormatFloat(Fmt, A * range.Factor) + range.Prefix + Unit + QLatin1Char('-') +
           FormatFloat(Fmt, B * range.Factor) + range.Prefix + Unit;
}

QChar GetSIPrefixChar(double X)
{
    // NaN must be caught before SIDecade, as must infinity and near-zero values, because the
    // decade is converted to int.
    if (std::isnan(X)) return QLatin1Char(' ');
    if (std::isinf(X)) return QLatin1Char('?');
    if (std::fabs(X) < kZeroLimit) return QLatin1Char(' ');
    const int d = SIDecade(std::fabs(X));
    if (d < -12) return QLatin1Char('f');
    if (d < -9) return QLatin1Char('p');
    if (d < -6) return QLatin1Char('n');
    if (d < -3) return MicroSign();
    if (d < 0) return QLatin1Char('m');
    if (d <= 2) return QLatin1Char(' ');
    if (d <= 5) return QLatin1Char('K');
    if (d <= 8) return QLatin1Char('M');
    if (d <= 11) return QLatin1Char('G');
    if (d <= 14) return QLatin1Char('T');
    return QLatin1Char('?');
}

QString FloatToText2(double X)
{
    // Decimals shrink as X grows: 1.23 keeps one and 12.3 none, about two significant digits.
    // Below 1 the general format counts the digits itself.
    if (X >= 10) return FixedOrEmpty(X, 0);
    if (X >= 1) return FixedOrEmpty(X, 1);
    return GeneralOrEmpty(X, 2);
}

QString FloatToText3(double X)
{
    if (X >= 100) return FixedOrEmpty(X, 0);
    if (X >= 10) return FixedOrEmpty(X, 1);
    if (X >= 1) return FixedOrEmpty(X, 2);
    return GeneralOrEmpty(X, 3);
}

QString FloatToFixedStr(int Decimals, double X)
{
    // Seven significant digits are about what single precision holds; a negative number of
    // decimals counts as none.
    return FloatToStrF(X, TFloatFormat::ffFixed, 7, std::max(Decimals, 0));
}

QString FloatToExpStr(int N, float X)
{
    return FloatToStrF(X, TFloatFormat::ffExponent, N, N);
}
