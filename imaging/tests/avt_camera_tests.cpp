/*
 * Tests TAVTCamera against the simulated frame grabber fg and the settings in m_sysIni. A test
 * sets cameras, parameters, frames or error codes in fg, calls the camera object, and then checks
 * its answers, the "FGRAB:" log lines and the counts of open handles and returned frames. What fg
 * is to report has to be set before the call that reads it; several tests change it between calls
 * to go from one failure to the next.
 */
#include "common/ini/ext_inifile.h"
#include "imaging/firewire/avt_camera.h"
#include "imaging/tests/imaging_fixture.h"
#include "platform/testkit/qstring_printer.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class AVTCameraTest : public ImagingFixture
{
protected:
    // The order matters: the tests expect Guppy as camera 1 and Marlin as camera 2.
    void TwoCameras()
    {
        fg->Cameras = {{0x11, QStringLiteral("AVT Guppy"), false, 0}, {0x22, QStringLiteral("AVT Marlin"), false, 0}};
    }
    // The default tells a missing key from one stored with an empty value.
    QString Ini(const QString &Key) const { return m_sysIni->ReadString(QStringLiteral("FWCams"), Key, "<none>"); }
};

TEST_F(AVTCameraTest, WithoutCameraTheLibraryOpensAndTheStoredListIsEmptied)
{
    // Left over from an earlier connection; with no camera present the whole section must
    // disappear, not just these values.
    m_sysIni->WriteString(QStringLiteral("FWCams"), QStringLiteral("1"), QStringLiteral("AVT Guppy"));
    m_sysIni->WriteString(QStringLiteral("FWCams"), QStringLiteral("Current"), QStringLiteral("AVT Guppy"));
    TAVTCamera camera;
    camera.OpenConfiguredCamera(m_sysIni);
    EXPECT_TRUE(camera.IsLibraryOpen());
    EXPECT_TRUE(camera.CameraNames().isEmpty());
    EXPECT_FALSE(camera.IsCameraOpen());
    EXPECT_FALSE(m_sysIni->SectionExists(QStringLiteral("FWCams")));
    EXPECT_EQ(Logged("FGRAB:"), QStringList({"FGRAB: try opening lib", "FGRAB: opened ok."}));
}

TEST_F(AVTCameraTest, BusyNodesAndCamerasThatRefuseAHandleAreLeftOut)
{
    // The third value marks a camera as busy and the fourth is the error it gives when a handle is
    // asked for, so each of the first two fails in its own way.
    fg->Cameras = {{0x11, QStringLiteral("Busy one"), true, 0},
                   {0x22, QStringLiteral("Refusing one"), false, -4},
                   {0x33, QStringLiteral("Free one"), false, 0}};
    TAVTCamera camera;
    // No open call comes before this: asking for the names is enough to open the library and
    // search.
    EXPECT_EQ(camera.CameraNames(), QStringList{"Free one"});
    EXPECT_EQ(camera.CameraCount(), 1);
    EXPECT_EQ(fg->OpenHandles, 0) << "every probing handle goes back";
    EXPECT_EQ(Logged("FGRAB: found"), QStringList{"FGRAB: found cam:Free one"});
}

TEST_F(AVTCameraTest, TheConfiguredCameraIsKeptWhenConnectedElseTheFirstIsTaken)
{
    struct Case
    {
        const char *Stored;
        const char *Opened;
    } cases[] = {{"AVT Marlin", "AVT Marlin"}, {"Gone camera", "AVT Guppy"}, {"", "AVT Guppy"}};
    // One case each for a stored name that is connected, one that is not, and an empty one; the
    // last two fall back to the first camera.
    TwoCameras();
    for (const Case &c : cases) {
        // Removes what the previous round stored, so each case starts from its own values.
        m_sysIni->EraseSection(QStringLiteral("FWCams"));
        // A number beyond the two cameras: it must be gone afterwards, which shows that the list
        // is replaced and not merely overwritten.
        m_sysIni->WriteString(QStringLiteral("FWCams"), QStringLiteral("9"), QStringLiteral("stale"));
        m_sysIni->WriteString(QStringLiteral("FWCams"), QStringLiteral("Current"), QLatin1String(c.Stored));
        TAVTCamera camera;
        camera.OpenConfiguredCamera(m_sysIni);
        EXPECT_EQ(camera.GetDeviceName(), QLatin1String(c.Opened)) << c.Stored;
        EXPECT_EQ(Ini("Current"), QLatin1String(c.Opened));
        EXPECT_EQ(Ini("1"), "AVT Guppy");
        EXPECT_EQ(Ini("2"), "AVT Marlin");
        EXPECT_EQ(Ini("9"), "<none>");
    }
}

TEST_F(AVTCameraTest, OpeningACameraSetsItsFormatAndReadsItsSize)
{
    TwoCameras();
    TAVTCamera camera;
    ASSERT_TRUE(camera.OpenCamera(QStringLiteral("AVT Marlin")));
    EXPECT_EQ(camera.CurrentCamera(), 2);
    // The format is 2 * 65536 + 4 = 131076; the value written to the device and the one
    // ImageFormat reports must agree.
    EXPECT_EQ(fg->Values[0], 2 * 65536 + 4);
    EXPECT_EQ(fg->Values[33], 16);
    EXPECT_EQ(camera.ImageFormat(), 2 * 65536 + 4);
    EXPECT_EQ(camera.Width(), 640);
    EXPECT_EQ(camera.Height(), 480);
    EXPECT_FALSE(camera.OpenCamera(QStringLiteral("Unknown"))) << "an unknown name opens nothing";
    // Still a single line, so the failed attempt with the unknown name logged no opening.
    EXPECT_EQ(Logged("FGRAB: opened camera"), QStringList{"FGRAB: opened camera: AVT Marlin"});
}

TEST_F(AVTCameraTest, ParameterCallsWithoutCameraAnswer4098AndLogWhy)
{
    TAVTCamera camera;
    int value = 7;
    EXPECT_EQ(camera.GetParameter(2, value), 4098);
    EXPECT_EQ(camera.SetParameter(2, 5), 4098);
    EXPECT_FALSE(camera.GetParameterInfo(2).Valid);
    // One line for each of the three calls, in the order of the calls.
    EXPECT_EQ(Logged("FGRAB: attempt"),
              QStringList({"FGRAB: attempt to get param but closed", "FGRAB: attempt to set param but closed",
                           "FGRAB: attempt to get param info but closed"}));
}

TEST_F(AVTCameraTest, ParameterInformationReadsAvailabilityAndAutomaticFlags)
{
    TwoCameras();
    fg->Params[2] = FakeParam(0, 255, 100, true);
    // Added to the flags FakeParam has set, so offered and switched on can be checked separately.
    fg->Params[2].Flags |= kFGParamAutoOn;
    fg->Params[3] = FakeParam(0, 10, 1);
    // 0x101 has the low byte 1 and counts as available, while the 2 given to parameter 4 does not:
    // being non-zero is not enough.
    fg->Params[3].Available = 0x101; // only the low byte counts
    fg->Params[4] = FakeParam(0, 10, 1);
    fg->Params[4].Available = 2;
    TAVTCamera camera;
    ASSERT_TRUE(camera.OpenCamera(QStringLiteral("AVT Guppy")));
    const TAVTParamInfo brightness = camera.GetParameterInfo(2);
    EXPECT_TRUE(brightness.Valid);
    EXPECT_EQ(brightness.Max, 255);
    EXPECT_EQ(brightness.Current, 100);
    EXPECT_TRUE(brightness.AutoOffered);
    EXPECT_TRUE(brightness.AutoOn);
    EXPECT_TRUE(camera.GetParameterInfo(3).Valid);
    EXPECT_FALSE(camera.GetParameterInfo(4).Valid);
    EXPECT_FALSE(camera.GetParameterInfo(12).Valid) << "a failing call gives an invalid record";
}

TEST_F(AVTCameraTest, AFatalNodeFailureClosesTheLibrary)
{
    fg->NodesError = -9;
    int errors = 0;
    TAVTCamera camera;
    // Set before the library is opened, because the failure is reported during that call.
    camera.OnError = [&](TAVTCamera *) { ++errors; };
    camera.OpenLibrary();
    EXPECT_FALSE(camera.IsLibraryOpen());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(camera.LastError(), "GetNodes failed: -9");
    EXPECT_TRUE(Logged("FGRAB:").contains("FGRAB: fatal GetNodes failed: -9"));
    EXPECT_TRUE(Logged("FGRAB:").contains("FGRAB: lib closed"));
    // The closing is logged first, and the line with the reason comes last.
    EXPECT_EQ(Logged("FGRAB:").last(), "FGRAB: open failed, GetNodes failed: -9");
}

TEST_F(AVTCameraTest, AMissingLibraryOrCallIsNamed)
{
    {
        // Replaces the opener for this block only; the second half runs with the fixture's library
        // again.
        TScopedFGLibraryOpener none([] { return std::unique_ptr<TFGLibrary>(); });
        TAVTCamera camera;
        // The question itself makes the attempt to open, so LastError is filled afterwards without
        // an explicit open.
        EXPECT_FALSE(camera.IsLibraryOpen());
        EXPECT_EQ(camera.LastError(), "firegrep dlls not found");
        EXPECT_EQ(Logged("FGRAB:").last(), "FGRAB: open failed, firegrep dlls not found");
    }
    // The library is found this time but lacks one function, and the error must name that
    // function.
    fg->MissingEntry = QStringLiteral("FGPutFrame");
    TAVTCamera camera;
    EXPECT_FALSE(camera.IsLibraryOpen());
    EXPECT_EQ(camera.LastError(), "GetProcAddress failed: FGPutFrame");
}

TEST_F(AVTCameraTest, GrabbingTakesEveryWaitingFrameAndShowsTheNewest)
{
    TwoCameras();
    TAVTCamera camera;
    ASSERT_TRUE(camera.OpenCamera(QStringLiteral("AVT Guppy")));
    QImage bitmap(640, 480, QImage::Format_Grayscale8);
    bitmap.fill(0);
    // The first call takes 10, skips converting the invalid 99 and stops at 30, the first frame
    // marked as last; 40 waits for the second call.
    fg->Frames = {{0, 10}, {kFGFrameInvalid, 99}, {kFGFrameLast, 30}, {kFGFrameLast, 40}};
    // The invalid frame counts as taken and, as FramesPut shows, is also handed back.
    EXPECT_EQ(camera.GrabFrames(&bitmap), 3);
    EXPECT_EQ(bitmap.pixelColor(5, 5).red(), 30) << "the invalid frame is not converted";
    EXPECT_EQ(fg->FramesPut, 3);

    int delivered = 0;
    // With no bitmap given, the handler still receives the frame's raw data; the sum of 40 shows
    // that no earlier frame is delivered again.
    camera.OnFrame = [&](TAVTCamera *, const uint8_t *Data, uint32_t Length) {
        EXPECT_EQ(Length, 1u);
        delivered += *Data;
    };
    EXPECT_EQ(camera.GrabFrames(nullptr), 1);
    EXPECT_EQ(delivered, 40);
}

TEST_F(AVTCameraTest, AFrameFailureGivesMinusOneAndItsText)
{
    TwoCameras();
    TAVTCamera camera;
    ASSERT_TRUE(camera.OpenCamera(QStringLiteral("AVT Guppy")));
    QImage bitmap(640, 480, QImage::Format_Grayscale8);
    EXPECT_EQ(camera.GrabFrames(&bitmap), -1) << "nothing waiting";
    // The original runtime reads "08" as a width: blanks, not zeros.
    EXPECT_EQ(camera.LastError(), "GetFrame failed, e=4099, Flags=       0");
    // The error -26 appears in the text as 10000 - 26 = 9974.
    fg->ConvertError = -26;
    // The flags are printed in hexadecimal, so 0x10 together with the last-frame flag reads 12.
    fg->Frames = {{kFGFrameLast | 0x10, 1}};
    EXPECT_EQ(camera.GrabFrames(&bitmap), -1);
    EXPECT_EQ(camera.LastError(), "GetFrame failed, e=9974, Flags=      12");
    EXPECT_EQ(fg->FramesPut, 1) << "a frame that did not convert goes back too";
}

TEST_F(AVTCameraTest, CaptureFailuresAreReportedAndNamed)
{
    TwoCameras();
    TAVTCamera camera;
    int errors = 0;
    camera.OnError = [&](TAVTCamera *) { ++errors; };
    // Returns false without calling OnError: the count of 2 below comes from the failed start and
    // the failed stop alone.
    EXPECT_FALSE(camera.StartCapture()) << "no camera open";
    ASSERT_TRUE(camera.OpenCamera(QStringLiteral("AVT Guppy")));
    fg->StartError = -11;
    EXPECT_FALSE(camera.StartCapture());
    EXPECT_EQ(camera.LastError(), "Start Device failed: -11");
    EXPECT_EQ(Logged("FGRAB: -11"), QStringList{"FGRAB: -11"});
    // The same camera object must be able to start once the device no longer fails.
    fg->StartError = 0;
    EXPECT_TRUE(camera.StartCapture());
    fg->CloseCaptureError = -10;
    EXPECT_FALSE(camera.StopCapture());
    EXPECT_EQ(camera.LastError(), "Close Capture failed: -10");
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(camera.IsCameraOpen()) << "a camera failure leaves the camera open";
    // CloseCaptureError is still set here, so the handle must go back even when closing the
    // capture fails.
    camera.Close();
    EXPECT_EQ(fg->OpenHandles, 0);
}

} // namespace
