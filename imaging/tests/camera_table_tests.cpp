/*
 * Checks how a camera table is read from and written to an ini file, and how camera names are
 * looked up. Two ini files in a temporary folder play the parts: one holds the table's Index,
 * Device, MType and Controls sections, the other stands in for the global SysIni and supplies
 * CamName. Reading fits stored values to a fixed device list, writing consults both the names and
 * that list, so the tests fill the ini files before they call the functions. The global pointer is
 * swapped for each test and put back afterwards.
 */
#include "imaging/camera/camera_table.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "platform/testkit/qstring_printer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets new ini files. SysIni is a raw global pointer, so it has to point at m_sys before
// a name is looked up, and has to be put back before m_sys is destroyed.
class CameraTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = GeneralData().SysIni;
        m_sys = std::make_unique<TExtInifile>(m_dir.filePath("diroduro.ini"));
        GeneralData().SysIni = m_sys.get();
        m_cameras = std::make_unique<TExtInifile>(m_dir.filePath("cameras.ini"));
    }
    // Runs before the members are destroyed, so the global never points at a dead m_sys. It also
    // undoes the null pointer that the names test leaves behind.
    void TearDown() override { GeneralData().SysIni = m_saved; }

    // Declared first and therefore destroyed last: both ini objects are gone before their folder
    // is removed.
    QTemporaryDir m_dir;
    TExtInifile *m_saved = nullptr;
    std::unique_ptr<TExtInifile> m_sys;
    std::unique_ptr<TExtInifile> m_cameras;
    // Two usable devices and one that could not be opened.
    const TDeviceList m_devices{{QStringLiteral("Off"), std::nullopt},
                                {QStringLiteral("Eye Cam"), QStringList{"A", "B", "C"}},
                                {QStringLiteral("n/a: Broken"), std::nullopt},
                                {QStringLiteral("Room Cam"), QStringList{"A"}}};
};

// One row of stored strings and the slot expected from them. The members with a trailing
// underscore are the expected values.
struct TReadCase
{
    const char *What;
    const char *Index;  // stored value, nullptr: missing
    const char *Device; // stored value, nullptr: missing
    const char *MType;
    int Index_;
    const char *Device_;
    int MType_;
};

TEST_F(CameraTable, ReadingCorrectsIndexAndFormatAgainstTheDevices)
{
    // The device name decides over a differing index: "1" with "Room Cam" gives 3, where that name
    // stands in the list. A negative index becomes 0 even though "Eye Cam" is present, and the
    // stored name is kept in both fallbacks to 0. The format must lie below the number of formats:
    // "Eye Cam" has three, so 2 stays and 3 becomes 0.
    const TReadCase cases[] = {
        {"index and device agree", "1", "Eye Cam", "2", 1, "Eye Cam", 2},
        {"index points at another device", "1", "Room Cam", "0", 3, "Room Cam", 0},
        {"index beyond the list, device present", "9", "Eye Cam", "1", 1, "Eye Cam", 1},
        {"device gone", "3", "Gone Cam", "0", 0, "Gone Cam", 0},
        {"negative index", "-4", "Eye Cam", "2", 0, "Eye Cam", 2},
        {"format beyond the list", "1", "Eye Cam", "3", 1, "Eye Cam", 0},
        {"negative format", "1", "Eye Cam", "-1", 1, "Eye Cam", 0},
        {"device without formats allows 0 only", "2", "n/a: Broken", "1", 2, "n/a: Broken", 0},
        {"nothing stored", nullptr, nullptr, nullptr, 0, "_", 0},
    };
    for (const TReadCase &c : cases) {
        SCOPED_TRACE(c.What);
        // All cases share one ini file. Without the erasing, a nullptr column would find the value
        // of the case before it.
        m_cameras->EraseSection("Index");
        m_cameras->EraseSection("Device");
        m_cameras->EraseSection("MType");
        if (c.Index) m_cameras->WriteString("Index", "5", c.Index);
        if (c.Device) m_cameras->WriteString("Device", "5", c.Device);
        if (c.MType) m_cameras->WriteString("MType", "5", c.MType);
        TCameraTable table;
        ReadCameraTable(*m_cameras, table, m_devices);
        EXPECT_EQ(table.Slot(5).Index, c.Index_);
        EXPECT_EQ(table.Slot(5).Device, QString::fromUtf8(c.Device_));
        EXPECT_EQ(table.Slot(5).MType, c.MType_);
    }
}

TEST_F(CameraTable, ReadingTakesTheSwitches)
{
    TCameraTable table;
    // With no Controls section both switches read as false. The second read uses the same table
    // object, so it must set the switches anew.
    ReadCameraTable(*m_cameras, table, m_devices);
    EXPECT_FALSE(table.AllowColored);
    EXPECT_FALSE(table.MenuOnly);
    m_cameras->WriteString("Controls", "AllowColored", "1");
    m_cameras->WriteString("Controls", "MenuOnly", "1");
    ReadCameraTable(*m_cameras, table, m_devices);
    EXPECT_TRUE(table.AllowColored);
    EXPECT_TRUE(table.MenuOnly);
}

TEST_F(CameraTable, WritingNeedsANamedSlotAndAPresentDevice)
{
    m_sys->WriteString("CamName", "5", "Eye");
    m_sys->WriteString("CamName", "6", "Lost");
    TCameraTable table;
    // Slot 1 has no CamName key; its default name is enough for it to count as named.
    table.Slot(1) = {1, "Eye Cam", 2}; // default name "Monitor"
    table.Slot(5) = {3, "Room Cam", 0};
    table.Slot(6) = {1, "Gone Cam", 1};
    table.Slot(7) = {1, "Eye Cam", 1}; // still named "Off"
    table.AllowColored = true;
    // An older index is stored for slot 6, whose device is gone. Reading "2" back, with Device and
    // MType still missing, proves that the slot was not touched at all rather than reset.
    m_cameras->WriteString("Index", "6", "2");
    WriteCameraTable(*m_cameras, table, m_devices);

    // The fallback "-" tells a missing key from a written one. Slot 7 needs this: it must be
    // written as 0, "Off", 0 and not left out.
    auto row = [&](const char *n) {
        return QStringList{m_cameras->ReadString("Index", n, "-"), m_cameras->ReadString("Device", n, "-"),
                           m_cameras->ReadString("MType", n, "-")};
    };
    EXPECT_EQ(row("1"), (QStringList{"1", "Eye Cam", "2"}));
    EXPECT_EQ(row("5"), (QStringList{"3", "Room Cam", "0"}));
    EXPECT_EQ(row("6"), (QStringList{"2", "-", "-"})) << "a device that is gone leaves the slot as stored";
    EXPECT_EQ(row("7"), (QStringList{"0", "Off", "0"}));
    EXPECT_EQ(m_cameras->ReadString("Controls", "AllowColored", ""), "1");
    EXPECT_EQ(m_cameras->ReadString("Controls", "MenuOnly", ""), "0");
}

TEST_F(CameraTable, NamesComeFromTheConfigurationElseTheDefaults)
{
    m_sys->WriteString("CamName", "3", "Cross");
    m_sys->WriteString("CamName", "9", "Fundus");
    // Positions 3 and 9 come from the CamName keys above. Position 4 shows a default still in
    // force beside them, and numbers without key or default are "Off".
    const QStringList expected{"Off", "Monitor", "Ganzfeld", "Cross", "Darkadaptom.",
                               "Off", "Off",     "Off",      "Off",   "Fundus"};
    for (int n = 0; n <= 9; ++n)
        EXPECT_EQ(GetCameraName(n), expected.at(n)) << n;
    EXPECT_EQ(GetCameraName(21), "Off");
    GeneralData().SysIni = nullptr;
    EXPECT_EQ(GetCameraName(3), "Crosstable") << "without configuration the default";
}

} // namespace
