#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

// Runs a handler when the watched control gets an event of one type: a focus-out (also one the
// window sends to commit a pending edit) or a resize (the control was laid out).
class TEventHook : public QObject
{
public:
    TEventHook(QObject *Parent, QEvent::Type Type, std::function<void()> Handler)
        : QObject(Parent), m_type(Type), m_handler(std::move(Handler))
    {
        Parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == m_type) m_handler();
        return QObject::eventFilter(Watched, Event);
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_handler;
};
