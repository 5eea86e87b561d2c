/*
 * Works out the traffic on the device bus as plain data and touches no hardware. TriggerGates and
 * ModuleGates give gate values, GateRegister finds the board's register for a gate, and BusWrites
 * turns register and value into port writes that must be played in order. AepWrites is a separate
 * path that shifts a 32-bit word out serially. The functions keep no state and share only constant
 * tables.
 */
#include "devices/adc/ctrl/connector_board.h"

#include "platform/delphi/format.h"

#include <array>
#include <iterator>

namespace {

using T = TTriggerNames;

// A new gate needs its row at the position of its gt value, because GateRegister and GateName use
// that value directly as the index.
struct TGateDef
{
    const char *Name;
    int RegD;
    int RegC2;
};

// Indexed by the gate; a C2 register 0 is what that board has for a gate it lacks.
constexpr std::array<TGateDef, 9> kGates = {{{"TRG", 1, 0x10},
                                             {"TOUT", 2, 0},
                                             {"C8In", 3, 0},
                                             {"GFLo", 4, 0x20},
                                             {"GFHi", 5, 0x30},
                                             {"MGF", 6, 0x40},
                                             {"LED7", 7, 0x50},
                                             {"AEP", 8, 0},
                                             {"SEP", 9, 0}}};

int C2TriggerGate(const TTriggerRoute &Route)
{
    // With the input off, the rest of the route has no influence.
    if (Route.TrigIn == T::tiOff) return 0x3F;
    int value = 0;
    if (Route.TrigOut == T::toAEP || Route.TrigOut == T::toGF)
        value = 0x40;
    else if (Route.TrigOut == T::toSEP)
        value = 0x80;
    else if (Route.TrigOut == T::toExtOut)
        value = 0xC0;
    // Indexed by the ti value. The input takes bits 0 to 2, the additions below bits 3 to 5 and
    // the output bits 6 and 7, so the sums never carry over. Timer to AEP gives 0x40 + 1 + 0x08 =
    // 0x49.
    static constexpr int kInput[] = {0, 1, 0, 2, 3, 4};
    if (Route.TrigIn < std::size(kInput)) value += kInput[Route.TrigIn];
    // Bio mode or a switched-off output comes first and replaces the bits that depend on the
    // input.
    if (Route.BioMode || Route.TrigOut == T::toOff)
        value += 0x38;
    else if (Route.TrigIn == T::tiTimer)
        value += 0x08;
    else if (Route.TrigIn == T::tiExt2)
        value += 0x18;
    return value;
}

TGateValues DTriggerGates(const TTriggerRoute &Route)
{
    static constexpr int kCode[] = {0, 0x11, 0x72, 0x33, 0x44, 0x55};
    int code = Route.TrigIn < std::size(kCode) ? kCode[Route.TrigIn] : 0;
    // Drops the high digit and keeps the low one: 0x72 for tiSBC becomes 0x02.
    if (Route.BioMode) code &= 0x0F;
    const int c8in = Route.MonitorTriggers ? code & 0x0F : 0;
    // TOUT follows the monitor input unless an output below overrides it. The timer with
    // monitoring and toOff gives TRG 0x11, C8In 1 and TOUT 1; with toAEP, TOUT is 5.
    int tout = c8in;
    switch (Route.TrigOut) {
    case T::toMGF: tout = 3; break;
    case T::toAEP: tout = 5; break;
    case T::toFlash: tout = 4; break;
    case T::toSEP: tout = 6; break;
    case T::toGF: tout = 2; break;
    default: break;
    }
    return {{T::gtTRG, code}, {T::gtC8In, c8in}, {T::gtTOUT, tout}};
}

} // namespace

TGateValues TriggerGates(TConnectorBoard Board, const TTriggerRoute &Route)
{
    switch (Board) {
    case TConnectorBoard::KB40C2: return {{T::gtTRG, C2TriggerGate(Route)}};
    case TConnectorBoard::KB40D: return DTriggerGates(Route);
    default: return {};
    }
}

TGateValues ModuleGates(uint8_t Module, const TBusModules &M)
{
    switch (Module) {
    case 1: {
        // The mode fills bits 0 to 2 and the flags bits 3 to 7: mode 2 with GFLo4 gives 0x12.
        const int lo = (M.GFMode & 7) | (M.GFLo3 ? 0x08 : 0) | (M.GFLo4 ? 0x10 : 0) | (M.GFLo5 ? 0x20 : 0) |
                       (M.GFLo6 ? 0x40 : 0) | (M.GFLo7 ? 0x80 : 0);
        // Five flags, then GFHiTop in the top three bits: 3 with GFHi0 gives 0x61.
        const int hi = (M.GFHi0 ? 0x01 : 0) | (M.GFHi1 ? 0x02 : 0) | (M.GFHi2 ? 0x04 : 0) | (M.GFHi3 ? 0x08 : 0) |
                       (M.GFHi4 ? 0x10 : 0) | ((M.GFHiTop & 7) << 5);
        return {{T::gtGFLo, lo}, {T::gtGFHi, hi}};
    }
    // Without their own gate the goggles share the mini-Ganzfeld's.
    case 2: return {{T::gtMGF, M.FlashG2 ? M.MGFProg : M.MGFProg | M.GogglesProg}};
    // Without FlashG2 this equals the value for module 2, so writing either module keeps the
    // other's bits: programs 1 and 4 give 5 both times.
    case 3: return {{T::gtMGF, M.FlashG2 ? M.GogglesProg : M.MGFProg | M.GogglesProg}};
    case 4: return {{T::gtLED7, M.LEDValue & 0xFF}};
    default: return {};
    }
}

std::optional<int> GateRegister(TConnectorBoard Board, uint8_t Gate)
{
    // Has to come before the table is indexed below.
    if (Gate >= kGates.size()) return std::nullopt;
    switch (Board) {
    case TConnectorBoard::KB40D: return kGates[Gate].RegD;
    // A missing gate comes back as the value 0, not as nullopt, so callers must test for both.
    case TConnectorBoard::KB40C2: return kGates[Gate].RegC2;
    default: return std::nullopt;
    }
}

QString GateName(uint8_t Gate)
{
    return Gate < kGates.size() ? QString::fromLatin1(kGates[Gate].Name) : QString::number(Gate);
}

TPortWrites BusWrites(TConnectorBoard Board, int Register, int Value)
{
    // The value is on port 1 before bit 0x10 joins the address, and port 0 then returns to 0.
    // Registers 1 to 9 leave that bit free.
    if (Board == TConnectorBoard::KB40D)
        return {{0, 0, false}, {1, Value, false}, {0, Register | 0x10, false}, {0, 0, false}};
    if (Board != TConnectorBoard::KB40C2) return {};
    // Serially on port 0: the value bits with their clock 2, then the register with its latch.
    TPortWrites writes;
    // Highest bit first. Each bit is written with the clock low and again with it high, so the
    // data stands before the clock rises: a 1 goes out as 1, then 3. Bits of Value above the
    // lowest eight are ignored.
    for (int bit = 7; bit >= 0; --bit) {
        const int d = (Value >> bit) & 1;
        writes.push_back({0, d, true});
        writes.push_back({0, d | 2, true});
    }
    // The table's registers end at 0x50, which leaves bit 0x80 free for the latch: TRG goes out as
    // 0x10, 0x90, 0x10. With the value bits that makes 19 writes.
    for (int v : {Register, Register | 0x80, Register})
        writes.push_back({0, v, true});
    return writes;
}

QString BusWriteLogLine(TConnectorBoard Board, const TPortWrite &Write, bool Failed)
{
    // The port is not looked at, since BusWrites uses only port 0 for this board.
    if (Board == TConnectorBoard::KB40C2)
        return Format(QStringLiteral("  Write D0, D=%2xH (=%2d)"), {Write.Value, Write.Value}) +
               (Failed ? QStringLiteral(" Error") : QStringLiteral(" OK."));
    return Format(Write.Port == 0 ? QStringLiteral("  Write ADDR: %2xH (=%2d)")
                                  : QStringLiteral("  Write DATA: %2xH (=%2d)"),
                  {Write.Value, Write.Value}) +
           (Failed ? QStringLiteral(" Error") : QStringLiteral(" ok."));
}

TPortWrites AepWrites(TConnectorBoard Board, uint32_t Word)
{
    int port, clock, data;
    if (Board == TConnectorBoard::KB40C3) {
        port = 0; // the address port
        clock = 4;
        data = 16;
    } else if (Board == TConnectorBoard::KB40C2) {
        port = 1; // the data port
        clock = 2;
        data = 4;
    } else {
        return {};
    }
    // This bit stays set during the whole word, under both data and clock.
    constexpr int base = 1;
    TPortWrites writes{{port, base, true}};
    // Highest bit first, with the data held steady around each clock pulse. On the KB40C2 a 1 goes
    // out as 5, 7, 5 and a 0 as 1, 3, 1.
    for (int bit = 31; bit >= 0; --bit) {
        const int v = (Word >> bit) & 1 ? base + data : base;
        for (int w : {v, v + clock, v})
            writes.push_back({port, w, true});
    }
    // The base bit drops and rises once, only after all 32 bits are out. The sequence has 99
    // writes: 1 + 32 * 3 + 2.
    writes.push_back({port, 0, true});
    writes.push_back({port, base, true});
    return writes;
}
