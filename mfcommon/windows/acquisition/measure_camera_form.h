#pragma once

#include <QDialog>

class TfrmCamera;

namespace mfwindows {

// "Camera Image": the live eye-camera picture beside the acquisition window, on top of it, so
// that the operator sees the patient's eye during a recording. The camera frame does all camera
// work; the window places it, remembers its own position in cameras.ini and closes the camera
// (illumination off) when it goes.
class TfmCamera : public QDialog
{
    Q_OBJECT

public:
    explicit TfmCamera(QWidget *Parent = nullptr);
    ~TfmCamera() override;

    // None when the cameras are switched off in the configuration or the frame failed.
    TfrmCamera *Frame() const { return frmCamera; }
    // The slot of the open camera, 0 for none.
    int CurrentSlot() const;

    TfrmCamera *frmCamera = nullptr;

private:
    void FormCreate();
    void FormDestroy();
};

// Makes the window, shows it and opens the camera slot (-1: the slot used last, 0: none); the
// caller keeps the window and frees it when the camera is switched off.
TfmCamera *ShowCameraWindow(int Slot, QWidget *Parent = nullptr);

} // namespace mfwindows
