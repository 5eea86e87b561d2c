/*
 * Runs one eye camera at a time inside a frame widget, on one of two paths: a capture backend that
 * pushes frames into VideoWindowEx, or the IDS capture thread that delivers pictures to imgIDS.
 * The constructor lists the devices, reads the slot table against them and builds the menu.
 * ActivateCamera closes what is open, switches the infrared light on and opens the slot's device;
 * CloseCamera reverses this and also serves table edits, errors and destruction. CurrentSlot
 * becomes nonzero only after an open has succeeded, and restarting and colour settings rely on
 * that.
 */
#include "imaging/camera/camera_form.h"

#include "imaging/camera/cam_settings_form.h"
#include "imaging/camera/camera_slot_rules.h"
#include "imaging/camera/capture_backend.h"
#include "imaging/camera/controls/video_window.h"
#include "imaging/camera/ds_ctrls_form.h"
#include "imaging/ids/ids_camera_sync.h"
#include "imaging/ids/ueye_h.h"
#include "imaging/pupil/measure_pupils.h"
#include "imaging/pupil/mpupils_form.h"

#include "common/config/com_ports.h"
#include "common/config/general_data.h"
#include "common/dialogs/conf_dlg_form.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/serial/small_cport.h"
#include "platform/delphi/format.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStackedLayout>

namespace {
const QString kControls = QStringLiteral("Controls");
const QString kLast = QStringLiteral("Last");
constexpr const char *kIRSwitchProduct = "9C7E";
constexpr uint32_t kIRSwitchBaud = 19200;

void Log(const QString &Text)
{
    WriteDebugLine(kLogVideo, Text);
}

// Reads one colour value with the current one as default; a value outside its range is ignored.
void ReadColour(const TExtInifile &Ini, const QString &Section, const char *Key, int Min, int Max, int &Value)
{
    const int stored = Ini.ReadInteger(Section, QLatin1String(Key), Value);
    if (stored >= Min && stored <= Max) Value = stored;
}
} // namespace

TfrmCamera::TfrmCamera(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("frmCamera"));
    VideoWindowEx = new TVideoWindow(this);
    imgIDS = new QLabel(this);
    imgIDS->setObjectName(QStringLiteral("imgIDS"));
    imgIDS->setScaledContents(true);
    auto *layout = new QStackedLayout(this);
    // Both picture widgets lie on top of each other; the open path shows the one it feeds and the
    // other stays hidden.
    layout->setStackingMode(QStackedLayout::StackAll);
    layout->addWidget(VideoWindowEx);
    layout->addWidget(imgIDS);

    pmControl = new QMenu(this);
    pmControl->setObjectName(QStringLiteral("pmControl"));
    miCameras = pmControl->addMenu(QStringLiteral("Camera"));
    miCameras->setObjectName(QStringLiteral("miCameras"));
    miCameras->menuAction()->setObjectName(QStringLiteral("miCamerasItem"));
    miSelCamOff = miCameras->addAction(QStringLiteral("Off"));
    miSelCamOff->setObjectName(QStringLiteral("miSelCamOff"));
    miSelCamOff->setData(0);
    miCamSettings = pmControl->addAction(QStringLiteral("Camera Settings..."));
    miCamSettings->setObjectName(QStringLiteral("miCamSettings"));
    miControls = pmControl->addAction(QStringLiteral("Configuration..."));
    miControls->setObjectName(QStringLiteral("miControls"));
    miN1 = pmControl->addSeparator();
    miN1->setObjectName(QStringLiteral("miN1"));
    miMeasurePupils = pmControl->addAction(QStringLiteral("Measure Pupil(s)"));
    miMeasurePupils->setObjectName(QStringLiteral("miMeasurePupils"));
    miN1->setVisible(false);
    miMeasurePupils->setVisible(false);
    connect(miSelCamOff, &QAction::triggered, this, &TfrmCamera::miSelectCamera);
    connect(miCamSettings, &QAction::triggered, this, &TfrmCamera::miCamSettingsClick);
    connect(miControls, &QAction::triggered, this, &TfrmCamera::miControlsClick);
    connect(miMeasurePupils, &QAction::triggered, this, &TfrmCamera::miMeasurePupilsClick);
    connect(pmControl, &QMenu::aboutToShow, this, &TfrmCamera::pmControlPopup);
    for (QWidget *w :
         {static_cast<QWidget *>(this), static_cast<QWidget *>(VideoWindowEx), static_cast<QWidget *>(imgIDS)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { ShowContextMenu(w->mapTo(this, pos)); });
    }

    CameraIni = OpenExtIniFile(ExistingNameIn(GeneralData().BasePath, QStringLiteral("cameras.ini")), 0);
    Backend = CreateCaptureBackend();
    // The window gets each frame; the snapshot is kept only while it is joined.
    Backend->SetOnFrame([this](const QImage &Frame) {
        if (m_snapshotJoined) Snapshot = Frame;
        VideoWindowEx->ShowFrame(Frame);
    });

    // The IDS library renumbers its cameras before they are listed, so the names hold.
    if (!ProgramUEye()) {
        ProgramUEye() = std::make_shared<TuEyeH>();
        ProgramUEye()->MakeCameraIdsUnique();
    }
    // The order matters: the table is read against DeviceList, and the switch module is looked for
    // only if that table holds a slot that needs it.
    BuildDeviceList();
    ReadCameraTable(*CameraIni, CameraTable, DeviceList);
    OpenIRSwitch();

    if (CameraTable.MenuOnly) {
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();
        miControls->setVisible(program.contains(QLatin1String("ruziva")));
    }
    VideoWindowEx->hide();
    imgIDS->hide();
    BuildCameraMenu();

    // Without the IDS library there is no thread, and ActivateCamera then takes the capture path
    // for any slot.
    if (!CaptureThread && ProgramUEye()->IsAvailable())
        CaptureThread = std::make_unique<TIDSCameraSync>(ProgramUEye(), this,
                                                         [this](const QImage &Bitmap) { NewIDSImage(Bitmap); });
    // Registered last: when a step above throws, the destructor does not run, so nothing would
    // unregister the frame.
    RegisterForm(this);
}

// The change handler is cleared first, so CloseCamera does not call back into an owner that may
// itself be going away. The capture thread is released before the program-wide IDS library it was
// created with.
TfrmCamera::~TfrmCamera()
{
    UnregisterForm(this);
    OnCameraChange = nullptr;
    CloseCamera();
    CaptureThread.reset();
    Backend.reset();
    PupilMeasure.reset();
    ProgramUEye().reset();
}

// The position in DeviceList is the device number a slot stores: 0 is "Off", then come the
// backend's devices, then the IDS cameras. With two capture devices and one IDS camera, the IDS
// camera is number 3. Unusable devices keep their place without formats, so that number minus one
// remains the backend's own index.
void TfrmCamera::BuildDeviceList()
{
    DeviceList.clear();
    DeviceList << TDeviceEntry{TranslateText(QStringLiteral("Off")), std::nullopt};
    const QList<TCaptureDeviceInfo> devices = Backend->Devices();
    m_captureDevices = int(devices.size());
    for (const TCaptureDeviceInfo &device : devices) {
        if (device.Usable) {
            DeviceList << TDeviceEntry{device.Name, device.Formats};
            Log(QStringLiteral("add video device: ") + device.Name);
        } else {
            DeviceList << TDeviceEntry{kDeviceNotAvailable + device.Name, std::nullopt};
            Log(kDeviceNotAvailable + device.Name);
        }
    }
    QList<TuEyeCamera> cameras;
    if (ProgramUEye()->GetCameraList(cameras) == 0)
        for (const TuEyeCamera &camera : cameras) {
            const QString name = camera.Model + QLatin1Char('_') + camera.SerialNo;
            // The single format entry makes an IDS camera count as present wherever a device
            // without formats is treated as missing.
            DeviceList << TDeviceEntry{name, QStringList{QStringLiteral("Y800 8-bit mono")}};
            Log(QStringLiteral("add video device: ") + name);
        }
}

void TfrmCamera::ActivateCamera(int Slot, bool ShowWait)
{
    int n = Slot;
    if (n == -1) n = CameraIni->ReadInteger(kControls, kLast, 0);
    // Slot 0 closes even when nothing is open, and the slot already running is left alone. Any
    // other slot first closes the current camera, so the refusals and errors further down leave no
    // camera open.
    if (n == 0 || n != CurrentSlot)
        CloseCamera();
    else
        return;
    // A slot above the last one is treated as 0; the previous camera is already closed by now.
    if (n > kCameraSlots) n = 0;
    if (n < 1 || CameraTable.Slot(n).Index <= 0) return;
    const TCameraSlot slot = CameraTable.Slot(n);
    Log(Format(QStringLiteral("activate camera %d (%s), cfg idx %d"), {n, slot.Device, slot.MType}));
    // The handler can veto the start, but only after the old camera has been closed.
    if (OnQueryActivate) {
        bool allow = true;
        OnQueryActivate(this, allow);
        if (!allow) return;
    }
    // The first join closes the camera, which also switches the light off, so it has to come
    // before the light and the device are started.
    if (OnPupilNotify) SetSnapshotGrabber(true);
    miN1->setVisible(bool(OnPupilNotify));
    miMeasurePupils->setVisible(bool(OnPupilNotify));
    miMeasurePupils->setEnabled(bool(OnPupilNotify));
    // The light goes on before the device is opened; the catch block below switches it off again
    // if opening fails.
    if (IRSwitchPort && !GetCameraName(n).contains(QLatin1String("Ganzfeld"))) {
        IRSwitchPort->SetRTS(true);
        Log(QStringLiteral("IR switch module: RTS on"));
    }
    std::unique_ptr<TfmConfDlg> wait;
    if (ShowWait) {
        wait = ShowInfoWindow(QStringLiteral("Starting IR camera, please wait..."), -1, -1);
        // Lets the wait window paint before the device is opened; the window goes away when this
        // method returns or throws.
        QCoreApplication::processEvents();
    }
    imgIDS->hide();
    VideoWindowEx->hide();
    int cameraId = 0;
    try {
        // The IDS path needs the library, a camera with this serial and the thread. If one is
        // lacking, OpenCapture decides, and it refuses device numbers beyond the backend's own.
        if (ProgramUEye() && ProgramUEye()->FindCameraBySerial(slot.Device, cameraId) && CaptureThread)
            OpenIDS(slot, cameraId);
        else
            OpenCapture(slot);
    } catch (...) {
        // No picture, no illumination.
        SetIllumination(false);
        throw;
    }
    // Set only after the open succeeded, and before ApplyColourSettings, which returns at once
    // while the slot is 0.
    CurrentSlot = n;
    ApplyColourSettings();
    if (OnCameraChange) OnCameraChange(this, 1);
    // Stored only for a camera that started. Choosing "Off" returns earlier and leaves the entry
    // alone, so slot -1 later brings back the last working camera.
    CameraIni->WriteInteger(kControls, kLast, n);
}

// The parameter file and camera id are set before the paused thread resumes. An empty file name is
// passed when the device has no file of its own.
void TfrmCamera::OpenIDS(const TCameraSlot &Slot, int CameraId)
{
    const QString file = ParameterFile(Slot.Device);
    CaptureThread->SetParameterFile(QFileInfo::exists(file) ? file : QString());
    CaptureThread->SetCameraId(CameraId);
    CaptureThread->Resume();
    imgIDS->show();
}

// Slot numbers count from 1 and backend devices from 0: with two capture devices, Index 2 opens
// backend device 1, while Index 3 belongs to an IDS camera and raises the error.
void TfrmCamera::OpenCapture(const TCameraSlot &Slot)
{
    if (Slot.Index > m_captureDevices)
        throw ECameraError(TranslateText(QStringLiteral("Camera not found: ")) + Slot.Device);
    StreamRunning = false;
    QString error;
    if (!Backend->Open(Slot.Index - 1, Slot.MType, error)) throw ECameraError(error);
    StreamRunning = true;
    Log(QStringLiteral("Video stream started"));
    VideoWindowEx->show();
}

QString TfrmCamera::ParameterFile(const QString &Device) const
{
    // A device name is outside text: made a plain file name so it stays in the base folder.
    return ExistingNameIn(GeneralData().BasePath, MakeValidFileName(Device) + QStringLiteral(".ini"));
}

// Only the capture path has colour settings, read from one section per slot, such as CC_3 for slot
// 3. A missing or out-of-range entry leaves the value the window already holds.
void TfrmCamera::ApplyColourSettings()
{
    if (CurrentSlot <= 0 || !Backend->IsOpen()) return;
    const QString section = QStringLiteral("CC_") + QString::number(CurrentSlot);
    TColourSettings &c = VideoWindowEx->ColourControl;
    ReadColour(*CameraIni, section, "Brightness", TColourSettings::BrightnessMin, TColourSettings::BrightnessMax,
               c.Brightness);
    ReadColour(*CameraIni, section, "Contrast", TColourSettings::ContrastMin, TColourSettings::ContrastMax, c.Contrast);
    ReadColour(*CameraIni, section, "Hue", TColourSettings::HueMin, TColourSettings::HueMax, c.Hue);
    ReadColour(*CameraIni, section, "Saturation", TColourSettings::SaturationMin, TColourSettings::SaturationMax,
               c.Saturation);
    // Comes after the stored values are read, so that it overrides the saturation from the file.
    if (!CameraTable.AllowColored) c.Saturation = 0;
}

// May be called with nothing open: each step checks its object or is harmless to repeat, but
// OnCameraChange is told state 0 every time. The thread is only paused, so OpenIDS can resume it.
// The pupil menu item stays disabled until ActivateCamera enables it again.
void TfrmCamera::CloseCamera()
{
    Log(QStringLiteral("close cam ") + QString::number(CurrentSlot));
    miMeasurePupils->setEnabled(false);
    if (Backend && Backend->IsOpen()) Backend->Close();
    if (StreamRunning) Log(QStringLiteral("Video stream stopped"));
    StreamRunning = false;
    CurrentSlot = 0;
    VideoWindowEx->hide();
    VideoWindowEx->Clear();
    imgIDS->hide();
    if (CaptureThread) CaptureThread->Pause();
    SetIllumination(false);
    if (OnCameraChange) OnCameraChange(this, 0);
}

bool TfrmCamera::NeedsIllumination() const
{
    for (int n = 1; n <= kCameraSlots; ++n)
        if (CameraTable.Slot(n).Index > 0 && !GetCameraName(n).contains(QLatin1String("Ganzfeld"))) return true;
    return false;
}

// Called at construction and again after the table was edited. An open port is kept, even if no
// slot needs it any more.
void TfrmCamera::OpenIRSwitch()
{
    // Listing the serial ports is slow; only a camera that is lit through the module needs it.
    if (IRSwitchPort || !NeedsIllumination()) return;
    bool found = false;
    QString port;
    FindFtdiComPort(QLatin1String(kIRSwitchProduct), found, port);
    if (!found || port == QLatin1String("?")) return;
    IRSwitchPort = new TSmallCPort(this);
    Log(QStringLiteral("found IR switch module at ") + port);
    IRSwitchPort->SetLineParams(kIRSwitchBaud, 8, 0, 0, false, false);
    IRSwitchPort->Open(port);
    // IRSwitchPort is either null or an open port; the callers test only the pointer before they
    // set RTS.
    if (!IRSwitchPort->IsOpen()) {
        delete IRSwitchPort;
        IRSwitchPort = nullptr;
    } else {
        // The light starts switched off and is turned on by ActivateCamera.
        IRSwitchPort->SetRTS(false);
    }
}

void TfrmCamera::SetIllumination(bool On)
{
    if (!IRSwitchPort) return;
    IRSwitchPort->SetRTS(On);
    Log(On ? QStringLiteral("IR switch module: RTS on") : QStringLiteral("IR switch module: RTS off"));
}

void TfrmCamera::RestartCamera()
{
    if (CurrentSlot <= 0) return;
    // Copied first because CloseCamera resets CurrentSlot to 0. With that reset, ActivateCamera
    // does not take the slot for one already running and return early.
    const int slot = CurrentSlot;
    CloseCamera();
    ActivateCamera(slot, false);
}

// Despite the name it answers yes or no: true once one listed device has formats, which leaves out
// "Off" and the unavailable ones.
bool TfrmCamera::GetCameraCount() const
{
    for (const TDeviceEntry &entry : DeviceList)
        if (entry.Formats) return true;
    return false;
}

// Needs both a usable device and a configured slot, but does not check that the two belong
// together.
bool TfrmCamera::HasCamera() const
{
    if (!GetCameraCount()) return false;
    for (const TCameraSlot &slot : CameraTable.Slots)
        if (slot.Index > 0) return true;
    return false;
}

// Searches the menu texts after the fixed "Off" entry; the first one containing the translated
// text wins. The result is the slot number stored in the entry, not its position: with slots 2 and
// 5 configured, a match on the second camera entry gives 5. No match gives 0.
int TfrmCamera::FindCameraSlotByName(const QString &Text) const
{
    const QString wanted = TranslateText(Text);
    const QList<QAction *> entries = miCameras->actions();
    for (qsizetype i = 1; i < entries.size(); ++i)
        if (entries.at(i)->text().contains(wanted)) return entries.at(i)->data().toInt();
    return 0;
}

int TfrmCamera::FirstCameraSlot() const
{
    const QList<QAction *> entries = miCameras->actions();
    // The menu is filled in ascending slot order, so entry 1 is the lowest configured slot.
    return entries.size() > 1 ? entries.at(1)->data().toInt() : 0;
}

bool TfrmCamera::HasCameraSlot(int n) const
{
    const QList<QAction *> entries = miCameras->actions();
    for (qsizetype i = 1; i < entries.size(); ++i)
        if (entries.at(i)->data().toInt() == n) return true;
    return false;
}

QStringList TfrmCamera::GetCameraNames() const
{
    const QString off = TranslateText(QStringLiteral("Off"));
    QStringList names{off};
    for (int n = 1; n <= kCameraSlots; ++n) {
        const QString name = GetCameraName(n);
        // Slots named "Off" are skipped, so a position in this list is not a slot number.
        if (name != off) names << name;
    }
    return names;
}

// Entry 0, "Off", is kept and the rest is rebuilt from CameraTable. The loop walks a copy of the
// action list, so removing entries does not shift it. removeAction does not free an action, hence
// the delete.
void TfrmCamera::BuildCameraMenu()
{
    const QList<QAction *> entries = miCameras->actions();
    for (qsizetype i = 1; i < entries.size(); ++i) {
        miCameras->removeAction(entries.at(i));
        delete entries.at(i);
    }
    for (int n = 1; n <= kCameraSlots; ++n) {
        if (CameraTable.Slot(n).Index <= 0) continue;
        QAction *entry = miCameras->addAction(GetCameraName(n));
        entry->setData(n);
        connect(entry, &QAction::triggered, this, &TfrmCamera::miSelectCamera);
    }
}

// Nothing happens when the state is unchanged, so only the first join closes the camera. The old
// snapshot is dropped on either change.
void TfrmCamera::SetSnapshotGrabber(bool Join)
{
    if (Join == m_snapshotJoined) return;
    m_snapshotJoined = Join;
    Snapshot = QImage();
    if (Join) CloseCamera();
}

// Shared by "Off" and the slot entries, which carry their slot number as data. A call without a
// sending action counts as 0 and closes the camera.
void TfrmCamera::miSelectCamera()
{
    auto *entry = qobject_cast<QAction *>(sender());
    const int slot = entry ? entry->data().toInt() : 0;
    try {
        ActivateCamera(slot, false);
    } catch (const std::exception &e) {
        // A menu handler must not pass an error on into the event loop.
        CloseCamera();
        ShowMessageText(TranslateText(QStringLiteral("Unable to start the camera.")) + QLatin1Char('\n') +
                        QString::fromUtf8(e.what()));
    }
}

void TfrmCamera::miControlsClick()
{
    // The camera is closed before the table changes beneath it, and it stays closed afterwards
    // until a slot is chosen again.
    CloseCamera();
    ReadCameraTable(*CameraIni, CameraTable, DeviceList);
    if (EditCameraTable(CameraTable, this)) WriteCameraTable(*CameraIni, CameraTable, DeviceList);
    // The edit may have added the first slot that needs the light, so the module is looked for
    // again.
    OpenIRSwitch();
    BuildCameraMenu();
}

void TfrmCamera::miCamSettingsClick()
{
    if (!VideoWindowEx->isVisible() || !Backend->IsOpen()) return;
    TfmCamSettings dialog(*Backend, this);
    dialog.Run();
}

// The measuring object is created on first use and kept until the frame is destroyed. The start
// and stop notices bracket the dialog, whose inner scope ends it before the stop notice goes out.
void TfrmCamera::miMeasurePupilsClick()
{
    if (!PupilMeasure) PupilMeasure = std::make_unique<TMeasurePupils>();
    if (!PupilMeasure->IsAvailable()) {
        ShowTranslatedMessage(QStringLiteral("Pupil measurement function not available."));
        return;
    }
    if (OnPupilNotify) OnPupilNotify(QStringLiteral("PS__START"));
    {
        TfmMPupils dialog(this);
        ShowPupilDialog(dialog, this, PupilMeasure.get());
    }
    if (OnPupilNotify) OnPupilNotify(QStringLiteral("PS__STOP"));
}

void TfrmCamera::pmControlPopup()
{
    // The IDS settings dialog has no counterpart here: only a capture device has settings.
    miCamSettings->setEnabled(VideoWindowEx->isVisible());
}

// Pos is in frame coordinates; the handlers connected in the constructor map it from the clicked
// child first.
void TfrmCamera::ShowContextMenu(const QPoint &Pos)
{
    pmControl->popup(mapToGlobal(Pos));
}

// The try block also covers OnNewImage, so an exception from that handler is dropped as well.
void TfrmCamera::NewIDSImage(const QImage &Bitmap)
{
    try {
        if (!CaptureThread) return;
        imgIDS->setPixmap(QPixmap::fromImage(CaptureThread->GetBitmap(Bitmap)));
        if (OnNewImage) OnNewImage(this);
    } catch (...) {
        // A picture that cannot be shown is skipped; the next one follows.
    }
}

// Callers have to expect a null result. A failed construction is cleaned up by the new expression,
// so there is nothing to delete here.
TfrmCamera *CreateCameraFrame(QWidget *Owner, bool Silent)
{
    if (TExtInifile *ini = GeneralData().SysIni)
        if (ini->ReadOrAddBool(kControls, QStringLiteral("NoCameras"), false)) return nullptr;
    try {
        return new TfrmCamera(Owner);
    } catch (const std::exception &e) {
        if (!Silent)
            ShowMessageText(TranslateText(QStringLiteral("Unable to create IR Camera frame.")) + QLatin1Char('\n') +
                            TranslateText(QStringLiteral("Error: ")) + QString::fromUtf8(e.what()));
        return nullptr;
    }
}
