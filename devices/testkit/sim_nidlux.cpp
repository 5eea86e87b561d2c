/*
 * Answers the flash unit's requests from the lists in Names and sends button messages unasked.
 * Answer records the frame, takes it apart with the ZQ helpers shared with the simulated logger
 * and picks the reply by command code; name requests look up their text by kind, colour and
 * number.
 */
#include "devices/testkit/sim_nidlux.h"

#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/sim_usb_logger.h"

namespace {
// The unit's command codes, as its documentation numbers them.
constexpr uint16_t kSETFG = 2, kSETOO = 4, kSETBG = 6, kSBUTT = 10, kTRGRQ = 12, kOPMOD = 15, kIDENT = 21, kGETID = 22,
                   kF_SUP = 32, kRFSUP = 33, kO_SUP = 34, kROSUP = 35, kB_SUP = 36, kRBSUP = 37;

QByteArray Padded(QByteArray Text, int Size)
{
    // Cuts long text as well as filling short text, so the fields after it keep their offsets.
    // "V01.02" fills its 6 bytes exactly, with no zero at the end.
    Text.resize(Size, '\0');
    return Text;
}
} // namespace

void TSimNidlux::Hold(int Kind, int Colour, int Count, const QByteArray &Prefix)
{
    Names[Kind][Colour].clear();
    for (int i = 1; i <= Count; ++i)
        Names[Kind][Colour] << Prefix + ' ' + QByteArray::number(i);
}

void TSimNidlux::PressButton(int Code)
{
    const QByteArray payload = Code < 0 ? QByteArray() : QByteArray(1, char(Code));
    SendRaw(ZQTestFrame(kTRGRQ, payload, Address));
}

QList<QByteArray> TSimNidlux::Answer(const QByteArray &Frame)
{
    Frames.append(Frame);
    const uint16_t command = ZQFrameCommand(Frame);
    const QByteArray payload = ZQFramePayload(Frame);
    // The frame is recorded before this, so a silenced command still shows up in Frames.
    if (Silent.contains(command)) return {};
    const auto name = [&](int kind) -> QByteArray {
        const int colour = payload.size() >= 1 ? uint8_t(payload.at(0)) : 0;
        const int number = payload.size() >= 2 ? uint8_t(payload.at(1)) : 0;
        // Numbers count from 1, and a missing payload byte counts as 0. With 4 names held, number
        // 5 yields an empty name, which still goes out as 28 zero bytes.
        if (colour < 1 || colour > 3 || number < 1 || number > Names[kind][colour].size()) return {};
        return Names[kind][colour].at(number - 1);
    };
    const char colour = payload.isEmpty() ? char(0) : payload.at(0);
    switch (command) {
    case kOPMOD:
    case kSETFG:
    case kSETOO:
    case kSETBG:
    case kSBUTT: return {ZQTestAck(0, Address)};
    case kGETID:
        return {ZQTestFrame(
            kIDENT, Padded(Serial, 16) + Padded(HWVersion, 6) + Padded(SWVersion, 10) + QByteArray(10, '\0'), Address)};
    case kRFSUP:
        return {ZQTestFrame(kF_SUP, QByteArray(1, colour) + QByteArray(5, '\0') + Padded(name(0), 28), Address)};
    case kROSUP:
        return {ZQTestFrame(kO_SUP, QByteArray(1, colour) + QByteArray(3, '\0') + Padded(name(1), 28), Address)};
    case kRBSUP:
        return {ZQTestFrame(kB_SUP, QByteArray(1, colour) + QByteArray(3, '\0') + Padded(name(2), 28), Address)};
    default: return {};
    }
}
