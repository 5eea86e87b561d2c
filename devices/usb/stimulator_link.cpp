/*
 * Follows a port's losses and reopens by comparing its state and reopen count with those of the
 * previous Check, and holds the stimulator back until Programmed reports success.
 */
#include "devices/usb/stimulator_link.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/serial/small_cport.h"

TStimulatorLink::TState TStimulatorLink::Check(const TSmallCPort *Port)
{
    if (!Port) return TState::Ready;
    if (Port->IsLost()) {
        if (!m_lost) {
            WriteDebugLine(kLogVirtualCom, m_name + QStringLiteral(" lost: ") + Port->LastError());
            m_lost = true;
            m_told = false;
        }
        m_pending = true;
        return TState::Lost;
    }
    // A loss and reopen between two checks counts as well: the device was reset meanwhile.
    if (Port->Reopens() != m_reopens) {
        m_reopens = Port->Reopens();
        // A loss seen earlier has already armed the notice; arming it again would tell the
        // operator twice.
        if (!m_lost) m_told = false;
        m_lost = false;
        m_pending = true;
        WriteDebugLine(kLogVirtualCom, m_name + QStringLiteral(" reopened, to be programmed again"));
    }
    return m_pending ? TState::Reopened : TState::Ready;
}

bool TStimulatorLink::TakeLossNotice()
{
    if (m_told) return false;
    m_told = true;
    return true;
}

void TStimulatorLink::Programmed(bool Ok)
{
    // A failure, or success while the port is lost, leaves the device pending.
    if (!Ok || m_lost) return;
    m_pending = false;
    WriteDebugLine(kLogVirtualCom, m_name + QStringLiteral(" programmed again"));
}
