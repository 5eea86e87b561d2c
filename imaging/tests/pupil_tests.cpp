/*
 * Tests the pupil measurement of the camera frame: when its menu entry shows, what happens without
 * a usable library, and the dialog that runs between a start and a stop notification. The library
 * path is read from the system configuration, so it is set before the frame is made. A recording
 * responder and a modal runner stand in for the operator.
 */
#include "camera_fixture.h"

#include "imaging/pupil/measure_pupils.h"
#include "imaging/pupil/mpupils_form.h"

#include "common/dialogs/modal_runner.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace {

class Pupil : public CameraFixture
{
protected:
    void UsePupilLibrary(const QString &Path) { SysIni().WriteString("Libraries", "pupil.dll", Path); }
    // The handler is what makes the measurement available; its texts are collected in Notes in the
    // order they are sent.
    void MakeFrameWithHandler()
    {
        AssignTwoSlots();
        MakeFrame();
        Frame->SetOnPupilNotify([this](const QString &Text) { Notes << Text; });
    }
    QStringList Notes;
};

TEST_F(Pupil, TheEntryShowsWithAHandlerOnly)
{
    AssignTwoSlots();
    MakeFrame();
    Frame->ActivateCamera(1, false);
    EXPECT_FALSE(Frame->miMeasurePupils->isVisible());
    // Setting the handler alone is not checked for an effect: the entry is looked at after the
    // next activation.
    Frame->SetOnPupilNotify([](const QString &) {});
    Changes.clear();
    Frame->ActivateCamera(2, false);
    EXPECT_TRUE(Frame->miMeasurePupils->isVisible());
    EXPECT_TRUE(Frame->miN1->isVisible());
    EXPECT_TRUE(Frame->miMeasurePupils->isEnabled());
    EXPECT_EQ(Changes, (QList<int>{0, 0, 1})) << "joining the snapshot closes once more";
    QImage frame(2, 2, QImage::Format_RGB888);
    frame.fill(Qt::white);
    Devices.Deliver(frame);
    EXPECT_EQ(Frame->Snapshot.size(), QSize(2, 2));
    Frame->CloseCamera();
    EXPECT_FALSE(Frame->miMeasurePupils->isEnabled());
}

TEST_F(Pupil, WithoutTheLibraryOnlyTheMessageShows)
{
    // Both a missing file and a library without the needed entry end in the same message. No
    // notification is sent, so the receiver gets no start without a stop.
    struct TCase
    {
        const char *What;
        QString Path;
    } cases[] = {{"absent", Dir() + "/missing/libpupil.so"},
                 {"without getPupil", QStringLiteral(PUPIL_DOUBLE_WITHOUT_ENTRY)}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        UsePupilLibrary(c.Path);
        MakeFrameWithHandler();
        TRecordingResponder boxes;
        Frame->miMeasurePupilsClick();
        EXPECT_EQ(boxes.Texts(), QStringList{"Pupil measurement function not available."});
        EXPECT_TRUE(Notes.isEmpty());
        // The next case needs a frame made with its own library path.
        Frame.reset();
    }
}

TEST_F(Pupil, TheDialogRunsBetweenTheNotifications)
{
    UsePupilLibrary(QStringLiteral(PUPIL_DOUBLE));
    // Written with a decimal comma, and read as 0.125.
    SysIni().WriteString("Pupils", "Pix2MM", "0,125");
    MakeFrameWithHandler();
    QStringList seen;
    TScopedModalRunner runner([&](QDialog &dialog) {
        auto &d = static_cast<TfmMPupils &>(dialog);
        seen << Notes.join(",") << d.windowTitle() << d.lbPSize->text();
        d.lbPSize->setText("R: 5.5, L: 6.2");
        d.btnRetry->click();
        seen << d.lbPSize->text();
        EXPECT_EQ(d.CameraFrame, Frame.get());
        EXPECT_FLOAT_EQ(d.Measurement->Pix2MM, 0.125f);
        return int(QDialog::Accepted);
    });
    Frame->miMeasurePupilsClick();
    // The first entry was noted inside the dialog: only the start had been sent by then, and the
    // stop follows once the dialog has closed.
    EXPECT_EQ(seen, (QStringList{"PS__START", "Measure pupil sizes", "", "R: 5.5, L: 6.2"})) << "Retry changes nothing";
    EXPECT_EQ(Notes, (QStringList{"PS__START", "PS__STOP"}));
}

TEST_F(Pupil, TheWorkBufferFollowsItsSize)
{
    TMeasurePupils measure;
    EXPECT_EQ(measure.BufferSize(), 0);
    measure.SetBufferSize(640 * 480);
    EXPECT_EQ(measure.BufferSize(), 640 * 480);
    // A negative size is taken as 0 and leaves no buffer.
    measure.SetBufferSize(-1);
    EXPECT_EQ(measure.BufferSize(), 0);
    EXPECT_DOUBLE_EQ(measure.Param1, 0.001);
    EXPECT_EQ(measure.Param3, 4);
}

} // namespace
