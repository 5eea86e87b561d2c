#pragma once

#include "common/config/general_data.h"
#include "devices/testkit/sim_usb_logger.h"
#include "devices/usbadu/adu_commands.h"
#include "devices/usbadu/usb_adu.h"
#include "platform/testkit/wait_until.h"
#include "usb_test_support.h"

#include <QStringList>

#include <memory>

// The data logger on the fake port COM5 with the simulated logger behind it, the base folder
// in the test folder (for usbadu.ini) and the default A/D range of 5 V. Device errors, data
// and task-done calls are counted.
class UsbAduFixture : public USBFixture
{
protected:
    void SetUp() override
    {
        USBFixture::SetUp();
        SetLogMask(kLogVirtualCom | 0x400 | 0x1000 | 0x2000 | 0x100000);
        GeneralData().BasePath = Dir();
        GeneralData().AduRange = 5;
        FixPort(QStringLiteral("USB_LX2C"), QStringLiteral("COM5"));
        Sim.Serve(*Com5);
    }
    void TearDown() override
    {
        Adu.reset();
        USBFixture::TearDown();
    }

    // Creates the logger (after the test laid out its configuration) and installs counters.
    void MakeAdu()
    {
        Adu = std::make_unique<TUSBAdu>();
        Adu->SetOnError([this](const QString &text, int) { Errors << text; });
        Adu->SetOnData([this](TUSBAdu *) { ++DataCalls; });
        Adu->SetOnTaskDone([this](TUSBAdu *) { ++TaskDoneCalls; });
    }
    void OpenAdu()
    {
        if (!Adu) MakeAdu();
        Adu->Open();
        ASSERT_TRUE(Adu->IsConnected()) << Adu->StatusText().toStdString();
        ASSERT_TRUE(Adu->ConfigValid());
        Sim.Frames.clear();
        TaskDoneCalls = 0;
    }
    QString AduIni(const QString &Section, const QString &Key) const
    {
        return Adu->DataFile()->ReadString(Section, Key, QStringLiteral("<none>"));
    }
    // Delivers a data block from the logger and waits until the driver took it.
    bool SendBlock(const QByteArray &Frame)
    {
        Com5->Send(Frame);
        return WaitUntil([&] { return Com5->Pending() == 0; });
    }

    TSimUSBLogger Sim;
    std::unique_ptr<TUSBAdu> Adu;
    QStringList Errors;
    int DataCalls = 0;
    int TaskDoneCalls = 0;
};
