#pragma once

#include <QString>

class TSmallCPort;

// The link to a stimulator on one of the maker's USB ports through a session. A port lost by an
// error is told once; when it is open again the device must be programmed anew (its reopen
// reset it) before its stimuli count. The owner asks Check before it trusts the stimulator,
// from its clock tick and before it counts a sweep.
class TStimulatorLink
{
public:
    enum class TState {
        Ready,    // stimuli count
        Lost,     // the port waits to be reopened
        Reopened, // open again, not yet programmed
    };

    // Name as the operator knows the device ("G380", "USB SEP 5mA").
    explicit TStimulatorLink(QString Name) : m_name(std::move(Name)) {}

    // Without a port (no such device) the link is always ready.
    TState Check(const TSmallCPort *Port);
    // True the first time it is asked after a loss.
    bool TakeLossNotice();
    // The programming after a reopen: the link is ready again once it succeeded.
    void Programmed(bool Ok);

    const QString &Name() const { return m_name; }
    // As of the last Check: the port is lost, or the device still waits to be programmed.
    bool IsLost() const { return m_lost; }
    bool IsPending() const { return m_pending; }

private:
    QString m_name;
    bool m_lost = false;
    bool m_pending = false;
    bool m_told = true;
    int m_reopens = 0;
};
