#pragma once

#include <functional>

namespace perimetry {

// The window that owns a record shows the hourglass during long computations: it installs a
// hook that is called with true when one starts and false when it ends.
void SetBusyHook(std::function<void(bool)> Hook);

// Calls the hook for its lifetime when On.
class TBusyScope
{
public:
    explicit TBusyScope(bool On);
    ~TBusyScope();
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

private:
    bool m_on;
};

} // namespace perimetry
