/*
 * Compares the port writes and program texts of THwCtrl with sequences written out by hand. A
 * choice of trigger source or stimulus device goes through RouteTriggers or Apply to SetGate,
 * which turns one gate value into port writes: four on one board, nineteen on the other.
 * TFakePciBoard records the writes, a callback the texts. The settings come from GeneralData and
 * the system ini, and the board kind and ini words have to be in place before Setup, which reads
 * them and writes all gates itself.
 */
#include "mfcommon/core/hardware/hw_ctrl.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_adc_drivers.h"

#include <gtest/gtest.h>

#include <QList>
#include <ostream>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it stands beside the type's namespace
// and not in the unnamed one below. The stream is set back to decimal after the value, or later
// numbers would print in hex.
static void PrintTo(const TPortWrite &Write, std::ostream *Out)
{
    *Out << "{" << Write.Port << ", 0x" << std::hex << Write.Value << std::dec << ", " << Write.Settle << "}";
}

namespace {

using B = TConnectorBoard;
using T = TTriggerNames;

// The four writes of a gate register on the "KB40-D" board.
QList<TPortWrite> DGate(int Register, int Value)
{
    // Port 0 takes the address and port 1 the data. The value is put out while the address is 0,
    // then the register follows with bit 0x10 added, then 0 again: register 6 is written as 0x16.
    return {{0, 0, false}, {1, Value, false}, {0, Register | 0x10, false}, {0, 0, false}};
}

// The nineteen writes of a gate register on the "KB40-C2" board, written out bit by bit.
QList<TPortWrite> C2Gate(int Register, const std::vector<int> &Bits)
{
    QList<TPortWrite> writes;
    // All writes go to port 0. Each bit, highest first, is put out alone and then again with 2
    // added, which makes 16 writes for a byte; the register without, with and without 0x80 makes
    // the other three.
    for (int bit : Bits) {
        writes.append({0, bit, true});
        writes.append({0, bit | 2, true});
    }
    writes.append({0, Register, true});
    writes.append({0, Register | 0x80, true});
    writes.append({0, Register, true});
    return writes;
}

// A control on a fake board of the given kind, its texts kept.
class HwCtrl : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        // Texts arrive in the order of the calls, so the tests can compare whole lists.
        Ctrl.SetOnProgram([this](const QString &text) { Texts << text; });
    }

    void SetBoard(B Board) { GeneralData().ConnectorBoard = Board; }

    // Setup writes every device and the routing, so its writes and texts are dropped here and a
    // test sees only what it causes itself.
    void SetUpOn(B Board)
    {
        SetBoard(Board);
        Ctrl.Setup(&GeneralData(), &Fake);
        Fake.Writes.clear();
        Texts.clear();
    }

    // The gate texts only, without the verbose lines.
    QStringList GateTexts() const { return Texts.filter(QStringLiteral("Gate ")); }

    // Ctrl goes on writing to Fake after Setup. Members are destroyed in reverse order, so Fake,
    // declared first, outlives it.
    TFakePciBoard Fake;
    THwCtrl Ctrl;
    QStringList Texts;
};

TEST_F(HwCtrl, GateWritesOnBothBoards)
{
    SetUpOn(B::KB40D);
    Ctrl.SetGate(T::gtTRG, 0x72);
    EXPECT_EQ(Fake.Writes, DGate(0x01, 0x72));
    EXPECT_EQ(Texts, QStringList{QStringLiteral("Gate TRG  ( 1H): 72H (=114)")});

    SetUpOn(B::KB40C2);
    Ctrl.SetGate(T::gtLED7, 0xA5);
    // A5H is 1010 0101, sent from the highest bit down.
    EXPECT_EQ(Fake.Writes, C2Gate(0x50, {1, 0, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(Texts, QStringList{QStringLiteral("Gate LED7 (50H): A5H (=165)")});

    // A gate the "KB40-C2" lacks goes to register 0.
    Fake.Writes.clear();
    Ctrl.SetGate(T::gtTOUT, 3);
    EXPECT_EQ(Fake.Writes, C2Gate(0x00, {0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(HwCtrl, VerboseTextsPerRegisterWrite)
{
    SetUpOn(B::KB40D);
    Ctrl.Verbose = true;
    // One line for the gate, then one for each of its four port writes with the outcome.
    Ctrl.SetGate(T::gtMGF, 0xFC);
    EXPECT_EQ(Texts, (QStringList{
                         QStringLiteral("Gate MGF  ( 6H): FCH (=252)"), QStringLiteral("  Write ADDR:  0H (= 0) ok."),
                         QStringLiteral("  Write DATA: FCH (=252) ok."), QStringLiteral("  Write ADDR: 16H (=22) ok."),
                         QStringLiteral("  Write ADDR:  0H (= 0) ok.")}));
}

TEST_F(HwCtrl, FailedWriteEndsTheGate)
{
    struct TCase
    {
        B board;
        // Index of the failing write, counted from 0. The failing write is recorded too, so 1
        // leaves two entries and no further write follows.
        int failAt;
        QList<TPortWrite> written;
        QString lastText;
    };
    const TCase cases[] = {
        {B::KB40D, 1, {{0, 0, false}, {1, 0x33, false}}, QStringLiteral("  Write DATA: 33H (=51) Error")},
        {B::KB40D, 0, {{0, 0, false}}, QStringLiteral("  Write ADDR:  0H (= 0) Error")},
        {B::KB40C2, 2, {{0, 0, true}, {0, 2, true}, {0, 0, true}}, QStringLiteral("  Write D0, D= 0H (= 0) Error")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.board));
        SetUpOn(c.board);
        Ctrl.Verbose = true;
        Fake.FailAtWrite = c.failAt;
        Ctrl.SetGate(T::gtTRG, 0x33);
        EXPECT_EQ(Fake.Writes, c.written);
        // The gate line plus one line per attempted write, the failed one included.
        EXPECT_EQ(Texts.size(), c.written.size() + 1);
        EXPECT_EQ(Texts.last(), c.lastText);
        // The next gate is written whole again.
        Fake.FailAtWrite = -1;
        Fake.Writes.clear();
        Ctrl.SetGate(T::gtTRG, 0x33);
        EXPECT_EQ(Fake.Writes.size(), c.board == B::KB40D ? 4 : 19);
    }
}

TEST_F(HwCtrl, RoutingOfEverySource)
{
    struct TCase
    {
        B board;
        uint8_t source;
        QStringList texts;
    };
    // On the KB40-C2 bits 3 to 5 are set in every value and the low three bits hold 7, 1, 0, 2, 3,
    // 4 for sources 0 to 5. The KB40-D sets three gates instead: C8In and TOUT take the source
    // number itself, and TRG takes it in both hex digits, except for source 2, which is 72H and
    // not 22H.
    const TCase cases[] = {
        {B::KB40C2, 0, {"Gate TRG  (10H): 3FH (= 63)"}},
        {B::KB40C2, 1, {"Gate TRG  (10H): 39H (= 57)"}},
        {B::KB40C2, 2, {"Gate TRG  (10H): 38H (= 56)"}},
        {B::KB40C2, 3, {"Gate TRG  (10H): 3AH (= 58)"}},
        {B::KB40C2, 4, {"Gate TRG  (10H): 3BH (= 59)"}},
        {B::KB40C2, 5, {"Gate TRG  (10H): 3CH (= 60)"}},
        {B::KB40D, 0, {"Gate TRG  ( 1H):  0H (=  0)", "Gate C8In ( 3H):  0H (=  0)", "Gate TOUT ( 2H):  0H (=  0)"}},
        {B::KB40D, 1, {"Gate TRG  ( 1H): 11H (= 17)", "Gate C8In ( 3H):  1H (=  1)", "Gate TOUT ( 2H):  1H (=  1)"}},
        {B::KB40D, 2, {"Gate TRG  ( 1H): 72H (=114)", "Gate C8In ( 3H):  2H (=  2)", "Gate TOUT ( 2H):  2H (=  2)"}},
        {B::KB40D, 3, {"Gate TRG  ( 1H): 33H (= 51)", "Gate C8In ( 3H):  3H (=  3)", "Gate TOUT ( 2H):  3H (=  3)"}},
        {B::KB40D, 4, {"Gate TRG  ( 1H): 44H (= 68)", "Gate C8In ( 3H):  4H (=  4)", "Gate TOUT ( 2H):  4H (=  4)"}},
        {B::KB40D, 5, {"Gate TRG  ( 1H): 55H (= 85)", "Gate C8In ( 3H):  5H (=  5)", "Gate TOUT ( 2H):  5H (=  5)"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("board %1 source %2").arg(int(c.board)).arg(c.source).toStdString());
        SetUpOn(c.board);
        Ctrl.TriggerSource = c.source;
        Ctrl.RouteTriggers();
        EXPECT_EQ(Texts, c.texts);
        // Three gates of four writes make 12 on the KB40-D, a single gate 19 on the KB40-C2.
        EXPECT_EQ(Fake.Writes.size(), c.texts.size() * (c.board == B::KB40D ? 4 : 19));
    }

    // The writes themselves, for source 3 on the "KB40-D" and source 4 on the "KB40-C2".
    SetUpOn(B::KB40D);
    Ctrl.TriggerSource = 3;
    Ctrl.RouteTriggers();
    // The order counts as well: TRG, then C8In, then TOUT, though their registers are 1, 3 and 2.
    EXPECT_EQ(Fake.Writes, DGate(0x01, 0x33) + DGate(0x03, 0x03) + DGate(0x02, 0x03));
    SetUpOn(B::KB40C2);
    Ctrl.TriggerSource = 4;
    Ctrl.RouteTriggers();
    EXPECT_EQ(Fake.Writes, C2Gate(0x10, {0, 0, 1, 1, 1, 0, 1, 1}));
}

TEST_F(HwCtrl, NothingOnOtherBoardsOrWithoutOne)
{
    // A word other than 0 gives Setup something to write, so the silence below comes from the
    // board kind and not from an empty configuration.
    SysIni().WriteInteger(QStringLiteral("HWInit"), QStringLiteral("Ganzfeld"), 0x3001F);
    for (B board : {B::KB40C3, B::None}) {
        SCOPED_TRACE(int(board));
        SetBoard(board);
        Ctrl.Setup(&GeneralData(), &Fake);
        Ctrl.SetInternalTrigger();
        Ctrl.SetGate(T::gtTRG, 1);
        Ctrl.StimDevice = THwCtrl::skGanzfeld;
        Ctrl.Apply();
        EXPECT_TRUE(Fake.Writes.isEmpty());
        EXPECT_TRUE(Texts.isEmpty());
    }
    // A board kind with gates but no A/D board: nothing either.
    SetBoard(B::KB40D);
    Ctrl.Setup(&GeneralData(), nullptr);
    Ctrl.SetInternalTrigger();
    EXPECT_TRUE(Texts.isEmpty());
    // Without the configuration the routing is not written.
    Ctrl.Setup(nullptr, &Fake);
    // Board kind and A/D board are both there, so only the missing configuration can hold the
    // routing back.
    Ctrl.RouteTriggers();
    EXPECT_TRUE(Fake.Writes.isEmpty());
}

TEST_F(HwCtrl, ResetWritesEveryDeviceThenTheRouting)
{
    SysIni().WriteInteger(QStringLiteral("HWInit"), QStringLiteral("Ganzfeld"), 0x3001F);
    SysIni().WriteInteger(QStringLiteral("HWInit"), QStringLiteral("MiniGanzfeld"), 3);
    // More than a byte on purpose: only the low byte, A7H, reaches the gate.
    SysIni().WriteInteger(QStringLiteral("HWInit"), QStringLiteral("LEDBar"), 0x1A7);
    SetBoard(B::KB40D);
    Ctrl.Setup(&GeneralData(), &Fake);
    // Bit 2 of the Ganzfeld word is dropped, bits 16 and 17 move to bits 5 and 6; the
    // mini-Ganzfeld gate ends at 0, written by the third device after it.
    EXPECT_EQ(Texts,
              (QStringList{"Gate GFLo ( 4H): 1BH (= 27)", "Gate GFHi ( 5H): 60H (= 96)", "Gate MGF  ( 6H): FCH (=252)",
                           "Gate MGF  ( 6H):  0H (=  0)", "Gate LED7 ( 7H): A7H (=167)", "Gate TRG  ( 1H):  0H (=  0)",
                           "Gate C8In ( 3H):  0H (=  0)", "Gate TOUT ( 2H):  0H (=  0)"}));
    // The devices come first and the routing last; MGF appears twice because its second value
    // overwrites the first.
    EXPECT_EQ(Fake.Writes, DGate(4, 0x1B) + DGate(5, 0x60) + DGate(6, 0xFC) + DGate(6, 0) + DGate(7, 0xA7) +
                               DGate(1, 0) + DGate(3, 0) + DGate(2, 0));
    // Setup leaves no source and no device selected, which is why the three routing gates above
    // are 0.
    EXPECT_EQ(Ctrl.TriggerSource, THwCtrl::tsNone);
    EXPECT_EQ(Ctrl.StimDevice, THwCtrl::skNone);
    EXPECT_EQ(Ctrl.AppliedDevice(), THwCtrl::skNone);
}

TEST_F(HwCtrl, SelectionsRouteAndReapplyTheDeviceLeft)
{
    SysIni().WriteInteger(QStringLiteral("HWInit"), QStringLiteral("MiniGanzfeld"), 3);
    // The place in BncInputs decides the source: the input of kind 1 at index 2 becomes tsBnc3,
    // the one of kind 2 at index 1 becomes tsBnc2.
    GeneralData().BncInputs[0].Kind = 0; // FOOT
    GeneralData().BncInputs[1].Kind = 2; // LED
    GeneralData().BncInputs[2].Kind = 1; // HRA
    SetUpOn(B::KB40C2);

    Ctrl.SetInternalTrigger();
    EXPECT_EQ(GateTexts(), QStringList{"Gate TRG  (10H): 38H (= 56)"});
    Texts.clear();
    Ctrl.SetHraTrigger();
    EXPECT_EQ(Ctrl.TriggerSource, THwCtrl::tsBnc3);
    // 3CH, 3BH and 38H are the values of sources 5, 4 and 2 in the routing test.
    EXPECT_EQ(GateTexts(), QStringList{"Gate TRG  (10H): 3CH (= 60)"});
    Texts.clear();
    Ctrl.SetStimDevice();
    EXPECT_EQ(Ctrl.TriggerSource, THwCtrl::tsBnc2);
    EXPECT_EQ(GateTexts(), QStringList{"Gate TRG  (10H): 3BH (= 59)"});

    // A device chosen and then left is written back with its configured word.
    Texts.clear();
    // Setting the field alone writes nothing; Apply writes the device gate and then the routing,
    // with the source still at tsBnc2.
    Ctrl.StimDevice = THwCtrl::skMiniGanzfeld;
    Ctrl.Apply();
    EXPECT_EQ(GateTexts(), (QStringList{"Gate MGF  (40H): FCH (=252)", "Gate TRG  (10H): 3BH (= 59)"}));
    EXPECT_EQ(Ctrl.AppliedDevice(), THwCtrl::skMiniGanzfeld);
    Texts.clear();
    Ctrl.SetInternalTrigger();
    // Leaving the device writes its configured word once more before the new routing, and after
    // that no device counts as applied.
    EXPECT_EQ(GateTexts(), (QStringList{"Gate MGF  (40H): FCH (=252)", "Gate TRG  (10H): 38H (= 56)"}));
    EXPECT_EQ(Ctrl.AppliedDevice(), THwCtrl::skNone);

    // Without an input of that connector the source stays.
    GeneralData().BncInputs[2].Kind = 3;
    Ctrl.SetHraTrigger();
    EXPECT_EQ(Ctrl.TriggerSource, THwCtrl::tsInternal);
}

TEST_F(HwCtrl, KeysAreReadOrAdded)
{
    // Only these two keys exist before Setup. They must be read as they stand, while the absent
    // ones take their defaults, such as 7 for AEP, and are added to the ini.
    SysIni().WriteInteger(QStringLiteral("HWInit"), QStringLiteral("LEDBar"), 12);
    SysIni().WriteBool(QStringLiteral("Basics"), QStringLiteral("AllTriggersFromSBC"), false);
    SetUpOn(B::KB40D);
    EXPECT_EQ(Ctrl.LEDBarWord(), 12);
    EXPECT_EQ(Ctrl.AEPWord(), 7);
    EXPECT_TRUE(Ctrl.StimulatorPC());
    EXPECT_FALSE(Ctrl.AllTriggers());

    // A second reader on the same path shows that the values reached the file. The default "-"
    // would give away a key that was not written.
    TExtInifile reread(SysIniPath());
    EXPECT_EQ(reread.ReadString(QStringLiteral("HWInit"), QStringLiteral("Ganzfeld"), QStringLiteral("-")), "0");
    EXPECT_EQ(reread.ReadString(QStringLiteral("HWInit"), QStringLiteral("MiniGanzfeld"), QStringLiteral("-")), "0");
    EXPECT_EQ(reread.ReadString(QStringLiteral("HWInit"), QStringLiteral("LEDBar"), QStringLiteral("-")), "12");
    EXPECT_EQ(reread.ReadString(QStringLiteral("HWInit"), QStringLiteral("AEP"), QStringLiteral("-")), "7");
    EXPECT_EQ(reread.ReadString(QStringLiteral("Basics"), QStringLiteral("StimulatorPC"), QStringLiteral("-")), "1");
    EXPECT_EQ(reread.ReadString(QStringLiteral("Basics"), QStringLiteral("AllTriggersFromSBC"), QStringLiteral("-")),
              "0");

    // Without a configuration ini every word is 0 and all triggers come from the stimulator.
    TGeneralData bare = GeneralData();
    bare.SysIni = nullptr;
    Ctrl.Setup(&bare, &Fake);
    EXPECT_EQ(Ctrl.LEDBarWord(), 0);
    EXPECT_EQ(Ctrl.AEPWord(), 0);
    EXPECT_TRUE(Ctrl.AllTriggers());
}

} // namespace
