#pragma once

#include "common/log/log_levels.h"
#include "imaging/camera/camera_table.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class TCaptureBackend;
class TExtInifile;
class TIDSCameraSync;
class TMeasurePupils;
class TSmallCPort;
class TVideoWindow;

// The eye-camera frame: the live picture of one of 20 camera slots inside its owner, the
// infrared illumination switched with it, and a menu to choose the slot, set the camera up,
// edit the camera table and measure the pupils.
class TfrmCamera : public QWidget
{
    Q_OBJECT

public:
    using TCameraChangeEvent = std::function<void(TfrmCamera *Sender, int State)>;
    using TQueryActivateEvent = std::function<void(TfrmCamera *Sender, bool &Allow)>;
    using TPupilNotifyEvent = std::function<void(const QString &Text)>;
    using TNewImageEvent = std::function<void(TfrmCamera *Sender)>;

    // Raises what the device enumeration or the configuration raise.
    explicit TfrmCamera(QWidget *Owner);
    ~TfrmCamera() override;

    // Slot -1: the last one of cameras.ini; 0 closes. Raises ECameraError when the slot's
    // device cannot be opened (the camera stays closed, CurrentSlot 0).
    void ActivateCamera(int Slot, bool ShowWait);
    void CloseCamera();
    void RestartCamera();
    bool GetCameraCount() const;
    bool HasCamera() const;
    int FindCameraSlotByName(const QString &Text) const;
    int FirstCameraSlot() const;
    bool HasCameraSlot(int n) const;
    QStringList GetCameraNames() const;
    void SetOnPupilNotify(TPupilNotifyEvent Handler) { OnPupilNotify = std::move(Handler); }
    void BuildCameraMenu();
    // Joins the snapshot of the stream for the pupil measurement; joining closes the camera.
    void SetSnapshotGrabber(bool Join);
    // The capture thread's picture handler (GUI thread).
    void NewIDSImage(const QImage &Bitmap);

    int CurrentSlot = 0;
    bool StreamRunning = false;
    TSmallCPort *IRSwitchPort = nullptr;
    TDeviceList DeviceList;
    TCameraTable CameraTable;
    std::unique_ptr<TExtInifile> CameraIni;
    std::unique_ptr<TCaptureBackend> Backend;
    std::unique_ptr<TIDSCameraSync> CaptureThread;
    std::unique_ptr<TMeasurePupils> PupilMeasure;
    // The last frame of the stream while the snapshot is joined.
    QImage Snapshot;

    TCameraChangeEvent OnCameraChange;
    TQueryActivateEvent OnQueryActivate;
    TPupilNotifyEvent OnPupilNotify;
    TNewImageEvent OnNewImage;

    TVideoWindow *VideoWindowEx;
    QLabel *imgIDS;
    QMenu *pmControl;
    QMenu *miCameras;
    QAction *miSelCamOff;
    QAction *miCamSettings;
    QAction *miControls;
    QAction *miN1;
    QAction *miMeasurePupils;

public slots:
    void miSelectCamera();
    void miControlsClick();
    void miCamSettingsClick();
    void miMeasurePupilsClick();
    void pmControlPopup();

private:
    void BuildDeviceList();
    void ApplyColourSettings();
    void OpenIDS(const TCameraSlot &Slot, int CameraId);
    void OpenCapture(const TCameraSlot &Slot);
    QString ParameterFile(const QString &Device) const;
    void SetIllumination(bool On);
    // A configured slot whose camera is lit through the infrared switch module (a Ganzfeld
    // camera is not).
    bool NeedsIllumination() const;
    // Finds and opens the switch module, switched off, once such a camera is configured.
    void OpenIRSwitch();
    void ShowContextMenu(const QPoint &Pos);

    int m_captureDevices = 0; // entries 1..m_captureDevices are the backend's
    bool m_snapshotJoined = false;
};

// The frame, or none when diroduro.ini Controls/NoCameras is set or its construction failed
// (shown in a box unless Silent).
TfrmCamera *CreateCameraFrame(QWidget *Owner, bool Silent);
