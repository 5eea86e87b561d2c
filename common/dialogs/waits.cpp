/*
 * Offers two waits: one spins on the clock and yields the processor, the other hands over to the
 * event-processing wait with a condition that never ends it early.
 */
#include "common/dialogs/waits.h"

#include "platform/clock/clock.h"
#include "platform/wait/wait.h"

#include <thread>

void BusyWaitMs(int Ms)
{
    const qint64 start = Clock().NowMs();
    while (Clock().NowMs() - start < Ms)
        std::this_thread::yield();
}

void WaitMsProcessingMessages(int Ms)
{
    WaitProcessingMessages(Ms, [] { return false; });
}
