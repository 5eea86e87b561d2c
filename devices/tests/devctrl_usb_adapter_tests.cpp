/*
 * Runs the device controller over a simulated logger on a serial port, from hardware setup through
 * parameters and a stimulator word to one block of voltages. The fixture fills in the
 * configuration before a test builds its controller, because InitHardware works from it. Both
 * tests call InitHardware before SetADParameters, and the data block is sent after StartADU.
 */
#include "devices/adc/ctrl/adc_adapters.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/tests/usbadu_test_support.h"

#include "platform/ui/message_dialogs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The controller on A/D kind 2 with its default driver, over the simulated logger on COM5.
class DevCtrlUsbAdapter : public UsbAduFixture
{
protected:
    void SetUp() override
    {
        UsbAduFixture::SetUp();
        GeneralData().AduKind = TAduKind::UsbLogger;
        GeneralData().ConnectorBoard = TConnectorBoard::KB40C2;
        InstallDefaultAdcFactories();
    }
};

TEST_F(DevCtrlUsbAdapter, RecordsThroughTheLogger)
{
    // 2100 stands for firmware 2.1, enough for the trigger monitoring requested below.
    Sim.Config.SWVersion = 2100;
    TRecordingResponder responder;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    ASSERT_NE(dynamic_cast<TUsbAduDriver *>(ctrl.UsbLogger()), nullptr);
    EXPECT_FALSE(ctrl.Simulate());
    EXPECT_TRUE(responder.Texts().isEmpty());
    // SetUp chose KB40C2; InitHardware clears the board once the logger is in use.
    EXPECT_EQ(GeneralData().ConnectorBoard, TConnectorBoard::None);

    QStringList errors;
    ctrl.SetOnError([&](const QString &Msg, int) { errors << Msg; });
    ASSERT_TRUE(ctrl.SetADParameters(3, 4, 0.001, 0, 5, omAuto, 1, 1, 2));
    auto *driver = static_cast<TUsbAduDriver *>(ctrl.UsbLogger());
    // The last argument above, 2, reaches the driver times 1000.
    EXPECT_EQ(driver->TrigMonitorDistance(), 2000u);

    // The acoustic stimulator's word goes out as the logger's control word.
    Sim.Frames.clear();
    // Of the three words the first is the one expected in the payload.
    const uint32_t words[3] = {0x123, 0, 0};
    ctrl.ProgramAEPA(words);
    EXPECT_EQ(Sim.LastPayload(AduCmd::AEPDT), U32Bytes(0x123));

    int avail = 0;
    ctrl.SetOnDataAvail([&](QObject *Sender) {
        EXPECT_EQ(Sender, &ctrl);
        ++avail;
    });
    ASSERT_TRUE(ctrl.StartADU());
    Sim.Sample = [](uint32_t, int, int Channel) { return uint16_t(Channel == 1 ? 2048 : 0); };
    ASSERT_TRUE(SendBlock(Sim.DataBlock(3, 4)));
    EXPECT_EQ(avail, 1);
    // Prefilled with 9 so that a buffer left unwritten cannot pass for a zero sample.
    std::vector<std::vector<float>> data(2, std::vector<float>(4, 9.0f));
    float *buffers[8] = {data[0].data(), data[1].data()};
    int no = 0, dist = -1;
    ASSERT_TRUE(ctrl.GetVoltageBlock(buffers, no, dist));
    EXPECT_EQ(no, 3);
    EXPECT_EQ(dist, 0);
    EXPECT_FLOAT_EQ(data[0][0], 0.0f); // the zero line of channel 1
    EXPECT_FLOAT_EQ(data[1][0], 5.0f); // full scale of the 5 V range
    ctrl.StopADU();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(DevCtrlUsbAdapter, OldFirmwareCannotMonitorTriggers)
{
    // The simulated firmware version stays at its default here, which is below 2.0.
    TDevCtrl ctrl;
    ctrl.InitHardware();
    // Rules out a fallback to simulation, so the refusal below comes from the version check.
    ASSERT_FALSE(ctrl.Simulate());
    EXPECT_FALSE(ctrl.SetADParameters(3, 4, 0.001, 0, 5, omAuto, 1, 1, 2));
    EXPECT_EQ(ctrl.LastError(), QStringLiteral("Firmware Version >= 2.0 required to monitor triggers"));
}

} // namespace
