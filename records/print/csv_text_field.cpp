#include "records/print/csv_text_field.h"

namespace {
const QChar kQuote = QLatin1Char('"');
// Lines are composed with ";" between the cells before the separator replaces it.
const QChar kComposedSep = QLatin1Char(';');
} // namespace

QString CsvTextField(const QString &Text, QChar Separator)
{
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!text.contains(Separator) && !text.contains(kComposedSep) && !text.contains(kQuote)) return text;
    text.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + text + kQuote;
}
