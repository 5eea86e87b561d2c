/*
 * Throws the plot's errors as ERangeError; name "Chan", range 1 to 16 and value 20 read "Chan out
 * of range (1-16, Val:20)".
 */
#include "common/plot/graph2d_errors.h"

#include "platform/delphi/format.h"

void RaiseGraphRangeError(const char *Name, int Low, int High, int Value)
{
    throw ERangeError(QString::fromLatin1(Name) + QStringLiteral(" out of range (") + IntToStr(Low) + QLatin1Char('-') +
                      IntToStr(High) + QStringLiteral(", Val:") + IntToStr(Value) + QLatin1Char(')'));
}

void RaiseGraphError(const QString &Text)
{
    throw ERangeError(Text);
}
