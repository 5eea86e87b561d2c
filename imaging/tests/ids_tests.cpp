/*
 * Drives TuEyeH and TIDSCameraSync against a double of the IDS camera library: the renumbering of
 * duplicate ids, the search by serial number, loading, and the way pictures pass from the grabbing
 * thread to the GUI thread. The fixture opens the double through its own handle and enters the
 * same path in the system configuration, so the code under test and the test meet in one loaded
 * library. Tests with cameras add them first, then make the library object, and read the outcome
 * back from the double, the log or the frame.
 */
#include "camera_fixture.h"

#include "imaging/ids/ids_camera_sync.h"

#include "platform/dynlib/dynamic_library.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/wait_until.h"

#include <QLabel>
#include <QPixmap>

#include <chrono>
#include <thread>

namespace {

// The IDS library's double configured in the system configuration and steered through a
// handle of the test's own.
class Ids : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        // A failed load ends SetUp here, before an entry of the double is called, and the test
        // body is then not run.
        ASSERT_TRUE(m_steering.Load(QStringLiteral("libueye_api.so"), QStringLiteral(UEYE_DOUBLE)));
        // The double's state belongs to the loaded library and not to the fixture, so cameras and
        // call counts of an earlier test are cleared first.
        Steer<void (*)()>("UeTest_Reset")();
        // Has to be written before a TuEyeH is made, which loads its library from the path stored
        // under this key.
        SysIni().WriteString("Libraries", "uEye_api.dll", QStringLiteral(UEYE_DOUBLE));
    }

    // The cast is unchecked: F must match the signature of the double's entry exactly, or the call
    // is undefined.
    template <typename F> F Steer(const char *name) { return reinterpret_cast<F>(m_steering.Symbol(name)); }
    // The id may change by renumbering while the device number stays, so tests look a camera up by
    // device. A sticky camera keeps its id when told to change it. The model is fixed, which makes
    // the camera's name "UI-1240_" plus the serial.
    void AddCamera(uint32_t id, uint32_t device, const char *serial, bool sticky = false)
    {
        Steer<void (*)(uint32_t, uint32_t, const char *, const char *, int)>("UeTest_AddCamera")(id, device, serial,
                                                                                                 "UI-1240", sticky);
    }
    uint32_t CameraIdOf(uint32_t device) { return Steer<uint32_t (*)(uint32_t)>("UeTest_CameraIdOf")(device); }
    // The value is the grey of the first pixel; each following pixel is one lighter.
    void PushFrame(int first) { Steer<void (*)(int)>("UeTest_PushFrame")(first); }
    int FramesTaken() { return Steer<int (*)()>("UeTest_FramesTaken")(); }
    // True asks for the file the parameters were saved to, false for the one they were loaded
    // from.
    QString File(bool saved) { return QString::fromUtf8(Steer<const char *(*)(int)>("UeTest_File")(saved)); }

private:
    TDynamicLibrary m_steering;
};

// The first holder of an id keeps it and a later one gets the smallest id nobody uses. With 3, 3,
// 1 the second camera becomes 2, since 1 is taken by the third.
TEST_F(Ids, DuplicateIdsGetTheSmallestFreeOnes)
{
    struct TCase
    {
        const char *What;
        std::vector<uint32_t> Before, After;
    } cases[] = {
        {"two alike", {1, 1}, {1, 2}},
        {"a gap below", {3, 3, 1}, {3, 2, 1}},
        {"three alike", {1, 1, 1}, {1, 2, 3}},
        {"unique already", {2, 5}, {2, 5}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // Without this the cameras of the previous case would still be listed and occupy ids.
        Steer<void (*)()>("UeTest_Reset")();
        for (size_t i = 0; i < c.Before.size(); ++i)
            AddCamera(c.Before[i], uint32_t(10 + i), "S");
        TuEyeH library;
        ASSERT_TRUE(library.IsAvailable());
        library.MakeCameraIdsUnique();
        for (size_t i = 0; i < c.After.size(); ++i)
            EXPECT_EQ(CameraIdOf(uint32_t(10 + i)), c.After[i]) << i;
    }
}

// The second camera accepts the call but keeps id 1. Exactly one attempt may be counted: retrying
// until the ids differ would not end.
TEST_F(Ids, RenumberingThatDoesNotTakeEnds)
{
    AddCamera(1, 10, "A");
    AddCamera(1, 11, "B", true);
    TuEyeH library;
    library.MakeCameraIdsUnique();
    EXPECT_EQ(Steer<int (*)(const char *)>("UeTest_Count")("setid"), 1);
    EXPECT_TRUE(LogTexts().contains("uEyeDll: camera B keeps the id 1 of another camera: renumbering did not take"));
}

// The serial is what follows the first underscore, and the id handed back is the camera id (4 or
// 7), not the device number.
TEST_F(Ids, CamerasAreFoundBySerialNumber)
{
    AddCamera(4, 10, "4002812345");
    AddCamera(7, 11, "HAS_SCORE");
    TuEyeH library;
    int id = 0;
    EXPECT_TRUE(library.FindCameraBySerial("UI-1240_4002812345", id));
    EXPECT_EQ(id, 4);
    EXPECT_TRUE(library.FindCameraBySerial("4002812345", id)) << "a name without _ is the serial itself";
    EXPECT_TRUE(library.FindCameraBySerial("Model_HAS_SCORE", id)) << "cut at the first _";
    EXPECT_EQ(id, 7);
    EXPECT_FALSE(library.FindCameraBySerial("UI-1240_99", id));
    // A list that cannot be read counts as not found, even for a serial that was found a moment
    // ago.
    Steer<void (*)(int)>("UeTest_SetListFails")(1);
    EXPECT_FALSE(library.FindCameraBySerial("4002812345", id));
}

TEST_F(Ids, LoadingIsLogged)
{
    {
        TuEyeH library;
        EXPECT_TRUE(library.IsAvailable());
    }
    EXPECT_TRUE(LogTexts().contains("uEyeDll: Library with all function successfully loaded."));
    EXPECT_TRUE(LogTexts().contains("uEyeDll: uEye_api.dll loaded from " + QStringLiteral(UEYE_DOUBLE)));

    // The two ways to be unavailable differ in the log: a missing file reports the failed load,
    // while a library that loads but lacks the uEye entries reports only the functions.
    struct TCase
    {
        const char *What;
        QString Path;
        bool LoadFails;
    } cases[] = {
        {"absent", Dir() + "/missing/libueye_api.so", true},
        {"without the entries", QStringLiteral(PUPIL_DOUBLE), false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        SysIni().WriteString("Libraries", "uEye_api.dll", c.Path);
        // Only lines logged from here on are examined, so the messages of the previous load do not
        // count.
        const qsizetype start = LogSize();
        TuEyeH library;
        EXPECT_FALSE(library.IsAvailable());
        // An unavailable library answers -1, which keeps it apart from 0 cameras.
        EXPECT_EQ(library.GetNumberOfCameras(), -1);
        const QStringList log = LogTexts(start);
        EXPECT_EQ(log.first(), "uEyeDll: Trying to LoadLibrary(uEye_api.dll)");
        EXPECT_EQ(log.contains("uEyeDll: LoadLib uEye_api.dll failed"), c.LoadFails);
        EXPECT_EQ(log.last(), "uEyeDll: Error with dll functions!");
    }
}

TEST_F(Ids, TheFrameListsIdsCamerasAndShowsTheirPicturesGrey)
{
    AddCamera(1, 10, "4002");
    AddCamera(1, 11, "4003");
    // Slot 1 refers to list index 5 and to the name of the second IDS camera; the two IDS cameras
    // stand behind four other entries, at 4 and 5.
    WriteCamerasIni("[Index]\n1=5\n[Device]\n1=UI-1240_4003\n");
    WriteBytes(Dir() + "/UI-1240_4003.ini", "[Parameters]\n");
    MakeFrame();
    ASSERT_EQ(Frame->DeviceList.size(), 6);
    EXPECT_EQ(Frame->DeviceList.at(4).Name, "UI-1240_4002");
    EXPECT_EQ(Frame->DeviceList.at(5).Name, "UI-1240_4003");
    EXPECT_EQ(CameraIdOf(11), 2u) << "renumbered before the list was made";
    ASSERT_NE(Frame->CaptureThread, nullptr);
    EXPECT_EQ(Frame->CameraTable.Slot(1).Index, 5);

    int images = 0;
    Frame->OnNewImage = [&](TfrmCamera *) { ++images; };
    Frame->ActivateCamera(1, false);
    EXPECT_EQ(Frame->CurrentSlot, 1);
    EXPECT_EQ(Devices.OpenCount, 0) << "not a capture device";
    PushFrame(10);
    ASSERT_TRUE(WaitUntil([&] { return images == 1; }));
    const QImage shown = Frame->imgIDS->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(4, 2));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(10, 10, 10));
    // The picture is 4 pixels wide, so pixel (3, 1) is number 1 * 4 + 3 = 7 and has the grey 10 +
    // 7 = 17.
    EXPECT_EQ(shown.pixel(3, 1), qRgb(17, 17, 17)) << "rows in buffer order";
    EXPECT_EQ(File(false), Dir() + "/UI-1240_4003.ini");

    Frame->CloseCamera();
    EXPECT_TRUE(Frame->CaptureThread->IsPaused());
    EXPECT_EQ(Steer<int (*)(const char *)>("UeTest_Count")("exit"), 1) << "renumbering only; the camera stays open";
}

TEST_F(Ids, AFrameArrivingWhileOneIsPendingIsDropped)
{
    AddCamera(1, 10, "4002");
    QObject target;
    QList<QImage> handed;
    auto library = std::make_shared<TuEyeH>();
    TIDSCameraSync sync(library, &target, [&](const QImage &Bitmap) { handed << Bitmap; });
    sync.SetCameraId(1);
    sync.Resume();
    PushFrame(1);
    PushFrame(50);
    // Both frames are taken by the thread before the GUI thread runs the hand-over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Sleeping runs no events of this thread, so the first hand-over stays posted. The limit of 5
    // s turns a stuck thread into a failed check instead of a hang.
    while (FramesTaken() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(FramesTaken(), 2);
    ASSERT_TRUE(WaitUntil([&] { return !handed.isEmpty(); }));
    // Gives a second hand-over, had one been posted, the chance to arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(sync.GetBitmap().pixel(0, 0), qRgb(1, 1, 1)) << "the older picture stays";

    PushFrame(90); // taken once the last one was
    ASSERT_TRUE(WaitUntil([&] { return handed.size() == 2; }));
    EXPECT_EQ(sync.GetBitmap().pixel(0, 0), qRgb(90, 90, 90));
}

// The destructor runs on the GUI thread. A grabbing thread that waited there for its picture to be
// taken would block both for good.
TEST_F(Ids, DestructionDoesNotWaitForTheGuiThread)
{
    AddCamera(1, 10, "4002");
    QObject target;
    auto library = std::make_shared<TuEyeH>();
    {
        TIDSCameraSync sync(library, &target, [](const QImage &) {});
        sync.SetCameraId(1);
        sync.SaveParameters(Dir() + "/cam.ini");
        sync.Resume();
        PushFrame(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (FramesTaken() < 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The picture is posted and never taken: the thread must still stop.
    }
    EXPECT_EQ(Steer<int (*)(const char *)>("UeTest_Count")("exit"), 1) << "the camera is closed at the end";
    EXPECT_EQ(File(true), Dir() + "/cam.ini");
    QCoreApplication::processEvents(); // the posted picture is dropped with nobody to take it
}

} // namespace
