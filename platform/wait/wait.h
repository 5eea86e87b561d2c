#pragma once

#include <functional>

// Waits "processing window messages": runs a nested event loop, so timers, posted events and
// queued calls are handled meanwhile, until done() holds or timeoutMs milliseconds of Clock()
// have passed. Returns done() as it stands at the end. done() is asked before the first
// event and again after every batch of events, also while a handler nests a loop of its own.
bool WaitProcessingMessages(int timeoutMs, const std::function<bool()> &done);
