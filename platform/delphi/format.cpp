#include "platform/delphi/format.h"

#include "platform/delphi/exceptions.h"
#include "platform/delphi/format_settings.h"

// Provisional implementations; replaced by the full runtime-compatible ones.

QString Format(const QString &format, std::initializer_list<TVarRec> args)
{
    Q_UNUSED(args);
    return format;
}

QString FormatFloat(const QString &format, double value)
{
    Q_UNUSED(format);
    return QString::number(value);
}

QString FloatToStr(double value)
{
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return s;
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    Q_UNUSED(format);
    Q_UNUSED(digits);
    QString s = QString::number(value, 'g', precision);
    s.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return s;
}

bool TryStrToFloat(const QString &text, double &value)
{
    QString t = text.trimmed();
    t.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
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
    QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toInt(&ok, 16);
    else
        value = t.toInt(&ok, 10);
    return ok;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

int64_t StrToInt64(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

QString IntToHex(int64_t value, int digits)
{
    return QStringLiteral("%1").arg(quint64(value), digits, 16, QLatin1Char('0')).toUpper();
}

QString BoolToStr(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}
