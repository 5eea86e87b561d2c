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
    if (usable < 0) GTEST_SKIP() << "no node with video capture formats";
    QImage frame;
    backend.SetOnFrame([&](const QImage &f) { frame = f; });
    QString error;
    ASSERT_TRUE(backend.Open(usable, 0, error)) << error.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !frame.isNull(); }, 10000));
    backend.Close();
}

TEST(RealCamera, NodesAreInNumberOrder)
{
    const QStringList nodes = TV4L2Backend::CaptureNodes();
    for (qsizetype i = 1; i < nodes.size(); ++i)
        EXPECT_LT(nodes.at(i - 1).mid(10).toInt(), nodes.at(i).mid(10).toInt());
}

} // namespace
