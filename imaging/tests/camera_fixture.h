#pragma once

#include "fake_capture_backend.h"

#include "imaging/camera/camera_form.h"
#include "imaging/ids/ueye_h.h"

#include "common/config/com_ports.h"
#include "common/log/log_levels.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_serial_transport.h"

#include <QFile>

#include <memory>

// A base folder with cameras.ini and the system configuration, capture devices of a fake
// backend, the infrared switch on a fake serial port (when plugged) and no IDS library unless
// a test configures the double.
class CameraFixture : public DevicesFixture
{
protected:
    const QString kIRSwitch = QStringLiteral("/dev/null"); // a character device, as a port is

    void SetUp() override
    {
        DevicesFixture::SetUp();
        GeneralData().BasePath = Dir();
        SetLogMask(kLogVideo);
        SysIni().WriteString(QStringLiteral("Libraries"), QStringLiteral("uEye_api.dll"),
                             Dir() + QStringLiteral("/missing/libueye_api.so"));
        SysIni().WriteString(QStringLiteral("Libraries"), QStringLiteral("pupil.dll"),
                             Dir() + QStringLiteral("/missing/libpupil.so"));
        Devices.Devices = {{QStringLiteral("Eye Cam"),
                            true,
                            {QStringLiteral("YUYV 640x480 30 fps"), QStringLiteral("MJPG 1280x720 30 fps")}},
                           {QStringLiteral("Broken Cam"), false, {}},
                           {QStringLiteral("Room Cam"), true, {QStringLiteral("YUYV 320x240 15 fps")}}};
        SetSerialPortLister([this] {
            QList<TSerialPortEntry> ports;
            if (IRSwitchPlugged) ports << TSerialPortEntry{kIRSwitch, 0x0403, 0x9C7E, QStringLiteral("IR1")};
            return ports;
        });
        Switch = &Ports.Add(kIRSwitch);
    }

    void TearDown() override
    {
        Frame.reset();
        ProgramUEye().reset();
        SetSerialPortLister({});
        DevicesFixture::TearDown();
    }

    QString CamerasIni() const { return Dir() + QStringLiteral("/cameras.ini"); }
    void WriteCamerasIni(const QByteArray &Text)
    {
        QFile file(CamerasIni());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
    }
    void NameSlot(int n, const QString &Name)
    {
        SysIni().WriteString(QStringLiteral("CamName"), QString::number(n), Name);
    }

    // Slot 1 "Monitor" on Eye Cam format 1, slot 2 "Ganzfeld" on Room Cam.
    void AssignTwoSlots(const QByteArray &Extra = {})
    {
        WriteCamerasIni("[Index]\n1=1\n2=3\n[Device]\n1=Eye Cam\n2=Room Cam\n[MType]\n1=1\n2=0\n" + Extra);
    }

    void MakeFrame()
    {
        Frame = std::make_unique<TfrmCamera>(nullptr);
        Frame->OnCameraChange = [this](TfrmCamera *, int State) { Changes << State; };
    }

    TFakeCaptureWorld Devices;
    TFakeSerialPorts Ports;
    TFakeSerialDevice *Switch = nullptr;
    bool IRSwitchPlugged = true;
    std::unique_ptr<TfrmCamera> Frame;
    QList<int> Changes;
};
