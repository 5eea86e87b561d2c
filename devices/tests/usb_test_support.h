#pragma once

#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/usb/zq_usb_dev.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

// A framed device with a small command table of its own: 0x0E without payload, 0x20 with four
// bytes. It keeps every frame it is handed.
class TTestZQDev : public TZQUSBDev
{
public:
    using TZQUSBDev::TZQUSBDev;

    struct THandled
    {
        uint16_t Command;
        QByteArray Payload;
        uint32_t HeaderField;
    };
    QList<THandled> Handled;
    std::function<void(TTestZQDev &)> OnResponse;

    QString GetCmdName(uint16_t Code) const override
    {
        switch (Code) {
        case 1: return QStringLiteral("ACKNL");
        case 0x0E: return QStringLiteral("PING");
        case 0x20: return QStringLiteral("VALUE");
        default: return TZQUSBDev::GetCmdName(Code);
        }
    }
    int GetCmdDataLen(uint16_t Code) const override { return Code == 0x20 ? 4 : 0; }
    QList<uint16_t> HandledCommands() const
    {
        QList<uint16_t> commands;
        for (const THandled &h : Handled)
            commands << h.Command;
        return commands;
    }

protected:
    void HandleResponse() override
    {
        TZQUSBDev::HandleResponse();
        Handled.append(
            {RxCommand(), QByteArray(reinterpret_cast<const char *>(RxPayload()), RxLength()), HeaderField()});
        if (OnResponse) OnResponse(*this);
    }
};

// Fake USB serial ports under COM names whose devices probe as present (character devices
// that exist everywhere): COM5 at /dev/null, COM6 at /dev/zero; the fake stands in for them.
class USBFixture : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SysIni().WriteString(QStringLiteral("SerialPorts"), QStringLiteral("COM5"), QStringLiteral("/dev/null"));
        SysIni().WriteString(QStringLiteral("SerialPorts"), QStringLiteral("COM6"), QStringLiteral("/dev/zero"));
        Ports = std::make_unique<TFakeSerialPorts>();
        Com5 = &Ports->Add(QStringLiteral("COM5"));
        Com6 = &Ports->Add(QStringLiteral("COM6"));
    }
    void TearDown() override
    {
        Ports.reset();
        DevicesFixture::TearDown();
    }

    void FixPort(const QString &Device, const QString &Port)
    {
        SysIni().WriteString(Device, QStringLiteral("FixPort"), Port);
    }
    QString SysValue(const QString &Section, const QString &Key)
    {
        return SysIni().ReadString(Section, Key, QStringLiteral("<none>"));
    }

    std::unique_ptr<TFakeSerialPorts> Ports;
    TFakeSerialDevice *Com5 = nullptr;
    TFakeSerialDevice *Com6 = nullptr;
};

inline QByteArray HexBytes(const char *Hex)
{
    return QByteArray::fromHex(QByteArray(Hex));
}
