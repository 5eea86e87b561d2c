/*
 * Runs the amplifier form's Set button end to end, against a recording double of the PCI driver
 * library and against a simulated USB logger. The fixtures fill the global configuration, then
 * each test initialises a device controller, binds the form to it and programs the same two
 * channels, so both hardware paths must send kModel1Word. The controller's simulation state
 * decides the outcome: with hardware found the word goes out, in simulation the double or the
 * logger must record nothing.
 */
#include "devices/adc/ctrl/adc_adapters.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/pci/driver_linx.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/pci_driver_double_lib.h"
#include "devices/tests/amplifier_words.h"
#include "devices/tests/usbadu_test_support.h"

#include "common/config/general_data.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_dialogs.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The channels of AmplTestTable() set in the form's rows 1 and 2 and programmed from there.
void ProgramTestTable(TfmAmplGui &Form)
{
    const TAmplChannels table = AmplTestTable();
    // The table counts from 0 and the form's rows from 1, so table[0] belongs to row 1.
    Form.SetChannelSettings(1, table[0]);
    Form.SetChannelSettings(2, table[1]);
    Form.btnAmplSet->click();
}

// The port values of one amplifier word on the PCI board, by its wire rule: none selected (15),
// then each bit from bit 0 of byte 0 on with the clock high (+32) and low, data on +16, then the
// amplifier's select code and none again.
std::vector<int> PortValues(const TAmplBytes &Word, int SelectCode)
{
    // The result has 131 values: the leading 15, two for each of the 64 bits, the select code and
    // the closing 15. The byte 0x80, for example, gives seven pairs 47, 15 for its zero bits and
    // then 63, 31 for bit 7.
    std::vector<int> values = {15};
    for (uint8_t byte : Word)
        for (int b = 0; b < 8; ++b) {
            const int data = (byte >> b) & 1 ? 16 : 0;
            values.push_back(15 + data + 32);
            values.push_back(15 + data);
        }
    values.push_back(SelectCode);
    values.push_back(15);
    return values;
}

class AmplGuiPci : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        // Saved ahead of the fatal assertion below: TearDown runs even when SetUp stops there, and
        // it writes this value back.
        m_oldRegistry = qgetenv("OSTREL_REGISTRY_DIR");
        qputenv("OSTREL_REGISTRY_DIR", Dir().toLocal8Bit());
        ASSERT_NE(Lib().Handle, nullptr) << dlerror();
        Lib().Reset();
        SetDriverLinxLibraryPath(QStringLiteral(PCI_DRIVER_DOUBLE));
        TGeneralData &g = GeneralData();
        g.AduKind = TAduKind::PciBoard;
        g.BasePath = Dir();
        // kModel1Word holds for this range alone: 5 V over 1 mV is a gain of 5000 and gives
        // divider 818, 5 V over 20 uV is 250000 and gives 164. Another range needs another
        // expected word.
        g.AduRange = 5;
        g.ChannelCount = 2;
        g.AmplType = 0;
        InstallDefaultAdcFactories();
    }

    void TearDown() override
    {
        SetDriverLinxLibraryPath(QString());
        qputenv("OSTREL_REGISTRY_DIR", m_oldRegistry);
        DevicesFixture::TearDown();
    }

    static TPciDriverDoubleLib &Lib() { return TPciDriverDoubleLib::Get(PCI_DRIVER_DOUBLE); }

    // The values written to digital port 2 from request From on.
    static std::vector<int> Port2Writes(int From)
    {
        std::vector<int> values;
        // Starting at From leaves out the requests made earlier, and the filter drops those for
        // other operations or channels, so the result can be compared with PortValues() in order.
        for (int i = From; i < Lib().RequestCount(); ++i) {
            const TPciDriverDoubleLib::TRecord r = Lib().Req(i);
            if (r.value(QStringLiteral("Req_op")) == QLatin1String("0") &&
                r.value(QStringLiteral("Sel_chan_start")) == QLatin1String("2"))
                values.push_back(r.value(QStringLiteral("Res_Sta_ioValue")).toInt());
        }
        return values;
    }

private:
    QByteArray m_oldRegistry;
};

TEST_F(AmplGuiPci, TheProgrammedTableReachesTheAmplifierPort)
{
    TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
    // The model entry has to be in place before InitHardware(): with it the controller stays out
    // of simulation, while the next test, which leaves it out, ends up in simulation.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Hardware\\devicemap\\driverlinx\\kpci3100\\device0\\parameters"), true));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("Model"), QStringLiteral("KPCI-3100")));
    TDevCtrl ctrl;
    ctrl.InitHardware();
    ASSERT_FALSE(ctrl.Simulate());
    TfmAmplGui form;
    form.Setup(QString(), &ctrl, false, 1, 2);

    // Taken after InitHardware() and Setup(), so that whatever these two send is not counted as
    // part of the programmed word.
    const int before = Lib().RequestCount();
    ProgramTestTable(form);
    EXPECT_EQ(Port2Writes(before), PortValues(kModel1Word, 14));

    // The simulation writes nothing to the board.
    ctrl.SetSimulate(true);
    ASSERT_TRUE(ctrl.Simulate());
    const int simulated = Lib().RequestCount();
    ProgramTestTable(form);
    // Compares the count of all requests and not just the port 2 writes, so a request of another
    // kind would fail the test too.
    EXPECT_EQ(Lib().RequestCount(), simulated);
}

TEST_F(AmplGuiPci, WithoutTheBoardNothingIsWritten)
{
    TRecordingResponder responder; // the simulation is forced with a message
    TDevCtrl ctrl;
    ctrl.InitHardware();
    ASSERT_TRUE(ctrl.Simulate());
    TfmAmplGui form;
    form.Setup(QString(), &ctrl, false, 1, 2);
    ProgramTestTable(form);
    // The count runs from the Reset() in SetUp, so it also covers InitHardware() and Setup().
    EXPECT_EQ(Lib().RequestCount(), 0);
}

class AmplGuiLogger : public UsbAduFixture
{
protected:
    void SetUp() override
    {
        UsbAduFixture::SetUp();
        TGeneralData &g = GeneralData();
        g.AduKind = TAduKind::UsbLogger;
        g.ChannelCount = 2;
        g.AmplType = 0;
        InstallDefaultAdcFactories();
    }
};

TEST_F(AmplGuiLogger, TheProgrammedTableGoesOutAsTheLoggersAmplifierWord)
{
    TRecordingResponder responder;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    ASSERT_FALSE(ctrl.Simulate());
    TfmAmplGui form;
    form.Setup(QString(), &ctrl, false, 1, 2);
    // Drops the frames of the initialisation, so that an AMPLD payload found below can come from
    // the Set button alone.
    Sim.Frames.clear();
    ProgramTestTable(form);
    const QByteArray word(reinterpret_cast<const char *>(kModel1Word.data()), 8);
    ASSERT_TRUE(WaitUntil([&] { return !Sim.LastPayload(AduCmd::AMPLD).isEmpty(); }));
    EXPECT_EQ(Sim.LastPayload(AduCmd::AMPLD), word);

    // Forced into simulation the logger hears nothing.
    ctrl.SetSimulate(true);
    Sim.Frames.clear();
    ProgramTestTable(form);
    EXPECT_TRUE(Sim.Frames.isEmpty());
}

} // namespace
