#include "camera_fixture.h"

#include "imaging/camera/controls/video_window.h"

#include "common/dialogs/conf_dlg_form.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

namespace {

using CameraHost = CameraFixture;

// A host window as the programs' windows will be: the frame fills its camera panel and shows
// the picture of the chosen slot letter-boxed, the illumination on while it runs.
TEST_F(CameraHost, ShowsTheLivePictureOfASlotLetterBoxed)
{
    AssignTwoSlots();
    QMainWindow host;
    host.resize(400, 300);
    auto *panel = new QWidget(&host);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    std::unique_ptr<TfrmCamera> frame(CreateCameraFrame(panel, true));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->HasCamera());
    layout->addWidget(frame.get());
    host.setCentralWidget(panel);
    host.show();

    frame->ActivateCamera(1, true);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfmConfDlg *>(w) && w->isVisible()) << "the wait window is closed at the end";
    EXPECT_TRUE(Switch->Rts);
    ASSERT_TRUE(frame->VideoWindowEx->isVisible());
    EXPECT_FALSE(frame->imgIDS->isVisible());

    // A picture twice as wide as high in a 400 x 300 window: black bars above and below.
    QImage picture(200, 100, QImage::Format_RGB888);
    picture.fill(QColor(90, 90, 90));
    Devices.Deliver(picture);
    const QImage shown = frame->VideoWindowEx->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(400, 300));
    EXPECT_EQ(QColor(shown.pixel(200, 10)), QColor(Qt::black));
    EXPECT_EQ(QColor(shown.pixel(200, 150)), QColor(90, 90, 90));
    EXPECT_EQ(QColor(shown.pixel(200, 290)), QColor(Qt::black));

    frame->ActivateCamera(0, false);
    EXPECT_FALSE(frame->VideoWindowEx->isVisible());
    EXPECT_FALSE(Switch->Rts);
    frame.reset();
}

} // namespace
