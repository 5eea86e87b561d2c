#pragma once

#include "devices/ftdi/ftdi_wrapper.h"
#include "platform/dynlib/dynamic_library.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>

// The simulated dual-channel FTDI chip of the driver's test double, loaded through the real
// binding and installed as the program-wide driver while the object lives. Starts empty:
// no devices, no failures.
class TSimFTDIDevice
{
public:
    static constexpr uint32_t DualChipId = 0x04036010;

    // LibraryPath: the test double. InProcess: the wrapper calls the double's functions
    // through a function table instead of binding the library itself.
    explicit TSimFTDIDevice(const QString &LibraryPath, bool InProcess = false);
    ~TSimFTDIDevice();

    TFTDIWrapper &Wrapper() { return *m_wrapper; }

    void AddDevice(const char *Description, const char *Serial, uint32_t Id, uint32_t LocId);
    // The logger's two channels: "LA..." at LocA and "LB..." at LocB, both with Serial.
    void AddLogger(const char *Serial = "LX2001", uint32_t LocA = 0x11, uint32_t LocB = 0x12);
    // Status for the next Count calls of the function (-1: all of them).
    void Fail(const char *Function, uint32_t Status, int Count = -1);
    void Feed(uint32_t LocId, const QByteArray &Bytes);
    void QueueReply(uint32_t LocId, const QByteArray &Bytes);
    // Answers every write to LocId that no queued reply waits for; runs under the driver's
    // lock, so it must not call back into the device. An empty function silences it again.
    using TResponder = std::function<QByteArray(const QByteArray &Written)>;
    void SetResponder(uint32_t LocId, TResponder Responder);
    int Pending(uint32_t LocId) const;
    QByteArray Written(uint32_t LocId) const;
    QString Calls() const;
    void *LastReadBuffer() const;
    void SetShortWrites(bool On);

private:
    template <typename F> F Fn(const char *Name) const;

    TDynamicLibrary m_steering;
    std::unique_ptr<TFTDIWrapper> m_wrapper;
    std::unique_ptr<TScopedFTDIWrapper> m_scope;
    std::map<uint32_t, std::unique_ptr<TResponder>> m_responders;
};
