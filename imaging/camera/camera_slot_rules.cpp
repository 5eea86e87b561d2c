/*
 * Converts between the device list, a camera slot and the texts and item numbers of an editor,
 * working only on its arguments. Device numbers index the list directly, with 0 for "Off".
 */
#include "imaging/camera/camera_slot_rules.h"

QStringList CameraDeviceItems(const TDeviceList &Devices, const QString &Off)
{
    QStringList items{Off};
    // Starts at 1 so that item k stands for device k; entry 0 is replaced by the caller's "Off".
    for (qsizetype k = 1; k < Devices.size(); ++k)
        items << QString::number(k) + QStringLiteral(": ") + Devices.at(k).Name;
    return items;
}

const QStringList *DeviceFormats(const TDeviceList &Devices, int Device)
{
    if (Device <= 0 || Device >= Devices.size() || !Devices.at(Device).Formats) return nullptr;
    return &*Devices.at(Device).Formats;
}

QString CameraDeviceCell(const TDeviceList &Devices, const TCameraSlot &Slot)
{
    return FindDevice(Devices, Slot.Device) > 0 ? Slot.Device : kDeviceNotAvailable + Slot.Device;
}

QString CameraFormatCell(const TDeviceList &Devices, const TCameraSlot &Slot)
{
    const QStringList *formats = DeviceFormats(Devices, Slot.Index);
    // A format number outside the list gives an empty text.
    return formats && Slot.MType >= 0 && Slot.MType < formats->size() ? formats->at(Slot.MType) : QString();
}

TSlotSelection SlotSelection(const QString &DeviceCell, const TCameraSlot &Slot)
{
    if (DeviceCell.startsWith(kDeviceNotAvailable) || Slot.Index <= 0) return {};
    return {Slot.Index, Slot.MType};
}

int AssignCameraDevice(TCameraSlot &Slot, const TDeviceList &Devices, int Item)
{
    // A device that could not be opened counts as "Off".
    const int k = Item > 0 && DeviceFormats(Devices, Item) ? Item : 0;
    Slot.Index = k;
    Slot.Device = k > 0 ? Devices.at(k).Name : QStringLiteral("Off");
    // A new device starts with its first format; "Off" leaves the old number, which SlotSelection
    // then ignores.
    if (k > 0) Slot.MType = 0;
    return k;
}

bool AssignCameraFormat(TCameraSlot &Slot, int Item)
{
    if (Item < 0 || Slot.Index <= 0) return false;
    Slot.MType = Item;
    return true;
}
