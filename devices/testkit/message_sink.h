#pragma once

#include "platform/wait/window_messages.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>

// A main window as the devices meet it: keeps every window message posted to it.
class TMessageSink : public QObject
{
public:
    struct TMessage
    {
        int Msg;
        intptr_t WParam;
        intptr_t LParam;
    };
    QList<TMessage> Messages;

    // Delivers what was posted so far.
    void Deliver() { QCoreApplication::sendPostedEvents(this); }

protected:
    bool event(QEvent *Event) override
    {
        if (Event->type() >= QEvent::User && Event->type() <= QEvent::MaxUser) {
            const auto *message = static_cast<const TWindowMessage *>(Event);
            Messages.append({message->Msg(), message->WParam(), message->LParam()});
            return true;
        }
        return QObject::event(Event);
    }
};
