#pragma once

#include <QString>

// The port component's error numbers 1..24 and their texts.
constexpr int ComErrorCount = 24;

// The table text of an error number; empty outside 1..24.
QString ComErrorText(int ErrorNo);
// The table text followed by " (win error code: N)"; Code is the errno, 0 when there is none.
QString ComErrorMessage(int ErrorNo, int Code);
