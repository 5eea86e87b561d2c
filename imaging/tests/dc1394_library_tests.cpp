/*
 * Checks the FireWire camera code built on libdc1394: choosing a video mode, mapping parameter
 * numbers to features, deriving frame flags and copying mono frames into bitmaps. These parts are
 * plain functions and are tested with made-up values, without hardware. The last test opens a real
 * camera and skips itself where there is none.
 */
#include "imaging/firewire/avt_camera.h"
#include "imaging/firewire/dc1394_library.h"
#include "platform/testkit/qstring_printer.h"

#include <QDir>

#include <dc1394/dc1394.h>

#include <gtest/gtest.h>

namespace {

TEST(Dc1394Library, TheImageFormatIsVgaMonoElseTheFirstMonoMode)
{
    // The first number of a mode is its id, while ChooseMono8Mode returns a position in the list.
    // In the first case the mode with id 1 stands at position 2, so 2 is expected.
    const TDcVideoMode vgaMono{1, 640, 480, true}, vgaColour{2, 640, 480, false}, xgaMono{3, 1024, 768, true},
        svgaMono{4, 800, 600, true};
    struct Case
    {
        std::vector<TDcVideoMode> Modes;
        // Mono at 640 x 480 wins wherever it stands. Otherwise the first mono mode in list order
        // is taken, not the smallest or largest, and -1 means that the list has no mono mode or is
        // empty.
        int Chosen;
    } cases[] = {{{vgaColour, xgaMono, vgaMono}, 2}, {{vgaColour, svgaMono, xgaMono}, 1}, {{vgaColour}, -1}, {{}, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(ChooseMono8Mode(c.Modes), c.Chosen);
}

TEST(Dc1394Library, ParametersAreTheIidcFeatures)
{
    // Parameters 5 and 6 share one feature because IIDC keeps both white balance values in it; the
    // names checked below tell blue from red. Numbers without a feature map to 0, among them those
    // next to the range on both sides, 1 and 14.
    const std::pair<int, int> expected[] = {{2, DC1394_FEATURE_BRIGHTNESS},
                                            {3, DC1394_FEATURE_EXPOSURE},
                                            {4, DC1394_FEATURE_SHARPNESS},
                                            {5, DC1394_FEATURE_WHITE_BALANCE},
                                            {6, DC1394_FEATURE_WHITE_BALANCE},
                                            {7, DC1394_FEATURE_HUE},
                                            {8, DC1394_FEATURE_SATURATION},
                                            {9, DC1394_FEATURE_GAMMA},
                                            {10, DC1394_FEATURE_SHUTTER},
                                            {11, DC1394_FEATURE_GAIN},
                                            {12, DC1394_FEATURE_IRIS},
                                            {13, DC1394_FEATURE_FOCUS},
                                            {0, 0},
                                            {1, 0},
                                            {14, 0},
                                            {26, 0},
                                            {33, 0}};
    for (const auto &[parameter, feature] : expected)
        EXPECT_EQ(FeatureOfParameter(parameter), feature) << parameter;
    EXPECT_EQ(AVTParameterName(5), "Whitebalance Blue");
    EXPECT_EQ(AVTParameterName(6), "WhiteBalance Red");
    EXPECT_TRUE(AVTParameterName(14).isEmpty());
}

TEST(Dc1394Library, FrameFlagsComeFromTheQueueAndTheCorruptionCheck)
{
    // Bit 0x2 is set when the queue count is 0, and bit 0x1 when the frame is corrupt. The two are
    // independent, so 0 with corruption gives 0x3.
    EXPECT_EQ(FrameFlagsOf(0, false), 0x2u);
    EXPECT_EQ(FrameFlagsOf(0, true), 0x3u);
    EXPECT_EQ(FrameFlagsOf(2, false), 0x0u);
    EXPECT_EQ(FrameFlagsOf(1, true), 0x1u);
    EXPECT_EQ(DeviceNameOf("AVT", "Guppy F-033B"), "AVT Guppy F-033B");
}

TEST(Dc1394Library, MonoFramesBecomeGreyBitmapsRowByRow)
{
    // Three rows of two pixels, padded to a stride of four.
    const uint8_t data[] = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6};
    // Starts at another size on purpose: a successful conversion has to replace the bitmap by one
    // of the frame's size.
    QImage bitmap(640, 480, QImage::Format_Grayscale8);
    // The last row needs no padding, so the least length is 2 * 4 + 2 = 10 bytes, exactly the size
    // of the data. One byte less must be refused.
    ASSERT_TRUE(Mono8ToBitmap(bitmap, data, sizeof data, 2, 3, 4));
    EXPECT_EQ(bitmap.size(), QSize(2, 3));
    EXPECT_EQ(bitmap.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(bitmap.scanLine(1)[0], 3);
    EXPECT_EQ(bitmap.scanLine(2)[1], 6);
    EXPECT_FALSE(Mono8ToBitmap(bitmap, data, sizeof data - 1, 2, 3, 4)) << "a short frame";
    // Five pixels in a stride of four would need 4 + 5 = 9 bytes, which the data has. The length
    // check alone would let this pass, so the stride must be checked on its own.
    EXPECT_FALSE(Mono8ToBitmap(bitmap, data, sizeof data, 5, 2, 4)) << "a stride below the width";
    EXPECT_EQ(bitmap.pixelColor(0, 0).red(), 1) << "left as it was";
}

TEST(Dc1394Library, ARealCameraIsFoundWhenOneIsConnected)
{
    // QDir::System is needed because device nodes are not regular files and would otherwise be
    // left out of the listing.
    if (QDir(QStringLiteral("/dev")).entryList({QStringLiteral("fw*")}, QDir::System).isEmpty())
        GTEST_SKIP() << "no FireWire device on this machine";
    TAVTCamera camera;
    // Once a FireWire node exists, a library that does not open counts as a failure. An empty bus
    // is still a reason to skip.
    ASSERT_TRUE(camera.IsLibraryOpen()) << camera.LastError().toStdString();
    if (camera.CameraNames().isEmpty()) GTEST_SKIP() << "no camera on the bus";
    ASSERT_TRUE(camera.OpenCamera(camera.CameraNames().first()));
    EXPECT_GT(camera.Width(), 0);
}

} // namespace
