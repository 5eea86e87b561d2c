/*
 * Listens to the application's focus changes and runs the handlers registered for controls or
 * containers that the focus has just left, while m_running keeps a nested focus change from
 * starting another round.
 */
#include "fullfield/recording/editor/leave_watch.h"

#include <QApplication>
#include <QWidget>

namespace {
bool Inside(const QWidget *Container, const QWidget *W)
{
    return W && (W == Container || Container->isAncestorOf(W));
}
} // namespace

TLeaveWatch::TLeaveWatch(QWidget *Window) : QObject(Window), m_window(Window)
{
    connect(qApp, &QApplication::focusChanged, this, &TLeaveWatch::FocusChanged);
}

void TLeaveWatch::StopAll(QWidget *Window)
{
    // The list is copied, since deleting a watch removes it from the window's children.
    const QObjectList children = Window->children();
    for (QObject *child : children)
        if (auto *watch = dynamic_cast<TLeaveWatch *>(child)) delete watch;
}

void TLeaveWatch::Watch(QWidget *Control, std::function<void()> Handler)
{
    m_entries.push_back({Control, std::move(Handler)});
}

void TLeaveWatch::FocusChanged(QWidget *Old, QWidget *Now)
{
    if (m_running || !Old || !Now || !Inside(m_window, Old) || !Inside(m_window, Now)) return;
    m_running = true;
    for (const TEntry &entry : m_entries) {
        // A move within the same container is no leaving.
        if (!Inside(entry.Control, Old) || Inside(entry.Control, Now)) continue;
        entry.Handler();
        // A handler that gave the focus back ends the leaving.
        if (QApplication::focusWidget() != Now) break;
    }
    m_running = false;
}
