#include "platform/wait/wait.h"

#include "platform/clock/clock.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

namespace {
// Wakes the loop now and then so that a time-out is seen when no event arrives.
constexpr int kPollMs = 5;
} // namespace

bool WaitProcessingMessages(int timeoutMs, const std::function<bool()> &done)
{
    if (done()) return true;
    const qint64 deadline = Clock().NowMs() + timeoutMs;
    if (timeoutMs <= 0) return false;

    QEventLoop loop;
    bool quitting = false;
    const auto check = [&] {
        if (quitting) return;
        if (done() || Clock().NowMs() >= deadline) {
            // Quit once: a loop nested by a handler inside this wait keeps running until its own
            // end, and repeated quits would only wake it again and again.
            quitting = true;
            loop.quit();
        }
    };

    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    QMetaObject::Connection beforeBlock;
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        beforeBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    poll.start();
    loop.exec();
    QObject::disconnect(beforeBlock);
    return done();
}
