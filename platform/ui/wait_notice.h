#pragma once

#include <QString>

#include <memory>

class QProgressDialog;

// Told of the wait notices instead of showing them (tests, batch runs).
class TWaitNoticeResponder
{
public:
    virtual ~TWaitNoticeResponder() = default;
    virtual void Shown(const QString &Text) = 0;
    // Asked again and again while the wait lasts; true ends the wait.
    virtual bool Cancelled() = 0;
    virtual void Hidden() = 0;
};

// A wait that the operator may end: while the object lives, a small window on top of the
// others shows the text with a button "Cancel", unless a responder is installed.
class TWaitNotice
{
public:
    explicit TWaitNotice(const QString &Text);
    ~TWaitNotice();
    TWaitNotice(const TWaitNotice &) = delete;
    TWaitNotice &operator=(const TWaitNotice &) = delete;

    // Waits Ms milliseconds while the window takes its clicks (messages are processed only
    // when the window is shown); true once the operator cancelled.
    [[nodiscard]] bool WaitCancelled(int Ms);

private:
    TWaitNoticeResponder *m_responder;
    std::unique_ptr<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};

// Installs a responder for the lifetime of the object; the previous one comes back after it.
class TScopedWaitNoticeResponder
{
public:
    explicit TScopedWaitNoticeResponder(TWaitNoticeResponder &Responder);
    ~TScopedWaitNoticeResponder();
    TScopedWaitNoticeResponder(const TScopedWaitNoticeResponder &) = delete;
    TScopedWaitNoticeResponder &operator=(const TScopedWaitNoticeResponder &) = delete;

private:
    TWaitNoticeResponder *m_previous;
};
