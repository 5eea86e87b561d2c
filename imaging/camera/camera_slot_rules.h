#pragma once

#include "imaging/camera/camera_table.h"

#include <QString>
#include <QStringList>

// Rules of the dialog "Camera Controls" that do not depend on controls: what the grid shows of
// a slot and what choosing a device or a format does to it.

// The mark of a slot's device that is not in the device list.
inline const QString kDeviceNotAvailable = QStringLiteral("n/a: ");

// The device selector's entries: Off (translated by the caller), then "k: name" for each device.
[[nodiscard]] QStringList CameraDeviceItems(const TDeviceList &Devices, const QString &Off);
// The formats of list entry Device, none for "Off", an entry the list lacks or a device that
// could not be opened.
[[nodiscard]] const QStringList *DeviceFormats(const TDeviceList &Devices, int Device);

// The grid's device and format cells of a slot.
[[nodiscard]] QString CameraDeviceCell(const TDeviceList &Devices, const TCameraSlot &Slot);
[[nodiscard]] QString CameraFormatCell(const TDeviceList &Devices, const TCameraSlot &Slot);

// What the edit row selects for a slot whose device cell reads DeviceCell: the list entry and
// the format, -1 each for none.
struct TSlotSelection
{
    int Device = -1;
    int Format = -1;
    bool operator==(const TSlotSelection &) const = default;
};
[[nodiscard]] TSlotSelection SlotSelection(const QString &DeviceCell, const TCameraSlot &Slot);

// Gives the slot list entry Item with its first format, or "Off" for entry 0 and for a device
// without formats; the entry taken.
[[nodiscard]] int AssignCameraDevice(TCameraSlot &Slot, const TDeviceList &Devices, int Item);
// Gives an assigned slot format Item; false when the slot has no device or no format is chosen.
[[nodiscard]] bool AssignCameraFormat(TCameraSlot &Slot, int Item);
