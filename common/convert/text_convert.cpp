/*
 * Turns text into numbers and lines. All splitting runs through one scan for line breaks: a split
 * at another character first rewrites that character to CR in a copy.
 */
#include "common/convert/text_convert.h"

#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"

double StrToFloatAnySep(const QString &Text)
{
    // Written in the process-wide separator rather than switching it, which other threads read.
    const QChar separator = Text.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.');
    QString text = Text;
    text.replace(separator, FormatSettings().DecimalSeparator);
    double value = 0;
    return TryStrToFloat(text, value) ? value : 0;
}

void TextToStrings(const QString &Text, QStringList &Lines)
{
    Lines.clear();
    const qsizetype n = Text.size();
    qsizetype i = 0;
    // Each pass takes one line together with its break, so "a\r\n\nb" gives "a", "" and "b".
    while (i < n) {
        const qsizetype start = i;
        while (i < n && Text.at(i) != QLatin1Char('\r') && Text.at(i) != QLatin1Char('\n'))
            ++i;
        Lines.append(Text.mid(start, i - start));
        if (i < n && Text.at(i) == QLatin1Char('\r')) ++i;
        if (i < n && Text.at(i) == QLatin1Char('\n')) ++i;
    }
}

void SplitToStrings(const QString &Text, QStringList &Lines, QChar Separator)
{
    QString text = Text;
    // Existing breaks still split, and a separator directly before LF joins it as one break.
    text.replace(Separator, QLatin1Char('\r'));
    TextToStrings(text, Lines);
}

bool IsPrintableChar(QChar C)
{
    return C.unicode() >= 32 && C.unicode() <= 126;
}
