/*
 * Turns names and values into SQL text and takes such text apart again. SqlLiteral and
 * ParseSqlLiteral are the two directions for column defaults. ScanSql is a single pass over a
 * statement that knows just enough SQL to skip texts and comments; it does not check the syntax,
 * and leaves it to its caller to decide which words are tables.
 */
#include "platform/db/sql_text.h"

#include <QLocale>
#include <QMetaType>

#include <cmath>

QString QuoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString SqlLiteral(const QVariant &value)
{
    if (value.isNull() || !value.isValid()) return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QString::number(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        // SQL has no literal for infinity or NaN.
        if (!std::isfinite(number)) return QStringLiteral("NULL");
        // Gives the fewest digits that read back as the same number: 0.1 stays 0.1, 3 becomes 3.0,
        // and 1e+30 is left alone because its exponent already makes it REAL.
        QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
        // A REAL default must read back as REAL, so whole numbers keep a decimal point.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QLatin1String(".0");
        return text;
    }
    case QMetaType::QByteArray: return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + "'";
    default: {
        QString text = value.toString();
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    }
}

QVariant ParseSqlLiteral(const QString &literal)
{
    const QString text = literal.trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return QVariant();
    // The length test keeps a single quote character from counting as both ends. Quoted text stays
    // text even when it looks like a number.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        QString inner = text.mid(1, text.size() - 2);
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        return inner;
    }
    // For X'4142' the size is 7, so four characters from index 2 are decoded, giving the bytes 41
    // and 42.
    if (text.size() >= 3 && (text.startsWith(QLatin1String("X'")) || text.startsWith(QLatin1String("x'"))) &&
        text.endsWith(QLatin1Char('\'')))
        return QByteArray::fromHex(text.mid(2, text.size() - 3).toLatin1());
    bool ok = false;
    // Integers are tried first, so 5 stays an integer and 5.0 becomes a double. Whole numbers too
    // large for 64 bits also end up as doubles.
    const qlonglong integer = text.toLongLong(&ok);
    if (ok) return integer;
    const double real = text.toDouble(&ok);
    if (ok) return real;
    return text;
}

namespace {
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 0x7f;
}
} // namespace

TSqlScan ScanSql(const QString &sql)
{
    TSqlScan scan;
    const int n = int(sql.size());
    int i = 0;
    auto addParameter = [&scan](const QString &name) {
        for (const QString &known : scan.Parameters)
            if (known.compare(name, Qt::CaseInsensitive) == 0) return;
        scan.Parameters << name;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) { // text literal, '' inside
            for (++i; i < n; ++i) {
                if (sql[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            // Steps over the closing quote. If the text was never closed, i is now past n and the
            // loop ends.
            ++i;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            // Brackets end at the first "]", while the two quote characters can be doubled inside
            // a name: "a""b" gives a"b.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString word;
            for (++i; i < n; ++i) {
                if (sql[i] == close) {
                    if (close != QLatin1Char(']') && i + 1 < n && sql[i + 1] == close) {
                        word += close;
                        ++i;
                        continue;
                    }
                    break;
                }
                word += sql[i];
            }
            ++i;
            scan.Identifiers << word;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            // A comment that is never closed runs to the end of the text, as SQLite reads it too.
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && IsWordChar(sql[i + 1])) {
            int j = i + 1;
            while (j < n && IsWordChar(sql[j]))
                ++j;
            addParameter(sql.mid(i + 1, j - i - 1));
            i = j;
        } else if (IsWordChar(c)) {
            int j = i;
            while (j < n && IsWordChar(sql[j]))
                ++j;
            // A run that starts with a digit is a number. It is skipped whole, so 1e5 or 0x1F
            // leaves no stray word behind.
            if (!c.isDigit()) scan.Identifiers << sql.mid(i, j - i);
            i = j;
        } else {
            ++i;
        }
    }
    return scan;
}
