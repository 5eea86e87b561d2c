#pragma once

// Waits on the platform clock, so tests can advance the time instead of sleeping.

// Blocks the thread for Ms milliseconds without processing messages.
void BusyWaitMs(int Ms);
// Returns after Ms milliseconds; timers, posted events and other handlers run meanwhile.
void WaitMsProcessingMessages(int Ms);
