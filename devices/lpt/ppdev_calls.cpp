/*
 * Passes open, ioctl and close through an exchangeable object, which is the system's own unless a
 * TScopedPpdevCalls is alive.
 */
#include "devices/lpt/ppdev_calls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
class TSystemPpdevCalls : public TPpdevCalls
{
public:
    int Open(const char *Path, int Flags) override { return ::open(Path, Flags); }
    int Ioctl(int Fd, unsigned long Request, void *Arg) override { return ::ioctl(Fd, Request, Arg); }
    int Close(int Fd) override { return ::close(Fd); }
};

// Returns the pointer by reference so that the scoped object can replace it.
TPpdevCalls *&Current()
{
    static TSystemPpdevCalls system;
    static TPpdevCalls *current = &system;
    return current;
}
} // namespace

TPpdevCalls &PpdevCalls()
{
    return *Current();
}

TScopedPpdevCalls::TScopedPpdevCalls(TPpdevCalls &Calls) : m_previous(Current())
{
    Current() = &Calls;
}

// Nested scopes must end in reverse order, as each restores what it found.
TScopedPpdevCalls::~TScopedPpdevCalls()
{
    Current() = m_previous;
}
