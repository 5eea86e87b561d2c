#pragma once

#include "platform/delphi/exceptions.h"

#include <QString>

// Index errors of the plot: Name + " out of range (" + low + "-" + high + ", Val:" + value + ")".
[[noreturn]] void RaiseGraphRangeError(const char *Name, int Low, int High, int Value);
// The plot's other errors, of the same exception class.
[[noreturn]] void RaiseGraphError(const QString &Text);

inline void CheckGraphRange(const char *Name, int Value, int Low, int High)
{
    if (Value < Low || Value > High) RaiseGraphRangeError(Name, Low, High, Value);
}
