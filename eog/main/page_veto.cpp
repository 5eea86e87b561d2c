/*
 * Undoes tab changes that a callback refuses, and reports when a control loses the focus. The tab
 * widget has already switched when CurrentChanged runs, so m_current remembers the last allowed
 * page to return to. Each object is a child of the widget it watches and is deleted with it.
 */
#include "eog/main/page_veto.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QWidget>

TPageVeto::TPageVeto(QTabWidget *Pages, std::function<bool(int, int)> Allow, std::function<void(int)> Changed)
    : QObject(Pages), m_pages(Pages), m_allow(std::move(Allow)), m_changed(std::move(Changed)),
      m_current(Pages->currentIndex())
{
    connect(Pages, &QTabWidget::currentChanged, this, &TPageVeto::CurrentChanged);
}

void TPageVeto::CurrentChanged(int Index)
{
    if (m_busy || Index == m_current) return;
    const int from = m_current;
    // The question may show a box; a page change asked for meanwhile is not one.
    m_busy = true;
    // from is -1 if the widget had no current page at construction; the first page is then allowed
    // unasked.
    const bool allowed = from < 0 || m_allow(from, Index);
    m_busy = false;
    if (!allowed) {
        const QSignalBlocker block(m_pages);
        m_pages->setCurrentIndex(from);
        return;
    }
    // Set before the callback, so a page change made inside it is judged from the new page.
    m_current = Index;
    m_changed(Index);
}

TFocusOutFilter::TFocusOutFilter(QWidget *Control, std::function<void()> OnExit)
    : QObject(Control), m_onExit(std::move(OnExit))
{
    Control->installEventFilter(this);
}

bool TFocusOutFilter::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusOut) m_onExit();
    // Passed on, so the control still handles its own loss of focus.
    return QObject::eventFilter(Watched, Event);
}
