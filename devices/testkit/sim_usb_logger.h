#pragma once

#include "devices/testkit/sim_zq_device.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class TPtyPeer;
class TFakeSerialDevice;

// Frames of the maker's USB devices as the devices build them, written here apart from the
// driver's code: the checksum is 0xAE minus every byte from byte 2 on.
QByteArray ZQTestFrame(uint16_t Command, const QByteArray &Payload = {}, uint8_t Address = 0, int HeaderSize = 8,
                       uint32_t HeaderField = 0);
// An acknowledge: with Code 0 the first byte is 0, else 1 and the code in bytes 2-3.
QByteArray ZQTestAck(uint16_t Code = 0, uint8_t Address = 0);
// Cuts frames of 8-byte headers from what the port wrote (the peer's framer).
qsizetype ZQTestFramer(const QByteArray &Pending);
QList<QByteArray> SplitZQFrames(QByteArray Bytes);
uint16_t ZQFrameCommand(const QByteArray &Frame, int HeaderSize = 8);
QByteArray ZQFramePayload(const QByteArray &Frame, int HeaderSize = 8);

QByteArray U32Bytes(uint32_t Value);
QByteArray U16Bytes(uint16_t Value);
// The little-endian values at a byte offset.
uint32_t U32At(const QByteArray &Bytes, int Offset);
uint16_t U16At(const QByteArray &Bytes, int Offset);

// The configuration block the simulated logger returns.
struct TSimLoggerConfig
{
    uint32_t Zero1 = 2048, Zero2 = 2048, Min1 = 0, Min2 = 0;
    uint32_t Serial = 4711, HWVersion = 1100, SWVersion = 1203, SWDate = 20240115;
    uint32_t TrigPeriodMax = 10000000, TrigPeriodMin = 1000;
    uint32_t TrigPulseMax = 10000, TrigPulseMin = 50;
    uint32_t CurrPulseMax = 5000, CurrPulseMin = 10;
    uint32_t SamplePeriodMax = 100000, SamplePeriodMin = 100;
    uint32_t SampleCountMax = 2048, SampleCountMin = 16;
    QByteArray Manufacturer = "Ostrel Devices";
    QByteArray DeviceName = "LX2C logger";
    // Current conversion per source 1..6: present when set.
    bool Conversion = false;
    uint32_t OnOffset[6] = {}, OffOffset[6] = {}, OnDivisor[6] = {1, 1, 1, 1, 1, 1}, OffDivisor[6] = {1, 1, 1, 1, 1, 1};

    QByteArray Block() const;
};

// The USB data logger as the driver meets it: answers RCONF, RDEVC, RSTAT, MSTAT, MCONF,
// BGDTA, AEPDT and AMPLD, and after a start streams data blocks whose samples Sample gives.
// It serves a pseudo-terminal peer or a fake serial device.
class TSimUSBLogger : public TSimZQDevice
{
public:
    TSimUSBLogger();

    // The answers to one frame the port wrote.
    QList<QByteArray> Answer(const QByteArray &Frame) override;

    TSimLoggerConfig Config;
    uint8_t DeviceByte = 0x5A;
    // Replaces the CONFG payload when not null.
    QByteArray ConfigOverride;

    // Faults: commands left unanswered, acknowledge codes per command, and a number of retry
    // requests given before the next answers.
    QSet<uint16_t> Silent;
    std::map<uint16_t, uint16_t> AckCodes;
    int RetryRequests = 0;

    // Data blocks sent after every start (MSTAT 1), of the samples per block of the last
    // MCONF; DATA2 with a trigger distance when Data2 is set.
    int BlocksPerStart = 0;
    bool Data2 = false;
    uint32_t TrigDist = 250;
    std::function<uint16_t(uint32_t BlockNo, int Sample, int Channel)> Sample;
    uint32_t NextBlock = 1;
    // A data block now, to whichever peer is served; Samples < 0: those of the last MCONF.
    void SendDataBlock(int Samples = -1);
    QByteArray DataBlock(uint32_t BlockNo, int Samples) const;

    // Called with every frame received, before it is answered.
    std::function<void(const QByteArray &Frame)> OnFrame;

    bool Running = false;
    int SamplesPerBlock() const;
    int ChecksumErrors = 0;
};
