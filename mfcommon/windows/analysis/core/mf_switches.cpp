/*
 * Holds one process-wide switch set, built on first use, which a scope object can replace and
 * later restore.
 */
#include "mfcommon/windows/analysis/core/mf_switches.h"

namespace mfwindows {

TMfSwitches &MfSwitches()
{
    static TMfSwitches switches;
    return switches;
}

TScopedMfSwitches::TScopedMfSwitches(const TMfSwitches &Switches) : m_previous(MfSwitches())
{
    MfSwitches() = Switches;
}

TScopedMfSwitches::~TScopedMfSwitches()
{
    MfSwitches() = m_previous;
}

} // namespace mfwindows
