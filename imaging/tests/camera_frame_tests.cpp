/*
 * Runs the camera frame on fake capture devices and a fake serial port and checks what it does to
 * both. A test writes cameras.ini and sets up the devices first, because building the frame lists
 * the devices, reads the slots and looks for the switch module. ActivateCamera then goes from slot
 * to device: it closes what runs, asks the owner, switches the light and opens the stream. The
 * results are read from the fake devices, the log and the states collected in Changes.
 */
#include "camera_fixture.h"

#include "imaging/camera/controls/video_window.h"

#include "common/dialogs/modal_runner.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

namespace {

using CameraFrame = CameraFixture;

// Entry 0 is "Off", so fake device n stands at entry n + 1. Formats is unset, and not merely
// empty, for "Off" and for a device that could not be opened.
TEST_F(CameraFrame, ListsTheDevicesWithUnusableOnesMarked)
{
    MakeFrame();
    ASSERT_EQ(Frame->DeviceList.size(), 4);
    EXPECT_EQ(Frame->DeviceList.at(0).Name, "Off");
    EXPECT_FALSE(Frame->DeviceList.at(0).Formats);
    EXPECT_EQ(Frame->DeviceList.at(1).Name, "Eye Cam");
    EXPECT_EQ(Frame->DeviceList.at(1).Formats->size(), 2);
    EXPECT_EQ(Frame->DeviceList.at(2).Name, "n/a: Broken Cam");
    EXPECT_FALSE(Frame->DeviceList.at(2).Formats);
    const QStringList log = LogTexts();
    EXPECT_TRUE(log.contains("add video device: Eye Cam"));
    EXPECT_TRUE(log.contains("n/a: Broken Cam"));
    // The first call asks for usable devices, the second for slots that use one; with devices but
    // no table they differ.
    EXPECT_TRUE(Frame->GetCameraCount());
    EXPECT_FALSE(Frame->HasCamera()) << "no slot is assigned";
}

// The switch module is looked for only when a configured camera is lit through it: at the
// start, or once the camera table has been edited.
TEST_F(CameraFrame, TheSwitchModuleIsOpenedOffForACameraItLights)
{
    AssignTwoSlots();
    MakeFrame();
    EXPECT_TRUE(LogTexts().contains("found IR switch module at /dev/null"));
    ASSERT_NE(Frame->IRSwitchPort, nullptr);
    EXPECT_EQ(Switch->Settings.BaudRate, 19200u);
    EXPECT_EQ(Switch->RtsChanges.last(), false) << "illumination off at start";
}

TEST_F(CameraFrame, WithoutACameraItLightsTheSwitchModuleIsNotLookedFor)
{
    // Neither an empty table nor one with just the Ganzfeld slot calls for the light.
    for (const QByteArray &table : {QByteArray(), QByteArray("[Index]\n2=3\n[Device]\n2=Room Cam\n")}) {
        SCOPED_TRACE(table.toStdString());
        WriteCamerasIni(table);
        // MakeFrame builds the new frame before it lets go of the old one, so without this reset
        // two frames would exist at once.
        Frame.reset();
        MakeFrame();
        EXPECT_EQ(Frame->IRSwitchPort, nullptr);
        EXPECT_EQ(Switch->OpenCount, 0);
        EXPECT_FALSE(LogTexts().contains("found IR switch module at /dev/null"));
    }
    // A camera configured later finds the module when the table has been edited.
    AssignTwoSlots();
    // The dialog is cancelled and changes nothing. The new table was written while the frame was
    // running, so the click itself has to take it up and then look for the module.
    TScopedModalRunner runner([](QDialog &) { return int(QDialog::Rejected); });
    Frame->miControlsClick();
    ASSERT_NE(Frame->IRSwitchPort, nullptr);
    EXPECT_EQ(Switch->OpenCount, 1);
    EXPECT_EQ(Switch->RtsChanges.last(), false);
}

TEST_F(CameraFrame, WithoutUsableDevicesThereIsNoCamera)
{
    // The saved slots name devices that are not there, and an assignment alone does not make a
    // camera.
    Devices.Devices = {{QStringLiteral("Broken Cam"), false, {}}};
    AssignTwoSlots();
    MakeFrame();
    EXPECT_FALSE(Frame->GetCameraCount());
    EXPECT_FALSE(Frame->HasCamera());
}

TEST_F(CameraFrame, ActivationAndCloseSwitchTheIlluminationAndTellTheOwner)
{
    AssignTwoSlots();
    MakeFrame();
    ASSERT_TRUE(Frame->HasCamera());
    // Marks the end of the log, so that the comparison below sees only what the activation adds.
    const qsizetype start = LogSize();
    Frame->ActivateCamera(1, false);
    EXPECT_EQ(Frame->CurrentSlot, 1);
    // The fake world counts devices from 0 without "Off": the slot's index 1 is device 0 here.
    EXPECT_EQ(Devices.OpenDevice, 0);
    EXPECT_EQ(Devices.OpenFormat, 1);
    EXPECT_TRUE(Switch->Rts);
    // The order matters: closing comes first even when nothing runs, and the light is on before
    // the stream starts. The owner is told both steps, 0 for closed and then 1.
    EXPECT_EQ(LogTexts(start),
              (QStringList{"close cam 0", "IR switch module: RTS off", "activate camera 1 (Eye Cam), cfg idx 1",
                           "IR switch module: RTS on", "Video stream started"}));
    EXPECT_EQ(Changes, (QList<int>{0, 1}));
    EXPECT_EQ(Frame->CameraIni->ReadInteger("Controls", "Last", 0), 1);

    // The running slot again: nothing at all.
    const qsizetype again = LogSize();
    // A restart would interrupt the picture, so not even a closing may show in the log.
    Frame->ActivateCamera(1, true);
    EXPECT_EQ(LogSize(), again);
    EXPECT_EQ(Changes.size(), 2);

    Frame->CloseCamera();
    EXPECT_EQ(Frame->CurrentSlot, 0);
    EXPECT_EQ(Devices.OpenDevice, -1);
    EXPECT_FALSE(Switch->Rts);
    // On closing, the stream stops before the light goes out.
    EXPECT_EQ(LogTexts(again), (QStringList{"close cam 1", "Video stream stopped", "IR switch module: RTS off"}));
    EXPECT_EQ(Changes.last(), 0);
}

TEST_F(CameraFrame, AGanzfeldSlotRunsWithoutIllumination)
{
    AssignTwoSlots();
    MakeFrame();
    Switch->ClearRecord();
    Frame->ActivateCamera(2, false);
    EXPECT_EQ(Frame->CurrentSlot, 2);
    // Looks through the recorded changes and not just at the final level, so a short flash would
    // be found too.
    EXPECT_FALSE(Switch->RtsChanges.contains(true));
}

TEST_F(CameraFrame, WithoutTheSwitchModuleCamerasStillRun)
{
    // Set before the frame is built, because the port list is asked for at that time.
    IRSwitchPlugged = false;
    AssignTwoSlots();
    MakeFrame();
    EXPECT_EQ(Frame->IRSwitchPort, nullptr);
    Frame->ActivateCamera(1, false);
    EXPECT_EQ(Frame->CurrentSlot, 1);
    EXPECT_EQ(Switch->OpenCount, 0);
}

// A failed opening ends with a null port, the same state as without a module, so later code has
// one case to check.
TEST_F(CameraFrame, ASwitchPortThatDoesNotOpenIsDropped)
{
    Switch->OpenError = EBUSY;
    AssignTwoSlots();
    MakeFrame();
    EXPECT_EQ(Frame->IRSwitchPort, nullptr);
}

TEST_F(CameraFrame, SlotsOutsideTheTableCloseAndOpenNothing)
{
    AssignTwoSlots();
    MakeFrame();
    Frame->ActivateCamera(1, false);
    Changes.clear();
    // The table ends at slot 20. The running camera is closed although the new slot is refused,
    // and the owner hears of the closing only.
    Frame->ActivateCamera(21, false);
    EXPECT_EQ(Frame->CurrentSlot, 0);
    EXPECT_EQ(Changes, QList<int>{0});
    Frame->ActivateCamera(3, false); // unassigned
    EXPECT_EQ(Frame->CurrentSlot, 0);
    // The single opening is that of slot 1 at the start.
    EXPECT_EQ(Devices.OpenCount, 1);
}

TEST_F(CameraFrame, MinusOneActivatesTheLastSlot)
{
    AssignTwoSlots("[Controls]\nLast=2\n");
    MakeFrame();
    // The stored slot 2 has index 3, Room Cam, which is device 2 of the fake world.
    Frame->ActivateCamera(-1, false);
    EXPECT_EQ(Frame->CurrentSlot, 2);
    EXPECT_EQ(Devices.OpenDevice, 2);
}

TEST_F(CameraFrame, ARefusedActivationLeavesTheCameraClosed)
{
    AssignTwoSlots();
    MakeFrame();
    Frame->ActivateCamera(1, false);
    Changes.clear();
    // The refusal does not bring slot 1 back: it is closed, its light is off and the owner was
    // told 0.
    Frame->OnQueryActivate = [](TfrmCamera *, bool &Allow) { Allow = false; };
    Frame->ActivateCamera(2, false);
    EXPECT_EQ(Frame->CurrentSlot, 0);
    EXPECT_EQ(Changes, QList<int>{0});
    EXPECT_FALSE(Switch->Rts);
}

TEST_F(CameraFrame, AnErrorOpeningASlotFromTheMenuIsShownAndTheCameraClosed)
{
    Devices.FailingDevice = 0;
    AssignTwoSlots();
    MakeFrame();
    // A direct call passes the error on to its caller, with the camera already closed and the
    // light off.
    EXPECT_THROW(Frame->ActivateCamera(1, false), ECameraError);
    EXPECT_EQ(Frame->CurrentSlot, 0);
    EXPECT_FALSE(Switch->Rts) << "no illumination without picture";

    TRecordingResponder boxes;
    // Action 0 is "Off", so action 1 is the first assigned slot; its data holds the slot number.
    // From the menu the same error ends in a message box, as no caller could catch it.
    QAction *entry = Frame->miCameras->actions().at(1);
    ASSERT_EQ(entry->data().toInt(), 1);
    entry->trigger();
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts().first().contains("device 0 is busy")) << boxes.Texts().first().toStdString();
    EXPECT_EQ(Frame->CurrentSlot, 0);
    EXPECT_EQ(Changes.last(), 0);
}

TEST_F(CameraFrame, TheMenuListsTheAssignedSlots)
{
    NameSlot(3, "Cross table");
    NameSlot(5, "Fundus");
    WriteCamerasIni("[Index]\n2=1\n3=3\n[Device]\n2=Eye Cam\n3=Room Cam\n");
    MakeFrame();
    QStringList captions;
    for (QAction *a : Frame->miCameras->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Off", "Ganzfeld", "Cross table"}));
    // A part of the name is enough, but only an assigned slot is found. Slot 5 is named "Fundus"
    // without a device and gives 0.
    EXPECT_EQ(Frame->FindCameraSlotByName("Cross"), 3);
    EXPECT_EQ(Frame->FindCameraSlotByName("Fundus"), 0);
    EXPECT_EQ(Frame->FirstCameraSlot(), 2);
    EXPECT_TRUE(Frame->HasCameraSlot(3));
    EXPECT_FALSE(Frame->HasCameraSlot(5));
    EXPECT_EQ(Frame->GetCameraNames(),
              (QStringList{"Off", "Monitor", "Ganzfeld", "Cross table", "Darkadaptom.", "Fundus"}))
        << "a named slot is listed without a device";
}

TEST_F(CameraFrame, ConfigurationEntryFollowsMenuOnly)
{
    MakeFrame();
    EXPECT_TRUE(Frame->miControls->isVisible());
    // The new file is read only by a frame built after it was written, hence the second frame.
    Frame.reset();
    WriteCamerasIni("[Controls]\nMenuOnly=1\n");
    MakeFrame();
    EXPECT_FALSE(Frame->miControls->isVisible()) << "only a program named ruziva shows it";
}

TEST_F(CameraFrame, ColourSettingsOfTheSlotApplyWithinTheirRanges)
{
    // Each value is judged by itself: the contrast of 20001 falls back to 10000, while the others,
    // -180 for the hue included, are kept.
    AssignTwoSlots("[Controls]\nAllowColored=1\n[CC_1]\nBrightness=1000\nContrast=20001\nHue=-180\nSaturation=5000\n");
    MakeFrame();
    Frame->ActivateCamera(1, false);
    const TColourSettings &c = Frame->VideoWindowEx->ColourControl;
    EXPECT_EQ(c.Brightness, 1000);
    EXPECT_EQ(c.Contrast, 10000) << "out of range: ignored";
    EXPECT_EQ(c.Hue, -180);
    EXPECT_EQ(c.Saturation, 5000);
}

TEST_F(CameraFrame, WithoutAllowColoredThePictureIsGrey)
{
    // The slot asks for a saturation of 20000, but without AllowColored it is forced to 0.
    AssignTwoSlots("[CC_1]\nSaturation=20000\n");
    MakeFrame();
    Frame->ActivateCamera(1, false);
    EXPECT_EQ(Frame->VideoWindowEx->ColourControl.Saturation, 0);
    // A strongly coloured picture, so that equal channels can only come from the conversion.
    QImage red(4, 2, QImage::Format_RGB888);
    red.fill(QColor(200, 30, 10));
    Devices.Deliver(red);
    const QRgb pixel = Frame->VideoWindowEx->Frame().pixel(1, 1);
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qGreen(pixel), qBlue(pixel));
}

TEST_F(CameraFrame, CameraSettingsApplyTheDeviceControlsAtOnce)
{
    Devices.Controls = {{9963776, QStringLiteral("Brightness"), TCaptureControl::Integer, 0, 255, 1, 128, 100, {}}};
    AssignTwoSlots();
    MakeFrame();
    Frame->show();
    Frame->ActivateCamera(1, false);
    // The popup handler sets the enabled state of the entry, so it is called again after every
    // change of the camera that the test wants to see.
    Frame->pmControlPopup();
    ASSERT_TRUE(Frame->miCamSettings->isEnabled());
    TScopedModalRunner runner([](QDialog &dialog) {
        auto *slider = dialog.findChild<QWidget *>("ctl9963776");
        EXPECT_NE(slider, nullptr);
        // Set through the property system, so the test need not know the class of the control.
        if (slider) slider->setProperty("value", 140);
        return int(QDialog::Rejected);
    });
    Frame->miCamSettingsClick();
    // The value arrived although the dialog was rejected: it is applied on moving the control, and
    // cancelling does not take it back.
    EXPECT_EQ(Devices.ControlSets, (QList<QPair<unsigned, int>>{{9963776u, 140}}));
    Frame->CloseCamera();
    Frame->pmControlPopup();
    EXPECT_FALSE(Frame->miCamSettings->isEnabled());
}

TEST_F(CameraFrame, NoCamerasInTheConfigurationMakesNoFrame)
{
    SysIni().WriteString("Controls", "NoCameras", "1");
    EXPECT_EQ(CreateCameraFrame(nullptr, false), nullptr);
    SysIni().WriteString("Controls", "NoCameras", "0");
    // Made without a parent, so the test owns the frame.
    std::unique_ptr<TfrmCamera> made(CreateCameraFrame(nullptr, false));
    EXPECT_NE(made, nullptr);
    // With the key gone, the next call has to write the default "0" itself.
    SysIni().DeleteKey("Controls", "NoCameras");
    made.reset(CreateCameraFrame(nullptr, true));
    EXPECT_EQ(SysIni().ReadString("Controls", "NoCameras", "-"), "0") << "the key is added";
}

} // namespace
