#pragma once

#include <QList>
#include <QString>
#include <functional>

// Serial ports by their Windows names ("COM3"), as the configuration files keep them, and the
// detection of the maker's FTDI USB serial devices.

// One serial port of the system as the port enumeration reports it.
struct TSerialPortEntry
{
    QString SystemLocation; // "/dev/ttyUSB0"
    quint16 VendorId = 0;   // 0 when unknown
    quint16 ProductId = 0;
    QString SerialNumber;
};

using TSerialPortLister = std::function<QList<TSerialPortEntry>()>;
// Replaces the enumeration (tests supply a fixed list); an empty function restores it.
void SetSerialPortLister(TSerialPortLister lister);
QList<TSerialPortEntry> ListSerialPorts();

// The device of a port name: a name starting with "/" as it stands, else the entry of
// section SerialPorts of the system configuration ("COM3=/dev/ttyUSB0"), else /dev/ttyS<n-1>
// for COMn; empty for any other name.
QString ComPortDevicePath(const QString &Ruri);
// The COM name under which section SerialPorts lists the device, else the device path.
QString ComPortNameOf(const QString &devicePath);

// True when the port's device exists and is a character device. The device is not opened,
// so probing toggles no modem lines.
bool ProbeComPort(const QString &Ruri);

// Looks for a present FTDI device (vendor 0403) whose product id begins with ProductId;
// Ruri is its port, "?" when none was found.
void FindFtdiComPort(const QString &ProductId, bool &Found, QString &Ruri);
