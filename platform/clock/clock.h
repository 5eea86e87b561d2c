#pragma once

#include "platform/delphi/datetime.h"

#include <QtGlobal>

// The one clock that code which waits or stamps times asks, so tests can advance time
// instead of sleeping.
class TClock
{
public:
    virtual ~TClock() = default;
    // Monotonic milliseconds from an arbitrary origin; only differences mean anything.
    virtual qint64 NowMs() const = 0;
    // The local date and time.
    virtual TDateTime Now() const = 0;
};

// The real clock: a steady timer and the system's local time.
class TSystemClock : public TClock
{
public:
    qint64 NowMs() const override;
    TDateTime Now() const override;
};

// A clock that moves only when told to. Now() moves with NowMs().
class TTestClock : public TClock
{
public:
    explicit TTestClock(TDateTime start = EncodeDate(2000, 1, 1));
    qint64 NowMs() const override;
    TDateTime Now() const override;
    void Advance(qint64 ms);
    void SetNow(TDateTime value);

private:
    qint64 m_ms = 0;
    TDateTime m_start;
};

// The clock in force: the system clock unless a TScopedClock installed another.
TClock &Clock();

// Installs a clock for the lifetime of the object; the previous one comes back after it.
class TScopedClock
{
public:
    explicit TScopedClock(TClock &clock);
    ~TScopedClock();
    TScopedClock(const TScopedClock &) = delete;
    TScopedClock &operator=(const TScopedClock &) = delete;

private:
    TClock *m_previous;
};
