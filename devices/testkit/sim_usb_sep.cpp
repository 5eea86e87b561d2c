/*
 * Plays the stimulator's side of the protocol for tests. Answer records a frame, looks up its
 * command and builds the reply from the public fields, which a test sets beforehand; STATE and
 * SETCU frames write back into these fields, so a later RSTAT or RCUST reports what was sent.
 */
#include "devices/testkit/sim_usb_sep.h"

#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/sim_usb_logger.h"

namespace {
// The stimulator's command codes, as its documentation numbers them.
constexpr uint16_t kSSTAT = 4, kCSTAT = 5, kSETCU = 7, kRCUST = 9, kCUSTA = 10, kSTATE = 11, kRSTAT = 12, kPARAM = 13,
                   kDMODE = 15, kDV_ON = 19, kDVOFF = 20, kDEVID = 21, kRDVID = 22;

QByteArray Padded(QByteArray Text, int Size)
{
    // Longer text is cut to Size, and text of exactly Size bytes gets no closing zero: the default
    // serial fills its ten.
    Text.resize(Size, '\0');
    return Text;
}
} // namespace

void TSimUSBSep::SendCurrentReport(uint32_t Value)
{
    // Current stays as it was, so a later RCUST still answers with the old value.
    SendRaw(ZQTestFrame(kCUSTA, U32Bytes(Value) + QByteArray(2, '\0'), m_address));
}

QList<QByteArray> TSimUSBSep::Answer(const QByteArray &Frame)
{
    Frames.append(Frame);
    const uint16_t command = ZQFrameCommand(Frame);
    const QByteArray payload = ZQFramePayload(Frame);
    // The frame is already recorded here, so a test can count commands that got no reply.
    if (Silent.contains(command)) return {};
    const QByteArray ack = ZQTestAck(0, m_address);
    switch (command) {
    case kDMODE:
    case kCSTAT:
    case kDVOFF:
    case kPARAM: return {ack};
    case kRDVID:
        return {ZQTestFrame(
            kDEVID, Padded(Serial, 10) + Padded(Hardware, 6) + Padded(Firmware, 10) + QByteArray(16, '\0'), m_address)};
    case kDV_ON: {
        uint8_t status = Failure ? 2 : 0;
        // Busy takes precedence over failure: with BusyRounds 2 and Failure set, the replies carry
        // 1, 1, then 2.
        if (BusyRounds > 0) {
            --BusyRounds;
            status = 1;
        }
        QByteArray sstat(4, '\0');
        sstat[2] = char(status);
        return {ZQTestFrame(kSSTAT, sstat, m_address)};
    }
    case kRSTAT: return {ZQTestFrame(kSTATE, QByteArray(1, char(Running ? 1 : 0)) + QByteArray(1, '\0'), m_address)};
    case kSTATE: Running = payload.size() >= 1 && payload.at(0) == 1; return {ack};
    case kSETCU:
        // A payload too short for the value is still acknowledged, but leaves Current alone.
        if (payload.size() >= 4) Current = U32At(payload, 0);
        return {ack};
    case kRCUST:
        return {ZQTestFrame(kCUSTA, U32Bytes(Current) + QByteArray(1, char(OutputStatus)) + QByteArray(1, '\0'),
                            m_address)};
    default: return {};
    }
}
