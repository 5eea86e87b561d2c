/*
 * Gives the time to code that calls Clock(), through one process-wide atomic pointer that starts
 * at the system clock. TScopedClock swaps the pointer and puts back the one it found, so nested
 * scopes must end in reverse order.
 */
#include "platform/clock/clock.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <atomic>

namespace {
constexpr double kMsPerDay = 86400000.0;

TSystemClock &SystemClock()
{
    static TSystemClock clock;
    return clock;
}

std::atomic<TClock *> &CurrentClock()
{
    static std::atomic<TClock *> clock{&SystemClock()};
    return clock;
}
} // namespace

qint64 TSystemClock::NowMs() const
{
    // Starts at the first call, which returns about 0.
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

TDateTime TSystemClock::Now() const
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TTestClock::TTestClock(TDateTime start) : m_start(start) {}

qint64 TTestClock::NowMs() const
{
    return m_ms;
}

TDateTime TTestClock::Now() const
{
    return m_start + m_ms / kMsPerDay;
}

void TTestClock::Advance(qint64 ms)
{
    m_ms += ms;
}

void TTestClock::SetNow(TDateTime value)
{
    // Leaves m_ms alone so NowMs() does not jump; Now() adds the same fraction back.
    m_start = value - m_ms / kMsPerDay;
}

TClock &Clock()
{
    return *CurrentClock().load();
}

TScopedClock::TScopedClock(TClock &clock) : m_previous(CurrentClock().exchange(&clock)) {}

TScopedClock::~TScopedClock()
{
    CurrentClock().store(m_previous);
}
