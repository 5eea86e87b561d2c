/*
 * Keeps one hook for the whole program and calls it at both ends of a scope's lifetime.
 */
#include "mfcommon/core/record/busy_hook.h"

#include <utility>

namespace {

std::function<void(bool)> &Hook()
{
    static std::function<void(bool)> hook;
    return hook;
}

} // namespace

void SetBusyHook(std::function<void(bool)> Hook_)
{
    Hook() = std::move(Hook_);
}

TBusyScope::TBusyScope(bool On) : m_on(On && Hook())
{
    if (m_on) Hook()(true);
}

TBusyScope::~TBusyScope()
{
    // Tested again, as the hook may have been emptied meanwhile.
    if (m_on && Hook()) Hook()(false);
}
