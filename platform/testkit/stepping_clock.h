#pragma once

#include "platform/clock/clock.h"

// A clock that moves on by a fixed step each time it is read, so a wait on it ends after a
// few looks without any real time passing.
class TSteppingClock : public TClock
{
public:
    explicit TSteppingClock(qint64 stepMs) : m_stepMs(stepMs) {}
    qint64 NowMs() const override { return m_ms += m_stepMs; }
    TDateTime Now() const override { return EncodeDate(2000, 1, 1) + double(m_ms) / 86400000.0; }
    // The milliseconds it has moved on so far.
    qint64 Ms() const { return m_ms; }

private:
    qint64 m_stepMs;
    mutable qint64 m_ms = 0;
};
