#pragma once

#include <QString>

#include <functional>

// Runs a handler that the event loop called (a timer, a device event, a button): an exception
// ends the handler, never the program. It is logged on Level as "Exception in <Where>: <text>"
// and its text shown through the message routines; while such a box is open, the exceptions
// of further handlers (a timer keeps ticking under the box) are only logged. True when
// Handler returned normally.
bool RunGuarded(int Level, const QString &Where, const std::function<void()> &Handler);
