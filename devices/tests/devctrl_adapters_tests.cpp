/*
 * Runs the controller with its default PCI adapters against a driver double in a shared library.
 * The fixture loads that library itself to reset and read its request counter, then gives the same
 * path to the adapters, so test and controller look at one driver. The registry is redirected into
 * the test directory, and its content decides whether a board is found. The library path, A/D kind
 * and factories have to be set before InitHardware.
 */
#include "devices/adc/ctrl/adc_adapters.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/pci/driver_linx.h"
#include "devices/adc/pci/pci_board.h"
#include "devices/testkit/devices_fixture.h"

#include "common/config/general_data.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_dialogs.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

// The controller on its default PCI factory, over the driver double of the board tests.
class DevCtrlAdapters : public DevicesFixture
{
protected:
    // A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        DevicesFixture::SetUp();
        m_oldRegistry = qgetenv("OSTREL_REGISTRY_DIR");
        qputenv("OSTREL_REGISTRY_DIR", Dir().toLocal8Bit());
        m_lib = dlopen(PCI_DRIVER_DOUBLE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_lib, nullptr) << dlerror();
        m_reset = reinterpret_cast<void (*)()>(dlsym(m_lib, "DrvLnxTest_Reset"));
        m_count = reinterpret_cast<int (*)()>(dlsym(m_lib, "DrvLnxTest_RequestCount"));
        ASSERT_TRUE(m_reset && m_count);
        // The counter lives in the library, so it is cleared before each test; the first one
        // expects exactly 0 requests.
        m_reset();
        SetDriverLinxLibraryPath(QStringLiteral(PCI_DRIVER_DOUBLE));
        GeneralData().AduKind = TAduKind::PciBoard;
        InstallDefaultAdcFactories();
    }

    void TearDown() override
    {
        SetDriverLinxLibraryPath(QString());
        qputenv("OSTREL_REGISTRY_DIR", m_oldRegistry);
        // The handle is null if loading failed in SetUp, and dlclose must not get a null handle.
        if (m_lib) dlclose(m_lib);
        DevicesFixture::TearDown();
    }

    void *m_lib = nullptr;
    void (*m_reset)() = nullptr;
    int (*m_count)() = nullptr;

private:
    QByteArray m_oldRegistry;
};

TEST_F(DevCtrlAdapters, WithoutTheBoardKindOneIsForcedIntoSimulation)
{
    // Created before InitHardware, so that it is there to record the error dialog.
    TRecordingResponder responder;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    ASSERT_NE(dynamic_cast<TKpciBoardDriver *>(ctrl.PciBoard()), nullptr);
    EXPECT_TRUE(ctrl.HardwareMissing());
    EXPECT_TRUE(ctrl.Simulate());
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("ADU Hardware Initialisation Error\r\rCheck recording "
                                                            "system!\rH/W simulation mode forced...")});
    // The adapter exists, yet the driver got no request: the board was already found missing
    // before one was sent.
    EXPECT_EQ(m_count(), 0);
}

TEST_F(DevCtrlAdapters, TheControllerReachesTheBoard)
{
    TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
    // The Model entry is what this test adds to the set-up of the one above, and it is enough for
    // the board to be found.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Hardware\\devicemap\\driverlinx\\kpci3100\\device0\\parameters"), true));
    ASSERT_TRUE(reg.WriteString(QStringLiteral("Model"), QStringLiteral("KPCI-3100")));

    TRecordingResponder responder;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    EXPECT_FALSE(ctrl.HardwareMissing());
    EXPECT_FALSE(ctrl.Simulate());
    EXPECT_TRUE(responder.Texts().isEmpty());
    auto *driver = dynamic_cast<TKpciBoardDriver *>(ctrl.PciBoard());
    ASSERT_NE(driver, nullptr);

    // 0x41: bit 6 is not a channel, so the board takes channel 1 alone.
    EXPECT_TRUE(ctrl.SetADParameters(0x41, 100, 0.001, 0, 0, omExtern, 1, 1, 0));
    EXPECT_EQ(driver->Board().ChannelMask(), 1);
    EXPECT_EQ(driver->Board().SampleCount(), 100);
    // Setting the parameters may have sent requests already, so the start is measured against the
    // count at this point.
    const int before = m_count();
    EXPECT_TRUE(ctrl.StartADU());
    EXPECT_GT(m_count(), before); // the start went to the driver
    EXPECT_EQ(driver->Board().AIState(), TKPCI::stRunning);
    // While the board records, its set-up stays, in the controller as on the board.
    QStringList errors;
    ctrl.SetOnError([&](const QString &Msg, int) { errors << Msg; });
    EXPECT_FALSE(ctrl.SetADParameters(0x3, 10, 0.001, 0, 0, omExtern, 1, 1, 0));
    EXPECT_EQ(errors, QStringList{QStringLiteral("task is running, cannot setup")});
    // The refused call asked for 10 samples and mask 0x3, and neither was taken. The controller
    // keeps the requested mask 0x41, while the board holds the reduced mask 1.
    EXPECT_EQ(ctrl.SampleCount(), 100u);
    EXPECT_EQ(ctrl.ChannelMask(), 0x41u);
    ctrl.StopADU();
    EXPECT_NE(driver->Board().AIState(), TKPCI::stRunning);
}

} // namespace
