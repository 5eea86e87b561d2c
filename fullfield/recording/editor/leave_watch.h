#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QWidget;

// Runs the exit handler of a control or container when the focus moves from it to another
// control of the same window: not when the window loses activation or a menu opens, and not
// again while a handler runs (its message box and its focus return must not run further ones).
class TLeaveWatch : public QObject
{
public:
    explicit TLeaveWatch(QWidget *Window);

    // Handlers run in the order they were added: controls before their containers.
    void Watch(QWidget *Control, std::function<void()> Handler);
    bool Running() const { return m_running; }

    // Ends the watches of Window. Its destructor calls it: the focus still moves from control to
    // control while the base class destroys them, and the handlers are the window's own.
    static void StopAll(QWidget *Window);

private:
    void FocusChanged(QWidget *Old, QWidget *Now);

    struct TEntry
    {
        QWidget *Control;
        std::function<void()> Handler;
    };
    QWidget *m_window;
    std::vector<TEntry> m_entries;
    bool m_running = false;
};
