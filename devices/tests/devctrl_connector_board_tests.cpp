/*
 * Checks step by step how trigger and module settings become writes to the connector board.
 * TriggerGates and ModuleGates turn settings into gate values, GateRegister gives the register of
 * a gate, and BusWrites turns a register and its value into port writes. Acoustic stimulator words
 * take a path of their own through AepWrites. These steps are tested alone with fixed tables; the
 * last test sends a word through a controller with a fake board, to see what happens when a write
 * fails.
 */
#include "devices/adc/ctrl/connector_board.h"
#include "devices/tests/connector_board_tables.h"
#include "devices/tests/devctrl_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable values in failure messages.
static void PrintTo(const TPortWrite &Write, std::ostream *Out)
{
    *Out << "{" << Write.Port << ", " << Write.Value << ", " << Write.Settle << "}";
}

// GoogleTest picks PrintTo by the argument's type, so it stands outside the unnamed namespace. The
// gate appears by name, the value in decimal.
static void PrintTo(const TGateValue &Gate, std::ostream *Out)
{
    *Out << "{" << GateName(Gate.Gate).toStdString() << ", " << Gate.Value << "}";
}

namespace {

using T = TTriggerNames;
using B = TConnectorBoard;

// Gives each value its own write with the same port and settle flag, in the given order: OnPort(0,
// true, {17, 21}) yields {0, 17, true} and {0, 21, true}.
TPortWrites OnPort(int Port, bool Settle, const std::vector<int> &Values)
{
    TPortWrites writes;
    for (int v : Values)
        writes.push_back({Port, v, Settle});
    return writes;
}

TEST(ConnectorBoard, TriggerGates)
{
    struct TCase
    {
        B Board;
        TTriggerRoute Route;
        TGateValues Gates;
    };
    // In the KB40-C2 rows the low three bits follow the input: 1 for the timer, 7 for off. Bits 3
    // to 5 are all set if input or output is off or in bio mode, so 0x49 becomes 0x79. In the
    // KB40-D rows bio mode clears the high half of TRG, 0x33 to 0x03, and TOUT repeats the input
    // code when the output is off or external.
    const TCase cases[] = {
        // "KB40-C2": the one gate TRG; a trigger monitor makes no difference there.
        {B::KB40C2, {T::tiTimer, T::toGF, false, false}, {{T::gtTRG, 0x49}}},
        {B::KB40C2, {T::tiTimer, T::toGF, false, true}, {{T::gtTRG, 0x49}}},
        {B::KB40C2, {T::tiTimer, T::toOff, false, false}, {{T::gtTRG, 0x39}}},
        {B::KB40C2, {T::tiOff, T::toGF, false, false}, {{T::gtTRG, 0x3F}}},
        {B::KB40C2, {T::tiExt2, T::toSEP, false, false}, {{T::gtTRG, 0x9B}}},
        {B::KB40C2, {T::tiSBC, T::toAEP, false, false}, {{T::gtTRG, 0x40}}},
        {B::KB40C2, {T::tiExt1, T::toExtOut, false, false}, {{T::gtTRG, 0xC2}}},
        {B::KB40C2, {T::tiExt, T::toMGF, false, false}, {{T::gtTRG, 0x04}}},
        {B::KB40C2, {T::tiTimer, T::toGF, true, false}, {{T::gtTRG, 0x79}}},
        // "KB40-D": TRG, then C8In (the input again while triggers are monitored), then TOUT.
        {B::KB40D, {T::tiExt1, T::toOff, false, true}, {{T::gtTRG, 0x33}, {T::gtC8In, 0x03}, {T::gtTOUT, 0x03}}},
        {B::KB40D, {T::tiExt1, T::toOff, true, true}, {{T::gtTRG, 0x03}, {T::gtC8In, 0x03}, {T::gtTOUT, 0x03}}},
        {B::KB40D, {T::tiSBC, T::toGF, false, false}, {{T::gtTRG, 0x72}, {T::gtC8In, 0}, {T::gtTOUT, 2}}},
        {B::KB40D, {T::tiTimer, T::toAEP, false, true}, {{T::gtTRG, 0x11}, {T::gtC8In, 0x01}, {T::gtTOUT, 5}}},
        {B::KB40D, {T::tiExt, T::toSEP, false, true}, {{T::gtTRG, 0x55}, {T::gtC8In, 0x05}, {T::gtTOUT, 6}}},
        {B::KB40D, {T::tiOff, T::toFlash, false, true}, {{T::gtTRG, 0}, {T::gtC8In, 0}, {T::gtTOUT, 4}}},
        {B::KB40D, {T::tiExt2, T::toMGF, false, false}, {{T::gtTRG, 0x44}, {T::gtC8In, 0}, {T::gtTOUT, 3}}},
        {B::KB40D, {T::tiTimer, T::toExtOut, false, true}, {{T::gtTRG, 0x11}, {T::gtC8In, 0x01}, {T::gtTOUT, 0x01}}},
        // No trigger gates.
        {B::KB40C3, {T::tiTimer, T::toGF, false, true}, {}},
        {B::None, {T::tiTimer, T::toGF, false, true}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Board) << " in " << int(c.Route.TrigIn) << " out "
                                        << int(c.Route.TrigOut) << " bio " << c.Route.BioMode);
        EXPECT_EQ(TriggerGates(c.Board, c.Route), c.Gates);
    }
}

TEST(ConnectorBoard, ModuleGates)
{
    // GFLo holds the mode in bits 0 to 2 and the flags in bits 3 to 7: 3 + 0xF8 = 0xFB. GFHi holds
    // GFHiTop from bit 5 up: 3 * 32 = 0x60.
    TBusModules all{};
    all.GFMode = 3;
    all.GFLo3 = all.GFLo4 = all.GFLo5 = all.GFLo6 = all.GFLo7 = true;
    all.GFHiTop = 3;
    // Alternating flags show a swapped bit that the case with all flags set would hide: 5 + 0x10 +
    // 0x40 = 0x55, and 0x01 + 0x04 + 0x10 + 0xE0 = 0xF5.
    TBusModules mixed{};
    mixed.GFMode = 5;
    mixed.GFLo4 = mixed.GFLo6 = true;
    mixed.GFHi0 = mixed.GFHi2 = mixed.GFHi4 = true;
    mixed.GFHiTop = 7;
    // Without FlashG2, modules 2 and 3 both give the two programs combined, 0x05 | 0x30 = 0x35;
    // with it, each gives its own. LEDValue is wider than a byte, and only its low eight bits
    // reach the gate: 0x1A5 gives 0xA5.
    TBusModules flash{};
    flash.MGFProg = 0x05;
    flash.GogglesProg = 0x30;
    flash.LEDValue = 0x1A5;
    TBusModules flashG2 = flash;
    flashG2.FlashG2 = true;
    struct TCase
    {
        uint8_t Module;
        // A reference to one of the locals above, which outlive the table.
        const TBusModules &Modules;
        TGateValues Gates;
    };
    const TCase cases[] = {
        {1, all, {{T::gtGFLo, 0xFB}, {T::gtGFHi, 0x60}}},
        {1, mixed, {{T::gtGFLo, 0x55}, {T::gtGFHi, 0xF5}}},
        {2, flash, {{T::gtMGF, 0x35}}},
        {2, flashG2, {{T::gtMGF, 0x05}}},
        {3, flash, {{T::gtMGF, 0x35}}},
        {3, flashG2, {{T::gtMGF, 0x30}}},
        {4, flash, {{T::gtLED7, 0xA5}}},
        {5, flash, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Module));
        EXPECT_EQ(ModuleGates(c.Module, c.Modules), c.Gates);
    }
}

TEST(ConnectorBoard, GateRegisters)
{
    const int regD[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The zeros are real results: on this board such a gate yields register 0, not an empty
    // optional as on boards without gates.
    const int regC2[] = {0x10, 0, 0, 0x20, 0x30, 0x40, 0x50, 0, 0};
    for (uint8_t gate = 0; gate < 9; ++gate) {
        SCOPED_TRACE(int(gate));
        EXPECT_EQ(GateRegister(B::KB40D, gate), regD[gate]);
        EXPECT_EQ(GateRegister(B::KB40C2, gate), regC2[gate]);
        EXPECT_EQ(GateRegister(B::KB40C3, gate), std::nullopt);
        EXPECT_EQ(GateRegister(B::None, gate), std::nullopt);
    }
    // Nine is the first number past the last gate and must give no register.
    EXPECT_EQ(GateRegister(B::KB40D, 9), std::nullopt);
    EXPECT_EQ(GateName(T::gtC8In), QStringLiteral("C8In"));
    EXPECT_EQ(GateName(T::gtLED7), QStringLiteral("LED7"));
}

TEST(ConnectorBoard, BusWritesOfARegister)
{
    // The register goes out with 0x10 added, here 4 | 0x10 = 0x14, after its data is on port 1.
    // Address 0 stands before and after it.
    EXPECT_EQ(BusWrites(B::KB40D, 4, 0xAB),
              (TPortWrites{{0, 0, false}, {1, 0xAB, false}, {0, 0x14, false}, {0, 0, false}}));
    EXPECT_EQ(BusWrites(B::KB40D, 9, 0), (TPortWrites{{0, 0, false}, {1, 0, false}, {0, 0x19, false}, {0, 0, false}}));
    // This board takes the same information as a longer series of writes, all on port 0 and with
    // the settle flag set.
    EXPECT_EQ(BusWrites(B::KB40C2, 0x10, 0x49), OnPort(0, true, golden::kC2Trg49));
    EXPECT_EQ(BusWrites(B::KB40C2, 0x10, 0x9B), OnPort(0, true, golden::kC2Trg9B));
    EXPECT_EQ(BusWrites(B::KB40C2, 0x50, 0xA5), OnPort(0, true, golden::kC2Led7A5));
    EXPECT_TRUE(BusWrites(B::KB40C3, 0x10, 0x49).empty());
    EXPECT_TRUE(BusWrites(B::None, 0x10, 0x49).empty());
}

TEST(ConnectorBoard, BusWriteLogLines)
{
    // Numbers are padded to two places, so 0 reads " 0H (= 0)", while 0xAB needs three decimal
    // digits and widens the line. The KB40-D lines name the port ADDR or DATA and end in "ok.",
    // the KB40-C2 lines show D0 and end in "OK.".
    struct TCase
    {
        B Board;
        TPortWrite Write;
        bool Failed;
        const char *Line;
    };
    const TCase cases[] = {
        {B::KB40D, {0, 0x14, false}, false, "  Write ADDR: 14H (=20) ok."},
        {B::KB40D, {0, 0, false}, false, "  Write ADDR:  0H (= 0) ok."},
        {B::KB40D, {1, 0xAB, false}, true, "  Write DATA: ABH (=171) Error"},
        {B::KB40C2, {0, 3, true}, false, "  Write D0, D= 3H (= 3) OK."},
        {B::KB40C2, {0, 0x90, true}, true, "  Write D0, D=90H (=144) Error"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(BusWriteLogLine(c.Board, c.Write, c.Failed), QString::fromLatin1(c.Line));
}

TEST(ConnectorBoard, AcousticStimulatorWords)
{
    // The same word goes to port 0 on the KB40-C3 but to port 1 on the KB40-C2.
    EXPECT_EQ(AepWrites(B::KB40C3, 0x80000005), OnPort(0, true, golden::kAepC3Word80000005));
    EXPECT_EQ(AepWrites(B::KB40C3, 0x02000000), OnPort(0, true, golden::kAepC3Word02000000));
    EXPECT_EQ(AepWrites(B::KB40C2, 0x80000005), OnPort(1, true, golden::kAepC2Word80000005));
    EXPECT_TRUE(AepWrites(B::KB40D, 0x80000005).empty());
    EXPECT_TRUE(AepWrites(B::None, 0x80000005).empty());
}

TEST_F(DevCtrlTest, AcousticStimulatorReportsAFailedWrite)
{
    const uint32_t words[3] = {0x80000005, 0, 0};
    // m_board points to a fake that the factory handed over, so it is used only while the
    // controller lives.
    auto ctrl = WithBoard(TConnectorBoard::KB40C3);
    // The same word first passes without a fault, which ties the later false to the failing write.
    EXPECT_TRUE(ctrl->ProgramAEPA(words));
    // Cleared so that the positions checked below count from the second call.
    m_board->Writes.clear();
    // Positions start at 0. The word begins with a 1 bit, sent as 17, 21, 17, and a 0 bit follows
    // as 1, 5, so position 5 holds the value 5. The failed write is recorded too, which makes six
    // entries.
    m_board->FailAtWrite = 5; // the clock of the second bit: base, 17, 21, 17, 1, 5
    EXPECT_FALSE(ctrl->ProgramAEPA(words));
    // The word stops at the failed write; the board has no trigger gates to write after it.
    EXPECT_EQ(m_board->Writes.size(), 6);
    EXPECT_EQ(m_board->Writes.at(5).Value, 5);
}

} // namespace
