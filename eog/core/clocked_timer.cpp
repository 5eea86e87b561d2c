/*
 * Turns a fast poll of Clock() into repeating timeouts with deadlines.
 */
#include "eog/core/clocked_timer.h"

#include "platform/clock/clock.h"

#include <QTimer>

TClockedTimer::TClockedTimer(QObject *Parent) : QObject(Parent), m_poll(new QTimer(this))
{
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &TClockedTimer::Poll);
}

void TClockedTimer::start()
{
    m_next = Clock().NowMs() + m_interval;
    m_active = true;
    m_poll->start();
}

void TClockedTimer::stop()
{
    m_active = false;
    m_poll->stop();
}

void TClockedTimer::Poll()
{
    if (!m_active) return;
    const qint64 now = Clock().NowMs();
    if (now < m_next) return;
    // With an interval of 1000 and a deadline of 5000, a poll at 5003 gives 6000, one at 7200
    // gives 8200.
    m_next += m_interval;
    if (m_next <= now) m_next = now + m_interval;
    emit timeout();
}
