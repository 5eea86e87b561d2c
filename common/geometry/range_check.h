#pragma once

#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"

// Index errors of the field geometries. Text is the whole message with one %d for the value.
[[noreturn]] inline void RaiseGeometryRangeError(int Value, const char *Text)
{
    throw ERangeError(Format(QString::fromLatin1(Text), {Value}));
}

inline void CheckGeometryRange(int Value, int Low, int High, const char *Text)
{
    if (Value < Low || Value > High) RaiseGeometryRangeError(Value, Text);
}
