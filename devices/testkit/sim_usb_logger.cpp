/*
 * Builds and cuts the byte frames of the ZQ devices and runs a simulated data logger on them.
 * ZQTestFrame writes header, payload and checksum; the framer and the decoding helpers take frames
 * apart again. TSimUSBLogger::Answer records a frame, applies the configured faults and then
 * replies by command. A start takes its block size from the last kMCONF payload, so the
 * configuration has to arrive first.
 */
#include "devices/testkit/sim_usb_logger.h"

#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/pty_peer.h"

namespace {
// The logger's command codes, as its documentation numbers them.
constexpr uint16_t kACKNL = 1, kSTATM = 2, kRSTAT = 3, kMSTAT = 4, kAMPLD = 6, kRDEVC = 9, kDEVIC = 10, kRCONF = 13,
                   kCONFG = 14, kMCONF = 18, kDATA1 = 19, kBGDTA = 20, kAEPDT = 26, kDATA2 = 28;

// 0xAE minus every byte from byte 2 on.
uint8_t TestChecksum(const QByteArray &frame)
{
    // Byte 0 and the checksum byte itself stay out of the sum. A negative result wraps into one
    // byte: 0xAE - 0xB0 is -2 and gives 0xFE.
    int sum = 0xAE;
    for (qsizetype i = 2; i < frame.size(); ++i)
        sum -= uint8_t(frame.at(i));
    return uint8_t(sum & 0xFF);
}
} // namespace

uint32_t U32At(const QByteArray &Bytes, int Offset)
{
    uint32_t value = 0;
    // Runs from the highest byte down, so 01 02 00 00 gives 0x201. Offset + 3 must lie inside
    // Bytes.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(Bytes.at(Offset + i));
    return value;
}

uint16_t U16At(const QByteArray &Bytes, int Offset)
{
    return uint16_t(uint8_t(Bytes.at(Offset)) | (uint8_t(Bytes.at(Offset + 1)) << 8));
}

QByteArray U32Bytes(uint32_t Value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((Value >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray U16Bytes(uint16_t Value)
{
    QByteArray bytes;
    bytes.append(char(Value & 0xFF));
    bytes.append(char(Value >> 8));
    return bytes;
}

QByteArray ZQTestFrame(uint16_t Command, const QByteArray &Payload, uint8_t Address, int HeaderSize,
                       uint32_t HeaderField)
{
    // The length covers the header as well: 8 header bytes and 1 payload byte give 9.
    const int length = HeaderSize + int(Payload.size());
    QByteArray frame;
    frame.append('R');
    frame.append(char(0));
    frame.append(char(Address));
    frame.append(char(0));
    // The extra field goes in ahead of length and command, so these two end either kind of header;
    // ZQFrameCommand relies on that.
    if (HeaderSize == 12) frame.append(U32Bytes(HeaderField));
    frame.append(U16Bytes(uint16_t(length)));
    frame.append(U16Bytes(Command));
    frame.append(Payload);
    // Comes last because the sum covers the length, command and payload.
    frame[1] = char(TestChecksum(frame));
    return frame;
}

QByteArray ZQTestAck(uint16_t Code, uint8_t Address)
{
    QByteArray payload;
    payload.append(char(Code ? 1 : 0));
    payload.append(char(0));
    payload.append(U16Bytes(Code));
    return ZQTestFrame(kACKNL, payload, Address);
}

qsizetype ZQTestFramer(const QByteArray &Pending)
{
    if (Pending.at(0) != 'R') return -1;
    if (Pending.size() < 8) return 0;
    const int length = U16At(Pending, 4);
    // An impossible length means this 'R' did not start a frame, so one byte is skipped. A bare
    // 8-byte header is the shortest frame.
    if (length < 8 || length > 8252) return -1;
    return Pending.size() >= length ? length : 0;
}

QList<QByteArray> SplitZQFrames(QByteArray Bytes)
{
    return SplitFrames(std::move(Bytes), ZQTestFramer);
}

uint16_t ZQFrameCommand(const QByteArray &Frame, int HeaderSize)
{
    return U16At(Frame, HeaderSize - 2);
}

QByteArray ZQFramePayload(const QByteArray &Frame, int HeaderSize)
{
    return Frame.mid(HeaderSize);
}

QByteArray TSimLoggerConfig::Block() const
{
    QByteArray block;
    for (uint32_t v : {Zero1, Zero2, Min1, Min2, Serial, HWVersion, SWVersion, SWDate})
        block.append(U32Bytes(v));
    // Keeps the limits at byte 44, after eight values of 4 bytes and these 12. The names then
    // start at bytes 84 and 148, and the block is 212 bytes long.
    block.append(QByteArray(12, char(0)));
    for (uint32_t v : {TrigPeriodMax, TrigPeriodMin, TrigPulseMax, TrigPulseMin, CurrPulseMax, CurrPulseMin,
                       SamplePeriodMax, SamplePeriodMin, SampleCountMax, SampleCountMin})
        block.append(U32Bytes(v));
    // At most 63 characters are kept, so the 64-byte field ends in at least one zero.
    QByteArray name = Manufacturer.left(63);
    block.append(name + QByteArray(64 - name.size(), char(0)));
    name = DeviceName.left(63);
    block.append(name + QByteArray(64 - name.size(), char(0)));
    // Four tables of six values add 96 bytes, which makes 308.
    if (Conversion) {
        for (const uint32_t *table : {OnOffset, OffOffset, OnDivisor, OffDivisor})
            for (int i = 0; i < 6; ++i)
                block.append(U32Bytes(table[i]));
    }
    return block;
}

TSimUSBLogger::TSimUSBLogger()
{
    // DataBlock calls Sample without testing it, so a replacement must not be an empty function.
    Sample = [](uint32_t, int, int) { return uint16_t(2048); };
}

int TSimUSBLogger::SamplesPerBlock() const
{
    const QByteArray mconf = LastPayload(kMCONF);
    // The count sits in bytes 24 to 27. Without a long enough configuration it is 0, and blocks go
    // out with no samples.
    return mconf.size() >= 28 ? int(U32At(mconf, 24)) : 0;
}

QByteArray TSimUSBLogger::DataBlock(uint32_t BlockNo, int Samples) const
{
    QByteArray payload = U32Bytes(BlockNo);
    if (Data2) payload.append(U32Bytes(TrigDist));
    for (int i = 0; i < Samples; ++i) {
        payload.append(U16Bytes(Sample(BlockNo, i, 1)));
        payload.append(U16Bytes(Sample(BlockNo, i, 2)));
    }
    return ZQTestFrame(Data2 ? kDATA2 : kDATA1, payload);
}

void TSimUSBLogger::SendDataBlock(int Samples)
{
    // Shares NextBlock with the blocks of a start, so the numbers run on across both.
    SendRaw(DataBlock(NextBlock++, Samples < 0 ? SamplesPerBlock() : Samples));
}

QList<QByteArray> TSimUSBLogger::Answer(const QByteArray &Frame)
{
    Frames << Frame;
    if (OnFrame) OnFrame(Frame);
    // Tested ahead of the other faults: a damaged frame gets code 1 even for a silenced command
    // and uses up no retry request.
    if (TestChecksum(Frame) != uint8_t(Frame.at(1))) {
        ++ChecksumErrors;
        return {ZQTestAck(1)};
    }
    const uint16_t command = ZQFrameCommand(Frame);
    const QByteArray payload = ZQFramePayload(Frame);
    if (Silent.contains(command)) return {};
    // With 2 set, the next two frames that get this far receive code 10 and the third its normal
    // reply.
    if (RetryRequests > 0) {
        --RetryRequests;
        return {ZQTestAck(10)};
    }
    const auto code = AckCodes.find(command);
    // Returns before the switch, so a code set for kMSTAT leaves Running as it was.
    if (code != AckCodes.end()) return {ZQTestAck(code->second)};

    switch (command) {
    // Tests for null, not empty: an empty but non-null override sends a kCONFG frame without
    // payload.
    case kRCONF: return {ZQTestFrame(kCONFG, ConfigOverride.isNull() ? Config.Block() : ConfigOverride)};
    case kRDEVC: return {ZQTestFrame(kDEVIC, QByteArray(1, char(DeviceByte)))};
    case kRSTAT: return {ZQTestFrame(kSTATM, QByteArray(1, char(Running ? 1 : 0)))};
    case kMSTAT: {
        QList<QByteArray> replies{ZQTestAck()};
        // A start needs a nonzero first byte; a missing payload stops, like a zero. The
        // acknowledge stands ahead of the blocks in the list.
        Running = !payload.isEmpty() && payload.at(0) != 0;
        if (Running)
            for (int i = 0; i < BlocksPerStart; ++i)
                replies << DataBlock(NextBlock++, SamplesPerBlock());
        return replies;
    }
    case kMCONF:
    case kBGDTA:
    case kAEPDT:
    case kAMPLD: return {ZQTestAck()};
    default: return {ZQTestAck(2)};
    }
}
