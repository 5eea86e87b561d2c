#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class TCustomIniFile;

// One entry of the frame's device list: entry 0 is "Off"; a device that could not be opened
// has no format list and its name carries "n/a: ".
struct TDeviceEntry
{
    QString Name;
    std::optional<QStringList> Formats;
};
using TDeviceList = QList<TDeviceEntry>;

constexpr int kCameraSlots = 20;

struct TCameraSlot
{
    int Index = 0; // position in the device list, 0 = unassigned
    QString Device;
    int MType = 0; // format index in the device's list
};

// The 20 camera slots of cameras.ini and its two switches.
struct TCameraTable
{
    std::array<TCameraSlot, kCameraSlots> Slots; // slot n at n - 1
    bool AllowColored = false;
    bool MenuOnly = false;

    TCameraSlot &Slot(int n) { return Slots[size_t(n - 1)]; }
    const TCameraSlot &Slot(int n) const { return Slots[size_t(n - 1)]; }
};

// Position of Name in the device list, 0 when absent (entry 0, "Off", never matches).
int FindDevice(const TDeviceList &Devices, const QString &Name);

void ReadCameraTable(const TCustomIniFile &CameraIni, TCameraTable &Table, const TDeviceList &Devices);
void WriteCameraTable(TCustomIniFile &CameraIni, const TCameraTable &Table, const TDeviceList &Devices);

// The slot's name from the system configuration's CamName, else the translated default.
QString GetCameraName(int n);
