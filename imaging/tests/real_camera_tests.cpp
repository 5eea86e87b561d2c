/*
 * Checks the V4L2 camera backend on the machine's own video nodes, and the helpers that describe
 * capture formats and number device names on fixed data. The test that streams a picture skips
 * itself where no usable device exists, so it passes judgement only on a PC with a camera.
 */
#include "imaging/camera/v4l2_backend.h"

#include "platform/testkit/wait_until.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Runs only on a PC with a video capture node: the first usable device streams a frame.
TEST(RealCamera, TheFirstUsableDeviceDeliversAFrame)
{
    if (TV4L2Backend::CaptureNodes().isEmpty()) GTEST_SKIP() << "no /dev/video node";
    TV4L2Backend backend;
    const QList<TCaptureDeviceInfo> devices = backend.Devices();
    int usable = -1;
    for (qsizetype i = 0; i < devices.size() && usable < 0; ++i)
        if (devices.at(i).Usable) usable = int(i);
    // A node can exist without offering capture formats, so finding nodes is not enough to go on.
    if (usable < 0) GTEST_SKIP() << "no node with video capture formats";
    QImage frame;
    backend.SetOnFrame([&](const QImage &f) { frame = f; });
    QString error;
    ASSERT_TRUE(backend.Open(usable, 0, error)) << error.toStdString();
    // Waits up to 10 s for a picture. The check is not fatal, so the device is closed also when
    // none arrives.
    EXPECT_TRUE(WaitUntil([&] { return !frame.isNull(); }, 10000));
    backend.Close();
}

TEST(RealCamera, NodesAreInNumberOrder)
{
    const QStringList nodes = TV4L2Backend::CaptureNodes();
    // "/dev/video" has 10 characters, so mid(10) is the node's number. Compared as numbers, video2
    // comes before video10; as text it would come after it.
    for (qsizetype i = 1; i < nodes.size(); ++i)
        EXPECT_LT(nodes.at(i - 1).mid(10).toInt(), nodes.at(i).mid(10).toInt());
}

} // namespace

namespace {

TEST(CaptureDevices, FormatsReadAsFourCCSizeAndRate)
{
    constexpr uint32_t yuyv = 'Y' | 'U' << 8 | 'Y' << 16 | uint32_t('V') << 24;
    constexpr uint32_t grey = 'G' | 'R' << 8 | 'E' << 16 | uint32_t('Y') << 24;
    constexpr uint32_t y8 = 'Y' | '8' << 8 | ' ' << 16 | uint32_t(' ') << 24;
    // The fraction is the time per frame, so the rate is its inverse: 2/15 s gives 7.5 fps and
    // 1001/30000 s gives 29.97. A zero fraction gives "?" instead of a division by zero, and
    // blanks at the end of the code are dropped.
    struct TCase
    {
        uint32_t FourCC, Width, Height, Numerator, Denominator;
        const char *Text;
    } cases[] = {
        {yuyv, 640, 480, 1, 30, "YUYV 640x480 30 fps"},
        {grey, 752, 480, 2, 15, "GREY 752x480 7.5 fps"},
        {yuyv, 1280, 720, 1001, 30000, "YUYV 1280x720 29.97 fps"},
        {y8, 320, 240, 0, 0, "Y8 320x240 ? fps"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CaptureFormatText(c.FourCC, c.Width, c.Height, c.Numerator, c.Denominator).toStdString(), c.Text);
}

// The first holder of a name keeps it and later ones count from 2. The unusable device counts too:
// it takes #2, which leaves #3 for the last.
TEST(CaptureDevices, RepeatedNamesAreNumberedInOrder)
{
    QList<TCaptureDeviceInfo> devices{
        {"USB Cam", true, {}}, {"Eye", true, {}}, {"USB Cam", false, {}}, {"USB Cam", true, {}}};
    NumberRepeatedNames(devices);
    QStringList names;
    for (const TCaptureDeviceInfo &d : devices)
        names << d.Name;
    EXPECT_EQ(names, (QStringList{"USB Cam", "Eye", "USB Cam #2", "USB Cam #3"}));
}

} // namespace
