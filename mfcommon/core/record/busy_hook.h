#pragma once

#include <functional>

// The record layer shows no cursor of its own, so that it runs without a GUI: the program that
// owns the records shows the hourglass during long computations by installing a hook that is
// called with true when one starts and false when it ends.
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
