/*
 * Drives the camera assignment dialog against the camera table and device list of a real frame,
 * with the fixture's fake capture devices behind it. The configuration is written before
 * MakeFrame, because the frame takes up its table while it is built, and the dialog then edits
 * that same table. A test selects a grid row, calls the box handlers directly as a user's choice
 * would, and compares grid, table and configuration. Slots count from 1 and grid rows from 0, so
 * row 6 is slot 7.
 */
#include "camera_fixture.h"

#include "imaging/camera/ds_ctrls_form.h"

#include "common/dialogs/modal_runner.h"
#include "platform/testkit/qstring_printer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

using CameraDialog = CameraFixture;

// Row is the slot number and Column counts from 0, so Cell(d, 4, 2) reads item (3, 2). A cell
// without an item gives a null string, which compares equal to "".
QString Cell(const TfmDSCtrls &d, int Row, int Column)
{
    const QTableWidgetItem *item = d.StrGridCameras->item(Row - 1, Column);
    return item ? item->text() : QString();
}

TEST_F(CameraDialog, ShowsTheSlotsWithUntranslatedHeaders)
{
    // Slot 4 is saved with index 2, where Broken Cam stands, but under a name no device has. The
    // cell must show the saved name marked "n/a: " and not the device at that index.
    WriteCamerasIni("[Index]\n1=1\n4=2\n[Device]\n1=Eye Cam\n4=Gone Cam\n[MType]\n1=1\n");
    MakeFrame();
    TfmDSCtrls d(Frame->CameraTable, Frame->DeviceList);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << d.StrGridCameras->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Cam", "Name", "Device", "Format"}));
    EXPECT_EQ(d.StrGridCameras->rowCount(), 20);
    EXPECT_EQ((QStringList{Cell(d, 1, 0), Cell(d, 1, 1), Cell(d, 1, 2), Cell(d, 1, 3)}),
              (QStringList{"1", "Monitor", "Eye Cam", "MJPG 1280x720 30 fps"}));
    EXPECT_EQ(Cell(d, 4, 2), "n/a: Gone Cam");
    EXPECT_EQ(Cell(d, 4, 3), "");
    EXPECT_EQ(d.cbCamLst1->itemText(2), "2: n/a: Broken Cam");
}

// Selecting a row moves the combo boxes by code. Were that taken for a user's choice, the format
// of one slot would be written into the other; formats 1 and 0 differ so that this shows.
TEST_F(CameraDialog, SelectingRowsNeverChangesTheFormats)
{
    AssignTwoSlots();
    MakeFrame();
    TfmDSCtrls d(Frame->CameraTable, Frame->DeviceList);
    d.StrGridCameras->setCurrentCell(0, 1);
    EXPECT_EQ(d.Label2->text(), "1");
    EXPECT_EQ(d.cbCamLst1->currentIndex(), 1);
    EXPECT_EQ(d.cbCamFmt1->currentIndex(), 1);
    d.StrGridCameras->setCurrentCell(1, 1);
    d.StrGridCameras->setCurrentCell(0, 2);
    EXPECT_EQ(Frame->CameraTable.Slot(1).MType, 1);
    EXPECT_EQ(Frame->CameraTable.Slot(2).MType, 0);
}

TEST_F(CameraDialog, AnUnusableDeviceLeavesTheSlotUnassigned)
{
    AssignTwoSlots();
    MakeFrame();
    TfmDSCtrls d(Frame->CameraTable, Frame->DeviceList);
    d.StrGridCameras->setCurrentCell(0, 0);
    // Item 2 is Broken Cam, which has no formats, so the slot falls back to index 0 and "Off".
    d.cbCamLst1Change(2);
    EXPECT_EQ(Frame->CameraTable.Slot(1).Index, 0);
    EXPECT_EQ(Frame->CameraTable.Slot(1).Device, "Off");
    EXPECT_FALSE(d.cbCamFmt1->isEnabled());
    EXPECT_EQ(Cell(d, 1, 3), "");

    d.cbCamLst1Change(3);
    EXPECT_EQ(Frame->CameraTable.Slot(1).Index, 3);
    EXPECT_EQ(Frame->CameraTable.Slot(1).Device, "Room Cam");
    EXPECT_EQ(Cell(d, 1, 2), "Room Cam");
    EXPECT_EQ(Cell(d, 1, 3), "YUYV 320x240 15 fps");
    d.StrGridCameras->setCurrentCell(1, 0);
    // The device is chosen before the format, since taking a device sets the format back to 0.
    d.cbCamLst1Change(1);
    d.cbCamFmt1Change(1);
    EXPECT_EQ(Frame->CameraTable.Slot(2).MType, 1);
    EXPECT_EQ(Cell(d, 2, 3), "MJPG 1280x720 30 fps");
}

TEST_F(CameraDialog, ChoosingOffShowsOffInTheGrid)
{
    struct TCase
    {
        const char *Name;
        int Item; // 0 "Off", 2 the device that could not be opened
    };
    // Each pass builds its own frame, as the choice changes the table. The dialog goes out of
    // scope at the end of the pass, before MakeFrame replaces the frame it works on.
    for (const TCase c : {TCase{"Off", 0}, TCase{"n/a device", 2}}) {
        SCOPED_TRACE(c.Name);
        AssignTwoSlots();
        MakeFrame();
        TfmDSCtrls d(Frame->CameraTable, Frame->DeviceList);
        d.StrGridCameras->setCurrentCell(0, 0);
        d.cbCamLst1Change(c.Item);
        EXPECT_EQ(Frame->CameraTable.Slot(1).Device, "Off");
        EXPECT_EQ((QStringList{Cell(d, 1, 2), Cell(d, 1, 3)}), (QStringList{"Off", ""}));
        EXPECT_EQ(Cell(d, 2, 2), "Room Cam") << "other rows stay";
    }
}

TEST_F(CameraDialog, TheNameIsWrittenOnLeavingItsBox)
{
    MakeFrame();
    TfmDSCtrls d(Frame->CameraTable, Frame->DeviceList);
    d.StrGridCameras->setCurrentCell(6, 0);
    d.edCamNm1->setText("Fundus");
    d.edCamNm1Change("Fundus");
    EXPECT_EQ(Cell(d, 7, 1), "Fundus");
    // The default "-" comes back only while the key does not exist, which tells "not written" from
    // "written empty".
    EXPECT_EQ(SysIni().ReadString("CamName", "7", "-"), "-") << "not before the box is left";
    d.edCamNm1Exit();
    EXPECT_EQ(SysIni().ReadString("CamName", "7", "-"), "Fundus");
    d.edCamNm1->clear();
    d.edCamNm1Exit();
    EXPECT_EQ(SysIni().ReadString("CamName", "7", "-"), "Fundus") << "an empty name is not written";
}

TEST_F(CameraDialog, ConfigurationStoresOnlyAfterOkAndNamedSlots)
{
    AssignTwoSlots();
    MakeFrame();
    // Slot 7 assigned while it is still named "Off", slot 1 moved to Room Cam.
    TScopedModalRunner runner([](QDialog &dialog) {
        auto &d = static_cast<TfmDSCtrls &>(dialog);
        d.StrGridCameras->setCurrentCell(6, 0);
        d.cbCamLst1Change(1);
        d.StrGridCameras->setCurrentCell(0, 0);
        d.cbCamLst1Change(3);
        d.btnCloseCtrlsClick();
        return int(QDialog::Accepted);
    });
    // The dialog is modal, so the runner has to be in place before the click; it plays the user
    // and supplies the result.
    Frame->miControlsClick();
    EXPECT_EQ(Frame->CameraIni->ReadString("Device", "1", ""), "Room Cam");
    EXPECT_EQ(Frame->CameraIni->ReadString("Index", "7", ""), "0");
    EXPECT_EQ(Frame->CameraIni->ReadString("Device", "7", ""), "Off");
    EXPECT_TRUE(Frame->HasCameraSlot(7)) << "the menu follows the table in memory";

    TScopedModalRunner cancel([](QDialog &dialog) {
        auto &d = static_cast<TfmDSCtrls &>(dialog);
        d.StrGridCameras->setCurrentCell(0, 0);
        d.cbCamLst1Change(1);
        return int(QDialog::Rejected);
    });
    Frame->miControlsClick();
    // Slot 1 was moved to Eye Cam before the cancel, so "Room Cam" here proves that the file was
    // left alone.
    EXPECT_EQ(Frame->CameraIni->ReadString("Device", "1", ""), "Room Cam") << "nothing stored without OK";
}

} // namespace
