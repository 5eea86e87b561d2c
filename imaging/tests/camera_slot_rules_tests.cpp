/*
 * Checks the rules that turn a camera slot and the device list into grid cells, box selections and
 * new assignments, without a window or a device. The cases are tables run in loops, with the case
 * printed on failure. Position 0 of the list stands for "Off" and is never a device, and a slot's
 * Index counts positions in this list.
 */
#include "imaging/camera/camera_slot_rules.h"

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

namespace {
// "Off", two devices with formats and one that could not be opened.
TDeviceList Devices()
{
    // Empty Cam has a list of formats with nothing in it, whereas Broken Cam has no list at all.
    // The first can be assigned, the second cannot.
    return {{QStringLiteral("Off"), std::nullopt},
            {QStringLiteral("Eye Cam"), QStringList{QStringLiteral("YUYV 640x480"), QStringLiteral("MJPG 1280x720")}},
            {QStringLiteral("n/a: Broken Cam"), std::nullopt},
            {QStringLiteral("Room Cam"), QStringList{QStringLiteral("YUYV 320x240")}},
            {QStringLiteral("Empty Cam"), QStringList{}}};
}
} // namespace

TEST(CameraSlotRules, GridCellsOfASlot)
{
    const TDeviceList devices = Devices();
    // The first item is the text passed in and not the name of entry 0, which allows a translated
    // "Off".
    EXPECT_EQ(CameraDeviceItems(devices, QStringLiteral("Aus")),
              (QStringList{"Aus", "1: Eye Cam", "2: n/a: Broken Cam", "3: Room Cam", "4: Empty Cam"}));
    EXPECT_EQ(CameraDeviceItems({}, QStringLiteral("Off")), QStringList{"Off"});
    const struct
    {
        TCameraSlot Slot;
        const char *Device, *Format;
    } cases[] = {
        {{1, "Eye Cam", 0}, "Eye Cam", "YUYV 640x480"},
        {{1, "Eye Cam", 1}, "Eye Cam", "MJPG 1280x720"},
        {{1, "Eye Cam", 2}, "Eye Cam", ""}, // beyond the formats
        {{1, "Eye Cam", -1}, "Eye Cam", ""},
        {{0, "Gone Cam", 0}, "n/a: Gone Cam", ""},
        {{0, "Off", 0}, "n/a: Off", ""}, // entry 0 never matches
        {{2, "n/a: Broken Cam", 0}, "n/a: Broken Cam", ""},
        {{4, "Empty Cam", 0}, "Empty Cam", ""},
        {{5, "Eye Cam", 0}, "Eye Cam", ""}, // an index beyond the list
    };
    // The device cell goes by name and the format cell by index: {5, "Eye Cam", 0} still shows its
    // name but no format. A name already marked "n/a: " is in the list and gets no second mark.
    for (const auto &c : cases) {
        EXPECT_EQ(CameraDeviceCell(devices, c.Slot), QLatin1String(c.Device)) << c.Device;
        EXPECT_EQ(CameraFormatCell(devices, c.Slot), QLatin1String(c.Format)) << c.Device << " " << c.Slot.MType;
    }
    // Device 4 counts as having formats although its list is empty; positions outside the list
    // give null.
    const std::pair<int, bool> formats[] = {{-1, false}, {0, false}, {1, true}, {2, false}, {4, true}, {5, false}};
    for (const auto &[device, any] : formats)
        EXPECT_EQ(DeviceFormats(devices, device) != nullptr, any) << device;
}

// A row is selected only if its cell equals the slot's device name and the index is above 0. "n/a:
// Gone Cam" fails on the name despite index 3, "Room Cam" on index -1.
TEST(CameraSlotRules, SelectionOfARow)
{
    const struct
    {
        const char *Cell;
        TCameraSlot Slot;
        TSlotSelection Selection;
    } cases[] = {
        {"Eye Cam", {1, "Eye Cam", 1}, {1, 1}},
        {"n/a: Gone Cam", {3, "Gone Cam", 0}, {-1, -1}},
        {"Off", {0, "Off", 0}, {-1, -1}},
        {"Room Cam", {-1, "Room Cam", 0}, {-1, -1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SlotSelection(QLatin1String(c.Cell), c.Slot), c.Selection) << c.Cell;
}

TEST(CameraSlotRules, ChoosingADeviceOrAFormat)
{
    const TDeviceList devices = Devices();
    const struct
    {
        int Item;
        int Taken;
        TCameraSlot Slot;
    } devicesChosen[] = {
        {1, 1, {1, "Eye Cam", 0}}, {3, 3, {3, "Room Cam", 0}}, {4, 4, {4, "Empty Cam", 0}},
        {0, 0, {0, "Off", 2}},     {2, 0, {0, "Off", 2}}, // could not be opened: Off, the format stays
        {5, 0, {0, "Off", 2}},     {-1, 0, {0, "Off", 2}},
    };
    for (const auto &c : devicesChosen) {
        // Starts with format 2, so that a format set back to 0 can be told from one left alone. A
        // usable device resets it; a refused item keeps it and returns 0.
        TCameraSlot slot{1, QStringLiteral("Eye Cam"), 2};
        EXPECT_EQ(AssignCameraDevice(slot, devices, c.Item), c.Taken) << c.Item;
        EXPECT_EQ(slot.Index, c.Slot.Index) << c.Item;
        EXPECT_EQ(slot.Device, c.Slot.Device) << c.Item;
        EXPECT_EQ(slot.MType, c.Slot.MType) << c.Item;
    }

    const struct
    {
        int Index, Item;
        bool Taken;
        int MType;
    } formatsChosen[] = {{1, 1, true, 1}, {1, 0, true, 0}, {1, -1, false, 3}, {0, 1, false, 3}, {-1, 1, false, 3}};
    // Format 3 is the starting value and must survive a refusal, which comes from item -1 or from
    // a slot whose index is not above 0.
    for (const auto &c : formatsChosen) {
        TCameraSlot slot{c.Index, QStringLiteral("Eye Cam"), 3};
        EXPECT_EQ(AssignCameraFormat(slot, c.Item), c.Taken) << c.Index << " " << c.Item;
        EXPECT_EQ(slot.MType, c.MType) << c.Index << " " << c.Item;
    }
}
