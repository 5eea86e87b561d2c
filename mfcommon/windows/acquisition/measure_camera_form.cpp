/*
 * Shows the live camera picture in a small tool window that stays on top. The window wraps a
 * camera frame, restores its position from the frame's ini file when built and stores it there
 * when destroyed. ShowCameraWindow builds the window, shows it and only then starts the camera, so
 * a camera that fails still leaves an open window.
 */
#include "mfcommon/windows/acquisition/measure_camera_form.h"

#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "imaging/camera/camera_form.h"
#include "imaging/camera/capture_backend.h"

#include <QVBoxLayout>

namespace mfwindows {

namespace {
const QString kFormPos = QStringLiteral("FormPos");
constexpr int kDefaultPos = 100;
// The frame's own picture size, which the window fits.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
} // namespace

TfmCamera::TfmCamera(QWidget *Parent) : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmCamera"));
    setWindowTitle(TranslateText(QStringLiteral("Camera Image")));
    FormCreate();
}

TfmCamera::~TfmCamera()
{
    FormDestroy();
}

void TfmCamera::FormCreate()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The frame can be null; the window then opens empty at the default position, and the other
    // methods test for it.
    frmCamera = CreateCameraFrame(this, false);
    int left = kDefaultPos;
    int top = kDefaultPos;
    if (frmCamera) {
        layout->addWidget(frmCamera);
        if (frmCamera->CameraIni) {
            left = frmCamera->CameraIni->ReadInteger(kFormPos, QStringLiteral("Left"), kDefaultPos);
            top = frmCamera->CameraIni->ReadInteger(kFormPos, QStringLiteral("Top"), kDefaultPos);
        }
    }
    resize(kPictureWidth, kPictureHeight);
    move(left, top);
}

void TfmCamera::FormDestroy()
{
    if (!frmCamera) return;
    if (frmCamera->CameraIni) {
        // The position is written first, because the ini file is reached through the frame, which
        // is closed and deleted below.
        frmCamera->CameraIni->WriteInteger(kFormPos, QStringLiteral("Left"), x());
        frmCamera->CameraIni->WriteInteger(kFormPos, QStringLiteral("Top"), y());
    }
    frmCamera->CloseCamera();
    delete frmCamera;
    frmCamera = nullptr;
}

int TfmCamera::CurrentSlot() const
{
    // Without a frame the slot is reported as 0.
    return frmCamera ? frmCamera->CurrentSlot : 0;
}

TfmCamera *ShowCameraWindow(int Slot, QWidget *Parent)
{
    // The window belongs to Parent; without one, the caller has to delete it.
    auto *window = new TfmCamera(Parent);
    window->show();
    if (TfrmCamera *frame = window->Frame()) {
        try {
            frame->ActivateCamera(Slot, false);
        } catch (const ECameraError &Error) {
            // The window stays with a closed camera; the operator learns why.
            WriteDebugLine(kLogVideo, QStringLiteral("IR camera not started: ") + Error.Message());
            ShowMessageText(Error.Message());
        }
    }
    return window;
}

} // namespace mfwindows
