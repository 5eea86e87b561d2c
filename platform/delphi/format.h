#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <variant>

// Number and text formatting with the original runtime's rules. Every routine reads the
// process-wide settings of format_settings.h unless told otherwise.

// One argument of Format: an integer, a float, a text or a character.
class TVarRec
{
public:
    TVarRec(int v) : m_value(int64_t(v)) {}
    TVarRec(unsigned v) : m_value(int64_t(v)) {}
    TVarRec(long v) : m_value(int64_t(v)) {}
    TVarRec(unsigned long v) : m_value(int64_t(v)) {}
    TVarRec(long long v) : m_value(int64_t(v)) {}
    TVarRec(unsigned long long v) : m_value(int64_t(v)) {}
    TVarRec(double v) : m_value(v) {}
    TVarRec(float v) : m_value(double(v)) {}
    TVarRec(const QString &v) : m_value(v) {}
    TVarRec(const char *v) : m_value(QString::fromUtf8(v)) {}
    TVarRec(QChar v) : m_value(QString(v)) {}

    bool IsInteger() const { return std::holds_alternative<int64_t>(m_value); }
    bool IsFloat() const { return std::holds_alternative<double>(m_value); }
    bool IsString() const { return std::holds_alternative<QString>(m_value); }
    int64_t AsInteger() const { return std::get<int64_t>(m_value); }
    double AsFloat() const { return std::get<double>(m_value); }
    const QString &AsString() const { return std::get<QString>(m_value); }

private:
    std::variant<int64_t, double, QString> m_value;
};

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Format(fmt, args): %[index:][-][width][.prec]type with d u e f g n m p s x and "*" for
// width or precision. Hex digits upper case, %f with 2 decimals by default, a precision on
// an integer is a minimum digit count. A bad format or argument raises EConvertError.
// Integers, floats and texts are not converted into one another: %f needs a double, %d an
// integer. %u, %x and %p show a negative integer that fits 32 bits as its 32-bit pattern
// (the original's Integer), any other negative one as its 64-bit pattern.
QString Format(const QString &format, std::initializer_list<TVarRec> args);

// FormatFloat("0.00", v), "#,##0.0", "0.000E+00", sections separated by ";". Rounds halves
// away from zero.
//
// Every float routine rounds on the value's 15 significant decimal digits (correctly rounded
// from the binary double), then halves away from zero on that decimal text. So 1.005 with
// "0.00" gives "1.01" and 0.125 gives "0.13", as the original's extended arithmetic gave,
// although the nearest double of 1.005 lies below it. No routine writes a negative zero.
// NaN and infinities are written "NAN", "INF" and "-INF".
QString FormatFloat(const QString &format, double value);

// 15 significant digits, exponent without padding ("1E-5"); scientific from 1E15 and below 1E-4.
QString FloatToStr(double value);
// ffGeneral: `precision` significant digits, exponent with at least `digits` digits (0..4).
// ffExponent: d.ddd with `precision` digits, "E+"/"E-" and at least `digits` exponent digits.
// ffFixed: `digits` decimals; ffNumber and ffCurrency the same with thousand separators (no
// currency symbol). Fixed forms fall back to ffGeneral beyond `precision` integer digits.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);

// Read a float with the process-wide decimal separator; EConvertError when not a number.
double StrToFloat(const QString &text);
[[nodiscard]] bool TryStrToFloat(const QString &text, double &value);
double StrToFloatDef(const QString &text, double defaultValue);

// Decimal, or hexadecimal with "$" or "0x"; surrounding blanks allowed. EConvertError otherwise.
int StrToInt(const QString &text);
[[nodiscard]] bool TryStrToInt(const QString &text, int &value);
int StrToIntDef(const QString &text, int defaultValue);
int64_t StrToInt64(const QString &text);
[[nodiscard]] bool TryStrToInt64(const QString &text, int64_t &value);
int64_t StrToInt64Def(const QString &text, int64_t defaultValue);

QString IntToStr(int64_t value);
// Upper-case hex digits, at least `digits` of them; a negative value that fits 32 bits is
// written as its 32-bit pattern (IntToHex(-1, 2) = "FFFFFFFF").
QString IntToHex(int64_t value, int digits);
// Booleans as the system writes them: "1" and "0".
QString BoolToStr(bool value);
// A number (non-zero is true) or one of the Boolean texts in any case; EConvertError
// "'<text>' is not a valid boolean value" otherwise.
bool StrToBool(const QString &text);
[[nodiscard]] bool TryStrToBool(const QString &text, bool &value);

// The program-wide Boolean texts of text conversions (ini files keep "1" and "0"). Until they
// are set, "True" and "False" stand. Both lists empty returns to that state; otherwise neither
// may be empty, and the first text of each list is the one written.
void SetBoolTexts(const QStringList &trueTexts, const QStringList &falseTexts);
bool BoolTextsAssigned();
// The first Boolean text of the value.
QString BoolToText(bool value);
