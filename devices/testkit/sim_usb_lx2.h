#pragma once

#include "devices/testkit/sim_ftdi_device.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

// The data logger II on the simulated FTDI chip: it answers the commands of both addresses
// with the payloads laid out below (filled by the test), records what it was sent, and
// streams sample frames on its data channel.
class TSimUsbLX2
{
public:
    static constexpr uint32_t LocA = 0x11;
    static constexpr uint32_t LocB = 0x12;

    struct TCommand
    {
        int Address;
        uint16_t Code;
        QByteArray Payload;
    };

    explicit TSimUsbLX2(TSimFTDIDevice &Device, const char *Serial = "LX2001");
    ~TSimUsbLX2();

    // Payloads of the replies; the defaults are those of a logger with one module.
    QByteArray Calibration;
    QByteArray Info;
    QByteArray VQTRInfo;
    // Answers to MSTAT 0 that still show the logger sampling.
    int KeepSampling = 0;

    static QByteArray CalibrationPayload(const std::vector<uint32_t> &VoltsPerDigitNv,
                                         const std::vector<uint32_t> &Offsets);
    static QByteArray InfoPayload(int Modules, int VQTRModules = 0, uint32_t Serial = 4711);
    // Devices as (name, type).
    static QByteArray VQTRInfoPayload(const QList<QPair<QString, uint32_t>> &Devices, uint32_t Value193 = 1);
    static QByteArray SampleFrame(int Modules, uint64_t Counter, uint8_t Status, const std::vector<uint16_t> &Values,
                                  uint8_t Fifo = 0);

    // 32-bit words, low byte first, as the payloads carry them.
    static QByteArray Words(std::initializer_list<uint32_t> Values);

    void Stream(const QByteArray &Bytes) { m_device.Feed(LocB, Bytes); }
    QList<TCommand> Received() const;
    // The payloads of every command with the given code at Address, in order.
    QList<QByteArray> Payloads(int Address, uint16_t Code) const;
    bool Sampling() const;
    void ClearReceived();

private:
    QByteArray Respond(const QByteArray &Written);

    TSimFTDIDevice &m_device;
    mutable std::mutex m_lock;
    QList<TCommand> m_received;
    bool m_sampling = false;
};
