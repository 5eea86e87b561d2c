#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QTabWidget;
class QWidget;

// A page control whose change the window may refuse: QTabWidget cannot, so a refused change
// is undone with the signals blocked and only allowed changes are reported.
class TPageVeto : public QObject
{
    Q_OBJECT

public:
    // Allow(from, to) decides; Changed(to) runs after every allowed change.
    TPageVeto(QTabWidget *Pages, std::function<bool(int, int)> Allow, std::function<void(int)> Changed);

private:
    void CurrentChanged(int Index);

    QTabWidget *m_pages;
    std::function<bool(int, int)> m_allow;
    std::function<void(int)> m_changed;
    int m_current;
    bool m_busy = false;
};

// The OnExit of a control: runs when it loses the focus, as the operator leaves the field.
class TFocusOutFilter : public QObject
{
public:
    TFocusOutFilter(QWidget *Control, std::function<void()> OnExit);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    std::function<void()> m_onExit;
};
