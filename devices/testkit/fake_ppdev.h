#pragma once

#include "devices/lpt/ppdev_calls.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <cstdint>

// The parallel-port system calls of one test, installed for its lifetime: a set of present
// devices, every call the driver makes recorded in order, and failures on demand.
class TFakePpdev : public TPpdevCalls
{
public:
    struct TCall
    {
        enum TKind { Open, Claim, Release, WriteData, WriteControl, Close, Other };
        TKind Kind;
        QString Path;
        uint8_t Value = 0; // WriteData, WriteControl
        bool operator==(const TCall &other) const = default;
    };

    // /dev/parport0 is present unless removed.
    TFakePpdev();
    ~TFakePpdev() override;

    QSet<QString> Present = {QStringLiteral("/dev/parport0")};
    // Opens of these paths fail with the errno given.
    QMap<QString, int> OpenErrors;
    // Claims of these paths fail with the errno given.
    QMap<QString, int> ClaimErrors;

    // Writes to a device not claimed fail with EINVAL, as the driver's do; they are recorded.
    QList<TCall> Calls;
    // The flags of the last open.
    int LastOpenFlags = 0;
    // The devices open now, by path.
    QList<QString> OpenPaths() const { return m_open.values(); }

    int Open(const char *Path, int Flags) override;
    int Ioctl(int Fd, unsigned long Request, void *Arg) override;
    int Close(int Fd) override;

private:
    bool Claimed(int Fd);

    QMap<int, QString> m_open;
    QSet<int> m_claimed;
    int m_nextFd = 100;
    TScopedPpdevCalls m_scope;
};
