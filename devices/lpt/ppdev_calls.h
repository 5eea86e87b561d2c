#pragma once

// The system calls of the parallel-port output, so that tests can stand in for the kernel's
// ppdev driver and check every call.
class TPpdevCalls
{
public:
    virtual ~TPpdevCalls() = default;
    // As open(2), ioctl(2) and close(2): -1 with errno set on failure.
    virtual int Open(const char *Path, int Flags) = 0;
    virtual int Ioctl(int Fd, unsigned long Request, void *Arg) = 0;
    virtual int Close(int Fd) = 0;
};

// The calls in force: the system's unless a TScopedPpdevCalls installed others.
TPpdevCalls &PpdevCalls();

// Installs other calls for the lifetime of the object; the previous ones come back after it.
class TScopedPpdevCalls
{
public:
    explicit TScopedPpdevCalls(TPpdevCalls &Calls);
    ~TScopedPpdevCalls();
    TScopedPpdevCalls(const TScopedPpdevCalls &) = delete;
    TScopedPpdevCalls &operator=(const TScopedPpdevCalls &) = delete;

private:
    TPpdevCalls *m_previous;
};
