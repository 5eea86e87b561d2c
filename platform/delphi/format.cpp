/*
 * Turns numbers, texts and Booleans into strings and back by hand-written rules rather than the C
 * locale. Float output takes one path: the double becomes a decimal digit string of 15 significant
 * digits, that string is rounded again to what the form asks for, and a layout routine places
 * sign, digits and separators. Integer input shares one parser whose magnitude the 32-bit and
 * 64-bit readers then check against their own limits. The separators come from FormatSettings() at
 * the time of each call, and the Boolean texts live in one function-local object that its setter
 * replaces for all later conversions.
 */
#include "platform/delphi/format.h"

#include "platform/delphi/exceptions.h"
#include "platform/delphi/format_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Significant decimal digits a double carries; everything rounds on these.
constexpr int kDoubleDigits = 15;
// The original's extended gave 18 digits: fixed forms switch to general beyond them.
constexpr int kMaxPrecision = 18;

// A float as decimal digits: value = 0.<digits> * 10^exponent.
struct TDecimal
{
    // Normalize clears this when no digits are left, so a value that rounds to zero shows no minus
    // sign.
    bool negative = false;
    std::string digits; // no trailing zeros; empty for zero
    // When positive, the count of digits before the decimal point: 12.5 is "125" with exponent 2,
    // while 0.05 is "5" with exponent -1. The layout routines split the digit string at this
    // position.
    int exponent = 0;
};

// Restores the form the other routines rely on: no trailing zeros, and a zero that has no digits,
// no sign and exponent 0. Whatever changes the digits must end with this call, because emptiness
// of the string is the test for zero.
void Normalize(TDecimal &d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) {
        d.exponent = 0;
        d.negative = false;
    }
}

// Correctly rounded to `significant` digits (std::to_chars does not depend on the C locale).
TDecimal ToDecimal(double value, int significant)
{
    // For 1234.5 the text is "1.23450000000000e+03", which becomes digits "12345" and exponent 4.
    // The value must be finite, since "inf" and "nan" hold no "e" to split at; callers answer
    // those through SpecialValue or a finiteness test first.
    TDecimal d;
    d.negative = std::signbit(value);
    // Callers ask for kDoubleDigits, so the text is at most 15 digits, a point and an exponent
    // such as "e+308", well within the buffer. The sign is kept apart, hence the fabs.
    char buf[64];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, significant - 1);
    const std::string text(buf, result.ptr);
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') d.digits += text[i];
    int exp10 = 0;
    std::size_t i = e + 1;
    const bool expNegative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    for (; i < text.size(); ++i)
        exp10 = exp10 * 10 + (text[i] - '0');
    // to_chars puts the point after the first digit, TDecimal before it, so the exponent grows by
    // one.
    d.exponent = (expNegative ? -exp10 : exp10) + 1;
    if (d.digits.find_first_not_of('0') == std::string::npos) d.digits.clear();
    Normalize(d);
    return d;
}

// Keeps `keep` digits, rounding the decimal text half away from zero.
void RoundDigits(TDecimal &d, int keep)
{
    // With fewer digits than asked for there is nothing to round; the callers pad with zeros
    // themselves.
    if (keep >= int(d.digits.size())) return;
    // The cut lies at least one place left of the first digit, so the value is below a tenth of
    // the last kept unit and becomes zero: 0.0004 with two decimals gives keep = -3 + 2 = -1.
    if (keep < 0) {
        d.digits.clear();
    } else {
        // A keep of 0 still looks at the first digit. 0.006 with two decimals is "6" with exponent
        // -2, so keep is 0, the 6 rounds up and the result is "1" with exponent -1, which is 0.01.
        const bool up = d.digits[std::size_t(keep)] >= '5';
        d.digits.resize(std::size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[std::size_t(i)] == '9')
                d.digits[std::size_t(i--)] = '0';
            // The carry ran past the first digit: "999" cut to two digits turns into "00", gets a
            // leading 1 and a higher exponent, and Normalize leaves "1". Callers must therefore
            // read the exponent after rounding, not before.
            if (i < 0) {
                d.digits.insert(d.digits.begin(), '1');
                ++d.exponent;
            } else {
                ++d.digits[std::size_t(i)];
            }
        }
    }
    Normalize(d);
}

// Expects a value that is not finite; any other non-negative number would come out as "INF".
QString SpecialValue(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The string holds only the ASCII characters 0 to 9, so Latin-1 conversion is exact.
QString Digits(const std::string &digits)
{
    return QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

// A minDigits of zero or less adds nothing, which lets Format pass its -1 for "no precision given"
// straight through.
QString PaddedNumber(uint64_t value, int minDigits)
{
    QString s = QString::number(value);
    if (s.size() < minDigits) s.prepend(QString(minDigits - s.size(), QLatin1Char('0')));
    return s;
}

// The padding counts digits only, not the sign: -5 with three digits gives "-005". A plus sign
// appears only on request, and then for exponent 0 too.
QString ExponentText(int exponent, int minDigits, bool plusSign)
{
    QString s = exponent < 0 ? QStringLiteral("-") : (plusSign ? QStringLiteral("+") : QString());
    return s + PaddedNumber(uint64_t(std::abs(exponent)), minDigits);
}

// Takes bare digits without a sign, because each group is counted from the right end. "1234567"
// gets a separator after the 1 and after the 4; a number of up to three digits gets none.
QString GroupThousands(const QString &integer)
{
    const QChar separator = FormatSettings().ThousandSeparator;
    QString out;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        out += integer.at(i);
        const qsizetype fromRight = integer.size() - 1 - i;
        if (fromRight > 0 && fromRight % 3 == 0) out += separator;
    }
    return out;
}

// Takes its own copy of the decimal, as rounding changes it. Plain notation is used while the
// exponent lies between -3 and the precision. With precision 15, 1E14 has exponent 15 and is
// written out, 1E15 has exponent 16 and turns scientific; 0.0001 has exponent -3 and stays plain,
// 0.00001 becomes "1E-5".
QString GeneralText(TDecimal d, int precision, int expDigits)
{
    RoundDigits(d, precision);
    if (d.digits.empty()) return QStringLiteral("0");
    const QChar sep = FormatSettings().DecimalSeparator;
    QString s = d.negative ? QStringLiteral("-") : QString();
    const QString digits = Digits(d.digits);
    if (d.exponent > precision || d.exponent < -3) {
        s += digits.at(0);
        if (digits.size() > 1) s += sep + digits.mid(1);
        // The written mantissa has one digit before the separator, so the exponent is one less
        // than the stored one.
        return s + QLatin1Char('E') + ExponentText(d.exponent - 1, expDigits, false);
    }
    if (d.exponent <= 0) return s + QLatin1Char('0') + sep + QString(-d.exponent, QLatin1Char('0')) + digits;
    // An integer whose trailing zeros were stripped gets them back: 1200 is stored as "12" with
    // exponent 4.
    if (digits.size() <= d.exponent) return s + digits + QString(d.exponent - digits.size(), QLatin1Char('0'));
    return s + digits.left(d.exponent) + sep + digits.mid(d.exponent);
}

// Precision counts all mantissa digits, including the one before the separator: 1234.5 with
// precision 3 and three exponent digits gives "1.23E+003". It must be at least 1, which
// FloatToStrF ensures.
QString ExponentFormText(TDecimal d, int precision, int expDigits)
{
    RoundDigits(d, precision);
    QString digits = Digits(d.digits);
    // The zero padding also supplies the first digit for a zero value, whose digit string is
    // empty; without it the access to digit 0 below would fail.
    digits += QString(precision - digits.size(), QLatin1Char('0'));
    QString s = d.negative ? QStringLiteral("-") : QString();
    s += digits.at(0);
    if (precision > 1) s += FormatSettings().DecimalSeparator + digits.mid(1);
    // A zero has stored exponent 0, and subtracting one would print it as "E-1".
    const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
    return s + QLatin1Char('E') + ExponentText(exponent, expDigits, true);
}

QString FixedText(TDecimal d, int precision, int decimals, bool thousands)
{
    // Too many integer digits for the fixed form. Beyond 15 digits the general form would only
    // show padding zeros, so its precision is capped and 1E18 comes out as "1E18".
    if (d.exponent > precision) return GeneralText(d, std::min(precision, kDoubleDigits), 0);
    // Integer digits plus decimals give the digits to keep: 1234.567 with two decimals has
    // exponent 4, keeps 6 digits and becomes "123457", which is split into "1234" and "57". The
    // cap stops the total from exceeding the precision.
    RoundDigits(d, std::min(precision, d.exponent + decimals));
    const QString digits = Digits(d.digits);
    QString integer = QStringLiteral("0");
    QString fraction;
    if (d.exponent > 0) {
        integer = digits.left(d.exponent);
        integer += QString(d.exponent - integer.size(), QLatin1Char('0'));
        fraction = digits.mid(d.exponent);
    } else {
        // Below one, the zeros between the point and the first digit are restored: "5" with
        // exponent -1 gives "05".
        fraction = QString(-d.exponent, QLatin1Char('0')) + digits;
    }
    fraction = fraction.left(decimals);
    fraction += QString(decimals - fraction.size(), QLatin1Char('0'));
    QString s = d.negative ? QStringLiteral("-") : QString();
    // The sign is already in place, so grouping sees digits only.
    s += thousands ? GroupThousands(integer) : integer;
    if (decimals > 0) s += FormatSettings().DecimalSeparator + fraction;
    return s;
}

// Quotes stay in the section text because ScanSection and ApplySection each interpret them again.
// A semicolon within quotes is literal. The result has at least one section, possibly empty, and
// sections after the third are dropped.
QStringList SplitSections(const QString &format)
{
    QStringList sections;
    QString current;
    // A null character means outside quotes; otherwise it holds the mark that must close them, so
    // the other kind of quote may stand inside.
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections.mid(0, 3);
}

// An "E" without a following sign is ordinary text and gets copied to the output.
bool IsExponentAt(const QString &s, qsizetype i)
{
    return (s.at(i) == QLatin1Char('E') || s.at(i) == QLatin1Char('e')) && i + 1 < s.size() &&
           (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'));
}

// What a section asks for: its digit placeholders before and after the decimal point.
struct TSectionLayout
{
    // "#,##0.00" yields 4 integer places, first integer zero at index 3, 2 fraction places, last
    // fraction zero at index 1 and the thousands flag.
    int integerPlaces = 0;
    int firstIntegerZero = -1; // index among the integer places; from there on digits show
    int fractionPlaces = 0;
    int lastFractionZero = -1; // up to there decimals show
    bool thousands = false;
    bool scientific = false;
};

// Must skip quotes and recognise exponents exactly as ApplySection does, since that routine walks
// the same text and relies on the counts made here.
TSectionLayout ScanSection(const QString &section)
{
    TSectionLayout layout;
    bool afterPoint = false;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (c == QLatin1Char('0')) layout.lastFractionZero = layout.fractionPlaces;
                ++layout.fractionPlaces;
            } else {
                if (c == QLatin1Char('0') && layout.firstIntegerZero < 0)
                    layout.firstIntegerZero = layout.integerPlaces;
                ++layout.integerPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            layout.thousands = true;
        } else if (IsExponentAt(section, i)) {
            layout.scientific = true;
            break; // the zeros after it are exponent digits
        }
    }
    return layout;
}

// The digits a section shows for a value, after its rounding.
struct TSectionDigits
{
    TDecimal decimal;
    QString integer;  // without the padding zeros of the section
    QString fraction; // without trailing zeros
    int exponent = 0;
};

// Rounds to what the section can hold and splits the digits at the decimal point. It leaves
// padding to ApplySection, so a value below one has an empty integer part in the fixed form.
TSectionDigits SectionDigits(double value, const TSectionLayout &layout)
{
    TSectionDigits r;
    r.decimal = ToDecimal(value, kDoubleDigits);
    TDecimal &d = r.decimal;
    if (layout.scientific) {
        // 12345 with "0.000E+00" keeps 4 digits, "1235"; one goes before the point and "235" after
        // it, and the exponent is 5 - 1 = 4, giving "1.235E+04".
        RoundDigits(d, std::max(1, layout.integerPlaces + layout.fractionPlaces));
        const QString digits = Digits(d.digits);
        r.integer = digits.left(layout.integerPlaces);
        r.integer += QString(layout.integerPlaces - r.integer.size(), QLatin1Char('0'));
        r.fraction = digits.mid(layout.integerPlaces);
        r.exponent = d.digits.empty() ? 0 : d.exponent - layout.integerPlaces;
    } else {
        // The integer part is kept whole however few places the section has; only the fraction is
        // limited by it.
        RoundDigits(d, d.exponent + layout.fractionPlaces);
        const QString digits = Digits(d.digits);
        if (d.exponent > 0) {
            r.integer = digits.left(d.exponent);
            r.integer += QString(d.exponent - r.integer.size(), QLatin1Char('0'));
            r.fraction = digits.mid(d.exponent);
        } else {
            r.fraction = QString(-d.exponent, QLatin1Char('0')) + digits;
        }
    }
    while (r.fraction.endsWith(QLatin1Char('0')))
        r.fraction.chop(1);
    return r;
}

// Walks the section a second time and replaces each placeholder by its digits, copying the other
// text. Literals may stand among the digits: 1234 with "00-00" gives "12-34".
QString ApplySection(const QString &section, const TSectionLayout &layout, const TSectionDigits &digits, bool minusSign)
{
    const TFormatSettings &settings = FormatSettings();
    // Every place from the first "0" up to the point must show a digit, even one written as "#"
    // there. "#,##0" forces 4 - 3 = 1 digit, so zero prints as "0" and not as nothing.
    const int forced = layout.firstIntegerZero < 0 ? 0 : layout.integerPlaces - layout.firstIntegerZero;
    QString integer = digits.integer;
    if (integer.size() < forced) integer.prepend(QString(forced - integer.size(), QLatin1Char('0')));
    const qsizetype integerLength = integer.size();
    // Decides below whether the separator appears at all: 5 with "0.##" gives "5", with "0.0#" it
    // gives "5.0".
    const int fractionShown = std::max(int(digits.fraction.size()), layout.lastFractionZero + 1);

    QString out = minusSign ? QStringLiteral("-") : QString();
    auto emitInteger = [&](qsizetype index) {
        out += integer.at(index);
        const qsizetype fromRight = integerLength - 1 - index;
        if (layout.thousands && fromRight > 0 && fromRight % 3 == 0) out += settings.ThousandSeparator;
    };

    int integerPlace = 0;
    int fractionPlace = 0;
    bool afterPoint = false;
    bool exponentDone = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            // The quotes themselves are dropped. An unclosed quote makes the rest of the section
            // literal.
            out += section.mid(i + 1, stop - i - 1);
            i = stop;
        } else if (!exponentDone && (c == QLatin1Char('0') || c == QLatin1Char('#'))) {
            if (!afterPoint) {
                // Right-aligned: the first place takes every digit the others cannot hold.
                const qsizetype fromRight = layout.integerPlaces - 1 - integerPlace;
                if (integerPlace == 0) {
                    // With 4 places and "1234567", fromRight is 3 and this loop writes the first 7
                    // - 3 = 4 digits; the remaining places take one each. If the number is shorter
                    // than the places, the loop may write nothing and the surplus places stay
                    // silent.
                    for (qsizetype k = 0; k < integerLength - fromRight; ++k)
                        emitInteger(k);
                } else if (fromRight < integerLength) {
                    emitInteger(integerLength - 1 - fromRight);
                }
                ++integerPlace;
            } else {
                if (fractionPlace < digits.fraction.size())
                    out += digits.fraction.at(fractionPlace);
                else if (fractionPlace <= layout.lastFractionZero)
                    out += QLatin1Char('0');
                ++fractionPlace;
            }
        } else if (c == QLatin1Char('.')) {
            if (!afterPoint && fractionShown > 0) out += settings.DecimalSeparator;
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            // a flag, not a character of the result
        } else if (!exponentDone && IsExponentAt(section, i)) {
            out += c;
            // With "E-" a sign is written only for a negative exponent.
            const bool plusSign = section.at(i + 1) == QLatin1Char('+');
            i += 2;
            int expDigits = 0;
            while (i < section.size() && section.at(i) == QLatin1Char('0')) {
                ++expDigits;
                ++i;
            }
            // The inner loop stopped on the first character after the zeros, and the outer loop's
            // increment would skip it.
            --i;
            out += ExponentText(digits.exponent, std::min(expDigits, 4), plusSign);
            // ScanSection stopped counting at the exponent, so later "0" and "#" characters have
            // no digits and are copied as text.
            exponentDone = true;
        } else {
            out += c;
        }
    }
    return out;
}

// An integer as the unsigned pattern the original's 32-bit Integer had when it fits.
uint64_t UnsignedPattern(int64_t value)
{
    if (value < 0 && value >= std::numeric_limits<int32_t>::min()) return uint64_t(uint32_t(int32_t(value)));
    return uint64_t(value);
}

// A minDigits of zero or less adds no padding, as in PaddedNumber.
QString HexText(uint64_t value, int minDigits)
{
    QString s = QString::number(value, 16).toUpper();
    if (s.size() < minDigits) s.prepend(QString(minDigits - s.size(), QLatin1Char('0')));
    return s;
}

// Reads optional blanks, a sign and decimal or "$"/"0x" hexadecimal digits into a magnitude.
bool ParseInteger(const QString &text, bool &negative, uint64_t &magnitude, bool &hex)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    negative = false;
    hex = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        negative = t.at(i++) == QLatin1Char('-');
    if (i < t.size() && t.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < t.size() && t.at(i) == QLatin1Char('0') &&
               (t.at(i + 1) == QLatin1Char('x') || t.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Rejects an empty text, a lone sign and a prefix with no digits, such as "$" or "0x".
    if (i >= t.size()) return false;
    const uint64_t base = hex ? 16 : 10;
    magnitude = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Tests before multiplying, because unsigned arithmetic would wrap silently. The sign and
        // the range of the target type are left to the callers.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - uint64_t(digit)) / base) return false;
        magnitude = magnitude * base + uint64_t(digit);
    }
    return true;
}

} // namespace

// Scans the format once, reading for each "%" the index, alignment, width, precision and type in
// that order, then takes the value, converts it and pads it. A format error or an argument of the
// wrong kind throws, so no partial result is returned.
QString Format(const QString &format, std::initializer_list<TVarRec> args)
{
    const TVarRec *argv = args.begin();
    const int argc = int(args.size());
    const qsizetype n = format.size();
    auto invalid = [&] {
        return EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
    };
    int argIndex = 0;
    auto nextArg = [&]() -> const TVarRec & {
        if (argIndex < 0 || argIndex >= argc)
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(format));
        // An explicit index moves this same cursor, so following specifiers continue from there:
        // "%1:d %d" takes arguments 1 and 2, counted from 0.
        return argv[argIndex++];
    };
    qsizetype i = 0;
    // A number or "*" (the next argument, which must be an integer).
    auto readNumber = [&](int &value) {
        if (i < n && format.at(i) == QLatin1Char('*')) {
            ++i;
            const TVarRec &arg = nextArg();
            if (!arg.IsInteger()) throw invalid();
            // The limits bound the padding and keep the later negation of a negative width within
            // int.
            value = int(std::clamp<int64_t>(arg.AsInteger(), -65536, 65536));
            return true;
        }
        if (i >= n || !(format.at(i) >= QLatin1Char('0') && format.at(i) <= QLatin1Char('9'))) return false;
        int64_t v = 0;
        while (i < n && format.at(i) >= QLatin1Char('0') && format.at(i) <= QLatin1Char('9')) {
            // Capping at every step keeps a long run of digits from overflowing.
            v = std::min<int64_t>(v * 10 + (format.at(i).unicode() - '0'), 65536);
            ++i;
        }
        value = int(v);
        return true;
    };

    QString out;
    while (i < n) {
        const QChar c = format.at(i++);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i < n && format.at(i) == QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        bool left = false;
        int width = 0;
        int precision = -1;
        int number = 0;
        bool haveWidth = false;
        // The first number is an index if a colon follows, otherwise the width. In the second case
        // no "-" may follow, because it belongs before the width.
        if (readNumber(number)) {
            if (i < n && format.at(i) == QLatin1Char(':')) {
                ++i;
                argIndex = number;
            } else {
                width = number;
                haveWidth = true;
            }
        }
        if (!haveWidth) {
            if (i < n && format.at(i) == QLatin1Char('-')) {
                left = true;
                ++i;
            }
            if (readNumber(number)) width = number;
        }
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            // readNumber leaves its target alone when it finds no number, so "%.f" needs the 0 set
            // here; -1 would select the default.
            if (!readNumber(precision)) precision = 0;
        }
        if (i >= n) throw invalid();
        const QChar type = format.at(i++).toLower();
        // Taken after width and precision, so "*" arguments come before the value: "%*d" reads the
        // width first, then the integer.
        const TVarRec &arg = nextArg();
        QString text;
        switch (type.unicode()) {
        case 'd': {
            if (!arg.IsInteger()) throw invalid();
            const int64_t v = arg.AsInteger();
            // Negating as unsigned also works for the lowest int64, whose positive counterpart
            // does not fit the signed type.
            const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
            text = PaddedNumber(magnitude, precision);
            // The sign follows the padding, so it does not count as a digit: -42 with "%.5d" gives
            // "-00042".
            if (v < 0) text.prepend(QLatin1Char('-'));
            break;
        }
        case 'u':
            if (!arg.IsInteger()) throw invalid();
            text = PaddedNumber(UnsignedPattern(arg.AsInteger()), precision);
            break;
        case 'x':
            if (!arg.IsInteger()) throw invalid();
            text = HexText(UnsignedPattern(arg.AsInteger()), precision);
            break;
        case 'p': {
            if (!arg.IsInteger()) throw invalid();
            const uint64_t v = uint64_t(arg.AsInteger());
            text = HexText(v, v > 0xFFFFFFFFu ? 16 : 8);
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            if (!arg.IsFloat()) throw invalid();
            const double v = arg.AsFloat();
            if (type == QLatin1Char('e'))
                text = FloatToStrF(v, TFloatFormat::ffExponent, precision < 0 ? 15 : precision, 3);
            else if (type == QLatin1Char('g'))
                text = FloatToStrF(v, TFloatFormat::ffGeneral, precision < 0 ? 15 : precision, 3);
            else if (type == QLatin1Char('f'))
                text = FloatToStrF(v, TFloatFormat::ffFixed, kMaxPrecision, precision < 0 ? 2 : precision);
            else if (type == QLatin1Char('n'))
                text = FloatToStrF(v, TFloatFormat::ffNumber, kMaxPrecision, precision < 0 ? 2 : precision);
            else
                text = FloatToStrF(v, TFloatFormat::ffCurrency, kMaxPrecision, precision < 0 ? 2 : precision);
            break;
        }
        case 's':
            if (!arg.IsString()) throw invalid();
            // For a text the precision is a maximum length: "%.3s" cuts "abcdef" to "abc".
            text = precision >= 0 ? arg.AsString().left(precision) : arg.AsString();
            break;
        default: throw invalid();
        }
        // Only "*" can yield a negative width; it means left alignment at that width.
        if (width < 0) {
            left = true;
            width = -width;
        }
        if (text.size() < width) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

// Up to three sections serve positive, negative and zero values. A missing or empty second or
// third section falls back: negative values then use the first with a minus sign, and zeros keep
// the section already chosen.
QString FormatFloat(const QString &format, double value)
{
    if (!std::isfinite(value)) return SpecialValue(value);
    if (format.isEmpty()) return FloatToStr(value);
    const QStringList sections = SplitSections(format);
    auto usable = [&](int index) { return index < sections.size() && !sections.at(index).isEmpty(); };

    int index = value < 0 && usable(1) ? 1 : 0;
    TSectionLayout layout = ScanSection(sections.at(index));
    // The value has more than 18 integer digits, so a fixed layout gives way to the general form;
    // a scientific section handles any size.
    if (!layout.scientific && ToDecimal(value, kDoubleDigits).exponent > kMaxPrecision) return FloatToStr(value);
    TSectionDigits digits = SectionDigits(value, layout);
    // Zero is judged after rounding, so 0.004 with "0.00;-0.00;none" gives "none".
    if (digits.decimal.digits.empty() && usable(2)) {
        index = 2;
        layout = ScanSection(sections.at(index));
        digits = SectionDigits(0.0, layout);
    }
    // The second section has to show the sign in its own way: -1.5 with "0.00;(0.00)" gives
    // "(1.50)".
    const bool minusSign = index == 0 && digits.decimal.negative;
    return ApplySection(sections.at(index), layout, digits, minusSign);
}

QString FloatToStr(double value)
{
    return FloatToStrF(value, TFloatFormat::ffGeneral, kDoubleDigits, 0);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    if (!std::isfinite(value)) return SpecialValue(value);
    // Clamping keeps odd arguments from failing: ExponentFormText needs at least one digit, and
    // negative digit counts become zero below.
    precision = std::clamp(precision, 1, kMaxPrecision);
    const TDecimal d = ToDecimal(value, kDoubleDigits);
    switch (format) {
    case TFloatFormat::ffGeneral: return GeneralText(d, precision, std::clamp(digits, 0, 4));
    case TFloatFormat::ffExponent: return ExponentFormText(d, precision, std::clamp(digits, 0, 4));
    case TFloatFormat::ffFixed: return FixedText(d, precision, std::clamp(digits, 0, kMaxPrecision), false);
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: return FixedText(d, precision, std::clamp(digits, 0, kMaxPrecision), true);
    }
    return QString();
}

// Rewrites the text into plain ASCII with a "." before parsing, so that from_chars sees the same
// syntax whatever separator is set. Thousand separators are not accepted, nor are the "NAN" and
// "INF" that the output routines write. The target keeps its value on failure.
bool TryStrToFloat(const QString &text, double &value)
{
    // Sign, digits with at most one decimal separator (the process-wide one), exponent.
    const QString t = text.trimmed();
    const QChar separator = FormatSettings().DecimalSeparator;
    std::string plain;
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        plain += char(t.at(i++).unicode());
    int mantissaDigits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            plain += char(c.unicode());
            ++mantissaDigits;
        } else if (c == separator && !point) {
            plain += '.';
            point = true;
        } else {
            break;
        }
    }
    // Digits on either side of the separator suffice, so ".5" and "5." pass while "-" and "."
    // fail. This also guarantees that plain is not empty when its first character is read below.
    if (mantissaDigits == 0) return false;
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        plain += 'e';
        ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
            plain += char(t.at(i++).unicode());
        int exponentDigits = 0;
        for (; i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); ++i, ++exponentDigits)
            plain += char(t.at(i).unicode());
        if (exponentDigits == 0) return false;
    }
    // Catches whatever stopped the scans above, such as a second separator or a trailing unit.
    if (i != t.size()) return false;
    // from_chars takes no leading "+".
    const char *first = plain.data() + (plain[0] == '+' ? 1 : 0);
    double parsed = 0;
    const auto result = std::from_chars(first, plain.data() + plain.size(), parsed);
    // A number outside the range of double, such as "1E400", fails here although its syntax is
    // right.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return false;
    value = parsed;
    return true;
}

double StrToFloat(const QString &text)
{
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

double StrToFloatDef(const QString &text, double defaultValue)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : defaultValue;
}

bool TryStrToInt(const QString &text, int &value)
{
    bool negative = false;
    bool hex = false;
    uint64_t magnitude = 0;
    if (!ParseInteger(text, negative, magnitude, hex)) return false;
    // Hexadecimal may spell the full 32-bit pattern ("$FFFFFFFF" is -1), as the original read it.
    const uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    if (magnitude > limit) return false;
    const int32_t pattern = int32_t(uint32_t(magnitude));
    // Unsigned negation keeps "-2147483648" from overflowing. A sign also applies to a hexadecimal
    // pattern: "-$FFFFFFFF" negates -1 and gives 1.
    value = negative ? int32_t(0u - uint32_t(pattern)) : pattern;
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

bool TryStrToInt64(const QString &text, int64_t &value)
{
    bool negative = false;
    bool hex = false;
    uint64_t magnitude = 0;
    if (!ParseInteger(text, negative, magnitude, hex)) return false;
    // The negative decimal limit is one higher than the positive one, as the lowest int64 has no
    // positive counterpart. Hexadecimal may use all 64 bits, so sixteen F digits read as -1.
    const uint64_t limit =
        hex ? std::numeric_limits<uint64_t>::max() : (negative ? (uint64_t(1) << 63) : ((uint64_t(1) << 63) - 1));
    if (magnitude > limit) return false;
    value = int64_t(negative ? uint64_t(0) - magnitude : magnitude);
    return true;
}

int64_t StrToInt64(const QString &text)
{
    int64_t v = 0;
    if (!TryStrToInt64(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int64_t StrToInt64Def(const QString &text, int64_t defaultValue)
{
    int64_t v = 0;
    return TryStrToInt64(text, v) ? v : defaultValue;
}

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

// Applies the same 32-bit rule as "%x" in Format, so both write a given integer alike.
QString IntToHex(int64_t value, int digits)
{
    return HexText(UnsignedPattern(value), digits);
}

QString BoolToStr(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

namespace {
struct TBoolTexts
{
    QStringList True{QStringLiteral("True")};
    QStringList False{QStringLiteral("False")};
    // Tells lists set through SetBoolTexts from the built-in ones, even if their texts are equal.
    bool Assigned = false;
};

// Created on first use, so it is ready even if another file's static initialiser calls in early.
TBoolTexts &BoolTexts()
{
    static TBoolTexts texts;
    return texts;
}
} // namespace

// Both lists are checked before either is stored, so a throw leaves the earlier texts in force.
// BoolToText depends on this, as it takes the first entry without looking whether there is one.
void SetBoolTexts(const QStringList &trueTexts, const QStringList &falseTexts)
{
    TBoolTexts &texts = BoolTexts();
    if (trueTexts.isEmpty() && falseTexts.isEmpty()) {
        texts = TBoolTexts();
        return;
    }
    if (trueTexts.isEmpty() || falseTexts.isEmpty())
        throw EConvertError(QStringLiteral("Boolean texts need at least one text for each value"));
    texts.True = trueTexts;
    texts.False = falseTexts;
    texts.Assigned = true;
}

bool BoolTextsAssigned()
{
    return BoolTexts().Assigned;
}

QString BoolToText(bool value)
{
    const TBoolTexts &texts = BoolTexts();
    return value ? texts.True.first() : texts.False.first();
}

// Numbers are tried before the texts, so a listed text that reads as a number, such as "0",
// follows its numeric value whichever list it is in. A text found in both lists counts as true.
bool TryStrToBool(const QString &text, bool &value)
{
    double number = 0;
    if (TryStrToFloat(text, number)) {
        value = number != 0;
        return true;
    }
    const QString t = text.trimmed();
    const TBoolTexts &texts = BoolTexts();
    if (texts.True.contains(t, Qt::CaseInsensitive)) {
        value = true;
        return true;
    }
    if (texts.False.contains(t, Qt::CaseInsensitive)) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(const QString &text)
{
    bool v = false;
    if (!TryStrToBool(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return v;
}
