/*
 * Loads the camera slots from an ini file into the table and stores them back, matching each saved
 * position against the current device list. A slot's device is kept by position and by name, and
 * the name decides when the two disagree, so a slot follows its camera when the list order
 * changes. Both directions expect a list whose entry 0 stands for "Off". Slot names come from the
 * system configuration instead, and the writer consults them too.
 */
#include "imaging/camera/camera_table.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"

namespace {
const QString kIndex = QStringLiteral("Index");
const QString kDevice = QStringLiteral("Device");
const QString kMType = QStringLiteral("MType");
const QString kControls = QStringLiteral("Controls");

QString DefaultCameraName(int n)
{
    switch (n) {
    case 1: return TranslateText(QStringLiteral("Monitor"));
    case 2: return TranslateText(QStringLiteral("Ganzfeld"));
    case 3: return TranslateText(QStringLiteral("Crosstable"));
    case 4: return TranslateText(QStringLiteral("Darkadaptom."));
    default: return TranslateText(QStringLiteral("Off"));
    }
}
} // namespace

int FindDevice(const TDeviceList &Devices, const QString &Name)
{
    for (qsizetype i = 1; i < Devices.size(); ++i)
        if (Devices.at(i).Name == Name) return int(i);
    return 0;
}

void ReadCameraTable(const TCustomIniFile &CameraIni, TCameraTable &Table, const TDeviceList &Devices)
{
    for (int n = 1; n <= kCameraSlots; ++n) {
        const QString key = QString::number(n);
        TCameraSlot &slot = Table.Slot(n);
        slot.Index = CameraIni.ReadInteger(kIndex, key, 0);
        slot.Device = CameraIni.ReadString(kDevice, key, QStringLiteral("_"));
        slot.MType = CameraIni.ReadInteger(kMType, key, 0);
        // Only the index is normalised here, so -1 becomes 0; the device text and format just read
        // stay in the slot.
        if (slot.Index < 1) {
            slot.Index = 0;
            continue;
        }
        // With index 2 and name "B" saved and a list of Off, B, A, entry 2 is A, so the search by
        // name gives 1. A name no longer listed gives 0.
        if (slot.Index >= Devices.size() || Devices.at(slot.Index).Name != slot.Device)
            slot.Index = FindDevice(Devices, slot.Device);
        if (slot.Index > 0) {
            const auto &formats = Devices.at(slot.Index).Formats;
            // A device without a format list counts as having one format, so any other MType falls
            // back to 0. With three formats 0 to 2 are kept and 3 becomes 0.
            const int count = formats ? int(formats->size()) : 1;
            if (slot.MType < 0 || slot.MType > count - 1) slot.MType = 0;
        }
    }
    Table.AllowColored = CameraIni.ReadBool(kControls, QStringLiteral("AllowColored"), false);
    Table.MenuOnly = CameraIni.ReadBool(kControls, QStringLiteral("MenuOnly"), false);
}

void WriteCameraTable(TCustomIniFile &CameraIni, const TCameraTable &Table, const TDeviceList &Devices)
{
    const QString off = TranslateText(QStringLiteral("Off"));
    for (int n = 1; n <= kCameraSlots; ++n) {
        const QString key = QString::number(n);
        const TCameraSlot &slot = Table.Slot(n);
        // Slots 5 to 20 are called "Off" by default, and a slot of that name is stored as
        // unassigned whatever device it holds.
        if (GetCameraName(n) == off) {
            CameraIni.WriteInteger(kIndex, key, 0);
            CameraIni.WriteString(kDevice, key, off);
            CameraIni.WriteInteger(kMType, key, 0);
        } else if (FindDevice(Devices, slot.Device) > 0 && slot.Index > 0 && slot.Index < Devices.size()) {
            // A slot whose device is absent from the list reaches neither branch, so its stored
            // entries stay and can match again once the device is back.
            CameraIni.WriteInteger(kIndex, key, slot.Index);
            CameraIni.WriteString(kDevice, key, Devices.at(slot.Index).Name);
            CameraIni.WriteInteger(kMType, key, slot.MType);
        }
    }
    CameraIni.WriteBool(kControls, QStringLiteral("AllowColored"), Table.AllowColored);
    CameraIni.WriteBool(kControls, QStringLiteral("MenuOnly"), Table.MenuOnly);
}

QString GetCameraName(int n)
{
    const TExtInifile *ini = GeneralData().SysIni;
    if (n < 1 || n > kCameraSlots || !ini) return DefaultCameraName(n);
    return ini->ReadString(QStringLiteral("CamName"), QString::number(n), DefaultCameraName(n));
}
