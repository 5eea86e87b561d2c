#include "records/print/csv_text_field.h"

#include <QRegularExpression>

namespace {
const QChar kQuote = QLatin1Char('"');
// Lines are composed with ";" between the cells before the separator replaces it.
const QChar kComposedSep = QLatin1Char(';');
// A spreadsheet opens a cell that starts with one of these as a formula.
const QString kFormulaStarts = QStringLiteral("=+-@");

// A number as the exports write one: a sign, digits with "." or "," as decimal separator and
// an exponent. A negative number starts with "-" and is no formula.
bool IsNumber(const QString &Text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    return number.match(Text).hasMatch();
}
} // namespace

bool IsCsvFormulaText(const QString &Text)
{
    // A sign alone (the anonymous identifier "-") reads as text.
    return Text.size() > 1 && kFormulaStarts.contains(Text[0]) && !IsNumber(Text);
}

QString CsvTextField(const QString &Text, QChar Separator)
{
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The usual guard: a leading apostrophe makes the spreadsheet show the cell as text.
    if (IsCsvFormulaText(text)) text.prepend(QLatin1Char('\''));
    if (!text.contains(Separator) && !text.contains(kComposedSep) && !text.contains(kQuote)) return text;
    text.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + text + kQuote;
}
