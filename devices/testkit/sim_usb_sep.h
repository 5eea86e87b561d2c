#pragma once

#include "devices/testkit/sim_zq_device.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <cstdint>
#include <functional>

class TFakeSerialDevice;

// The USB electrical stimulator as its driver meets it: answers DMODE, RDVID, DV_ON, DVOFF,
// CSTAT, RSTAT, STATE, PARAM, SETCU and RCUST with the frames of its command table, reports busy
// for a given number of switch-on rounds, and sends current reports of its own.
class TSimUSBSep : public TSimZQDevice
{
public:
    explicit TSimUSBSep(uint8_t Address) : m_address(Address) {}

    QList<QByteArray> Answer(const QByteArray &Frame) override;
    // A current report sent on the device's own account.
    void SendCurrentReport(uint32_t Current);

    QByteArray Serial = "SEP-000123";
    QByteArray Hardware = "HW1.2";
    QByteArray Firmware = "FW3.04";
    // Switch-on replies that report busy before the device is ready.
    int BusyRounds = 0;
    // The switch-on replies report a failure.
    bool Failure = false;
    bool Running = false;
    uint32_t Current = 0;
    uint8_t OutputStatus = 0;
    QSet<uint16_t> Silent;

private:
    uint8_t m_address;
};
