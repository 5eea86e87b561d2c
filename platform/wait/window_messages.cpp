/*
 * Queues a window message as a Qt event, which postEvent() owns and deletes after delivery.
 */
#include "platform/wait/window_messages.h"

#include <QCoreApplication>

bool PostWindowMessage(const QPointer<QObject> &Target, int Msg, intptr_t WParam, intptr_t LParam)
{
    if (!Target) return false;
    QCoreApplication::postEvent(Target.data(), new TWindowMessage(Msg, WParam, LParam));
    return true;
}
