/*
 * Builds the infrared frame's window and drives its camera, live picture, snapshot series,
 * parameter list and scaling. CameraSetup opens the camera, applies the stored parameters and sets
 * m_cameraOpen, which StartLive and StopLive obey. Setup then prepares a patient, applies the
 * stored scale and starts Timer1; a tick pulls a picture into m_frameBitmap, shows it and, while a
 * series is wanted, saves the pictures that are due. btnShotClick only sets the counters for that,
 * so a series advances only while the timer runs. Parameters saved by btnSaveCParamsClick are read
 * back by the next CameraSetup under the same keys.
 */
#include "imaging/fundus/vc_img_form.h"

#include "common/config/general_data.h"
#include "common/controls/edge_layout.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/handler_guard.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "imaging/firewire/avt_camera.h"
#include "imaging/fundus/fundus_settings.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/clock/clock.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Serves both as the name given to the base frame and as the configuration section that holds the
// scale.
const QString sVisucam = QStringLiteral("Visucam");
constexpr int kTimerMs = 100;
// The rate is shown anew after this many pictures, so about every 20 * 100 ms = 2 s when each tick
// brings one.
constexpr int kRateTicks = 20;
constexpr int kDesignWidth = 653;
// Equals the height SetScale gives at the smallest scale: 50 percent of 480 is 240, plus 58 makes
// 298.
constexpr int kDesignHeight = 298;
constexpr int kPicWidth = 640;
constexpr int kPicHeight = 480;
constexpr int kSliderMinimum = 40;

// A camera's section of the configuration; its name must not end the section or the line.
QString CameraSection(const QString &Name)
{
    QString section = Name;
    // A name such as Cam[1] gives the section Cam_1_. Names that differ only in these characters
    // share one section.
    for (QChar c : {QLatin1Char('['), QLatin1Char(']'), QLatin1Char('\r'), QLatin1Char('\n')})
        section.replace(c, QLatin1Char('_'));
    return section;
}

// The pointer may be null, so code here that reads or writes through it checks first, then uses a
// default or skips the write.
TExtInifile *SysIni()
{
    return GeneralData().SysIni;
}

// A count of a series box: 1 when not a number or below 1.
int CountOf(const QLineEdit *Edit)
{
    bool ok = false;
    const int n = Edit->text().trimmed().toInt(&ok);
    // btnShotClick relies on at least 1: with 0 wanted, Timer1Timer would never enter the series
    // branch and so never enable the button again.
    return ok && n >= 1 ? n : 1;
}
} // namespace

TfrVCImg::TfrVCImg(TDM1 &Module, QWidget *Owner) : TFundusFrame(Module, Owner, sVisucam, TGridGrowth::AboutCentre)
{
    setObjectName(QStringLiteral("frVCImg"));
    setMaximumWidth(kDesignWidth);
    resize(kDesignWidth, kDesignHeight);

    pcIRImg = Named(new QTabWidget(this), "pcIRImg");
    auto *irPage = NamedPage(pcIRImg, "tsIRImage", QStringLiteral("IR Image"));
    imGrab->setParent(irPage);
    // Without a parent until the fundus page exists, which takes it over further down.
    imFundus->setParent(nullptr);
    MakeGrid(false);
    opRunning = NamedLabel(imGrab, "opRunning", QStringLiteral("R"));
    opRunning->setStyleSheet(QStringLiteral("color: white; background-color: maroon;"));
    opRunning->setAlignment(Qt::AlignCenter);
    (new TEdgeLayout(imGrab))->AddAnchored(opRunning, Qt::TopEdge | Qt::LeftEdge, QMargins());
    lbStat = NamedLabel(irPage, "lbStat", QStringLiteral("fps: 00.0"));
    lbFrames = NamedLabel(irPage, "lbFrames", QStringLiteral("Frames"));
    auto *status = new QHBoxLayout;
    status->addWidget(lbStat);
    status->addWidget(lbFrames, 1);
    auto *irLayout = new QVBoxLayout(irPage);
    irLayout->setContentsMargins(0, 0, 0, 0);
    irLayout->addWidget(imGrab, 1);
    irLayout->addLayout(status);

    pcVCam = Named(new QTabWidget(this), "pcVCam");
    pcVCam->setMinimumSize(329, 296);
    auto *fundusPage = NamedPage(pcVCam, "tsFundus", QStringLiteral("Fundus Image"));
    imFundus->setParent(fundusPage);
    paFundus = NamedLabel(fundusPage, "paFundus");
    paFundus->setAlignment(Qt::AlignCenter);
    btnImgTake = NamedButton(fundusPage, "btnImgTake", QStringLiteral("Image takeover..."));
    Button2 = NamedButton(fundusPage, "Button2", QStringLiteral("Patient images..."));
    auto *fundusButtons = new QHBoxLayout;
    fundusButtons->addWidget(btnImgTake);
    fundusButtons->addWidget(Button2);
    auto *fundusLayout = new QVBoxLayout(fundusPage);
    fundusLayout->addWidget(imFundus, 1);
    fundusLayout->addWidget(paFundus);
    fundusLayout->addLayout(fundusButtons);

    auto *shotsPage = NamedPage(pcVCam, "tsSnapshots", QStringLiteral("IR Snapshots"));
    edShots = NamedEdit(shotsPage, "edShots", QStringLiteral("1"));
    edGap = NamedEdit(shotsPage, "edGap", QStringLiteral("1"));
    btnShot = NamedButton(shotsPage, "btnShot", QStringLiteral("Shot"));
    auto *shotsLayout = new QFormLayout(shotsPage);
    shotsLayout->addRow(QStringLiteral("Shot # images"), edShots);
    shotsLayout->addRow(QStringLiteral("Every x-th frame"), edGap);
    shotsLayout->addRow(btnShot);

    auto *camPage = NamedPage(pcVCam, "tsCamControls", QStringLiteral("Cam Controls"));
    lbCamID = NamedLabel(camPage, "lbCamID", QStringLiteral("Camera Parameters"));
    lbCamParams = Named(new QListWidget(camPage), "lbCamParams");
    lbCurrParam = NamedLabel(camPage, "lbCurrParam", QStringLiteral("Value"));
    tbCamParam = Named(new QSlider(Qt::Horizontal, camPage), "tbCamParam");
    cbAutoParam = NamedCheck(camPage, "cbAutoParam", QStringLiteral("Auto"));
    btnSaveCParams = NamedButton(camPage, "btnSaveCParams", QStringLiteral("Save All"));
    cbEnbl = NamedCheck(camPage, "cbEnbl", QStringLiteral("Show hexagon grid"));
    cbEnbl->setChecked(true);
    QGridLayout *grid = MakeGridButtons(camPage, QStringLiteral(" Hexagon grid: scale, position setup"));
    edScale = NamedEdit(gbGridPos, "edScale");
    edScale->setMaxLength(3);
    Button1 = NamedButton(gbGridPos, "Button1", QStringLiteral("Set"));
    grid->addWidget(new QLabel(QStringLiteral("IR Image scale"), gbGridPos), 3, 0, 1, 2);
    grid->addWidget(edScale, 3, 2);
    grid->addWidget(Button1, 3, 3);
    auto *paramRow = new QHBoxLayout;
    paramRow->addWidget(tbCamParam, 1);
    paramRow->addWidget(cbAutoParam);
    auto *camLeft = new QVBoxLayout;
    camLeft->addWidget(lbCamID);
    camLeft->addWidget(lbCamParams, 1);
    camLeft->addWidget(lbCurrParam);
    camLeft->addLayout(paramRow);
    camLeft->addWidget(btnSaveCParams);
    auto *camRight = new QVBoxLayout;
    camRight->addWidget(cbEnbl);
    camRight->addWidget(gbGridPos);
    camRight->addStretch(1);
    // The camera's name may wrap, so the grid group keeps the room for its title.
    lbCamID->setWordWrap(true);
    auto *camLayout = new QHBoxLayout(camPage);
    camLayout->setContentsMargins(0, 0, 0, 0);
    camLayout->setSpacing(2);
    tbCamParam->setMinimumWidth(kSliderMinimum);
    camLayout->addLayout(camLeft, 1);
    camLayout->addLayout(camRight);

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(kTimerMs);

    // Connected only after the pages are built: the first page added to pcVCam changes its current
    // index, which would otherwise already run pcVCamChange.
    connect(Timer1, &QTimer::timeout, this, &TfrVCImg::Timer1Timer);
    connect(btnShot, &QPushButton::clicked, this, &TfrVCImg::btnShotClick);
    connect(btnImgTake, &QPushButton::clicked, this, &TfrVCImg::btnImgTakeClick);
    connect(Button2, &QPushButton::clicked, this, &TfrVCImg::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TfrVCImg::Button1Click);
    connect(cbEnbl, &QCheckBox::clicked, this, &TfrVCImg::cbEnblClick);
    connect(lbCamParams, &QListWidget::currentRowChanged, this, &TfrVCImg::lbCamParamsClick);
    // Unlike the check box's clicked, valueChanged also fires when code moves the slider, so code
    // that does so has to block it.
    connect(tbCamParam, &QSlider::valueChanged, this, &TfrVCImg::tbCamParamChange);
    connect(cbAutoParam, &QCheckBox::clicked, this, &TfrVCImg::cbAutoParamClick);
    connect(btnSaveCParams, &QPushButton::clicked, this, &TfrVCImg::btnSaveCParamsClick);
    connect(pcVCam, &QTabWidget::currentChanged, this, &TfrVCImg::pcVCamChange);

    // A black picture of the full design size stands in until the first frame arrives, both on
    // screen and in m_frameBitmap.
    QImage picture(kPicWidth, kPicHeight, QImage::Format_Grayscale8);
    picture.fill(0);
    imGrab->SetPicture(picture);
    LoadGrid();
    m_frameBitmap = picture;
    m_camera = std::make_unique<TAVTCamera>();
    // Set before CameraSetup, the first user of the camera. The bare this is enough, since the
    // form owns the camera.
    m_camera->OnError = [this](TAVTCamera *) { CameraError(); };
    // The IR picture at the left with the width its scale gives, the device pages beside it.
    m_frame = new TEdgeLayout(this, 0, 1);
    // Starts at 653 - 329 - 1 = 323 pixels; SetScale sets this extent again.
    m_frame->AddWidget(pcIRImg, TEdge::Left, kDesignWidth - pcVCam->minimumWidth() - 1);
    m_frame->AddWidget(pcVCam, TEdge::Client);
    RegisterForm(this);
    CameraSetup();
}

TfrVCImg::~TfrVCImg()
{
    // Stops the timer and the capture while m_camera still exists; the members are destroyed only
    // after this body.
    StopLive();
    UnregisterForm(this);
}

// Answers a camera error with a fresh set-up, which brings m_cameraOpen and the widgets in line
// with the camera's state. Without the check, an error raised inside CameraSetup would call it
// again from within itself.
void TfrVCImg::CameraError()
{
    // A failure while the set-up runs is the set-up's own.
    if (!m_inSetup) CameraSetup();
}

// Can run repeatedly: the library is opened only if it is not open yet, and the list is cleared
// and filled again. The camera's real state is read back into m_cameraOpen afterwards, so a failed
// library or camera ends in the branch without a camera.
void TfrVCImg::CameraSetup()
{
    m_inSetup = true;
    if (!m_camera->IsLibraryOpen()) m_camera->OpenLibrary();
    if (m_camera->IsLibraryOpen()) {
        paFundus->clear();
        if (m_camera->CameraCount() >= 1) m_camera->OpenConfiguredCamera(SysIni());
    } else {
        paFundus->setText(QStringLiteral("VISCAM IR: ") + m_camera->LastError());
    }
    m_cameraOpen = m_camera->IsCameraOpen();
    {
        // Clearing or filling the list may change its current row, which would run
        // lbCamParamsClick on a half-built list. It is called once at the end instead.
        const QSignalBlocker blocker(lbCamParams);
        lbCamParams->clear();
    }
    if (m_cameraOpen) {
        const QString name = m_camera->GetDeviceName();
        const QString section = CameraSection(name);
        lbCamID->setText(name + QLatin1Char(' ') + TranslateText(QStringLiteral("Parameters")));
        TExtInifile *ini = SysIni();
        for (int n = 2; n <= 13; ++n) {
            const TAVTParamInfo info = m_camera->GetParameterInfo(n);
            if (!info.Valid) continue;
            const QString pname = AVTParameterName(n);
            auto *item = new QListWidgetItem(pname);
            // Parameters that are not valid get no entry, so the row does not tell the number; it
            // travels with the item. Numbers start at 2, which leaves 0 free to mean no selection.
            item->setData(Qt::UserRole, n);
            {
                const QSignalBlocker blocker(lbCamParams);
                lbCamParams->addItem(item);
            }
            // Automatic mode needs both the camera's offer and a stored flag. Otherwise the stored
            // value is set, or the parameter's minimum if none is stored or there is no
            // configuration.
            if (info.AutoOffered && ini && ini->ReadBool(section, pname + QStringLiteral("_Auto"), false))
                (void)m_camera->SetParameter(n, kFGValueAuto);
            else
                (void)m_camera->SetParameter(
                    n, ini ? ini->ReadInteger(section, pname + QStringLiteral("_Val"), info.Min) : info.Min);
        }
        imGrab->show();
        cvFundus->show();
        opRunning->setFixedWidth(17);
        opRunning->setText(QStringLiteral("R"));
        opRunning->hide();
        EnsureSnapshotDir();
    } else {
        imGrab->hide();
        cvFundus->hide();
        lbCamID->setText(TranslateText(QStringLiteral("No Camera found.")));
        opRunning->setFixedWidth(50);
        opRunning->setText(QStringLiteral("No Cam."));
        opRunning->show();
    }
    lbCamParamsClick();
    m_inSetup = false;
}

// Prepares the frame for a patient and goes live. It builds on the camera state that CameraSetup
// left and does not open the camera itself.
void TfrVCImg::Setup(int PatNo, const QString &PatText, bool SingleField, const QString &Eye)
{
    const TExtInifile *prog = GeneralData().ProgIni;
    gbGridPos->setVisible(prog ? prog->ReadBool(QStringLiteral("Controls"), QStringLiteral("SetupMode"), true) : true);
    SetPatient(PatNo, PatText, Eye, SingleField);
    {
        // The picture is loaded explicitly below, because no change is signalled when page 0 is
        // already current. Blocking the signal avoids loading it twice when it is not.
        const QSignalBlocker blocker(pcVCam);
        pcVCam->setCurrentIndex(0);
    }
    ShowFundusPicture();
    const TExtInifile *ini = SysIni();
    SetScale(ini ? ini->ReadIntegerInRange(sVisucam, QStringLiteral("Scale"), kMinScale, kMaxScale, kMinScale)
                 : kMinScale);
    StartLive();
}

// Counter and time mark start anew even if the picture is already live, so the next rate covers
// only pictures from here on. The rest runs only with an open camera and a stopped timer, and then
// drops any series still pending.
void TfrVCImg::StartLive()
{
    m_frameCounter = 0;
    m_timeMark = Clock().NowMs();
    if (!m_cameraOpen || Timer1->isActive()) return;
    EndShots();
    (void)m_camera->StartCapture();
    // Started after the capture, and stopped before it in StopLive, so that no tick falls outside
    // the capture.
    Timer1->start();
}

void TfrVCImg::StopLive()
{
    if (!m_cameraOpen || !Timer1->isActive()) return;
    Timer1->stop();
    (void)m_camera->StopCapture();
}

void TfrVCImg::Timer1Timer()
{
    RunGuarded(kLogVideo, QStringLiteral("TfrVCImg.Timer1Timer"), [this] {
        // A tick without a new picture changes nothing, so m_frameCounter counts the pictures
        // shown, not the ticks. It rises by one however many frames GrabFrames reports.
        if (m_camera->GrabFrames(&m_frameBitmap) < 1) return;
        imGrab->SetPicture(m_frameBitmap);
        if (m_shotsTaken < m_shotsWanted) {
            // Drawn again on each picture until the first one is saved; from then on the prefix
            // stays, so the whole series shares it and differs only in the number.
            if (m_shotsTaken == 0) m_seriesPrefix = NewSeriesPrefix();
            // With a gap of 3 and two shots wanted, the 3rd and 6th pictures after the click are
            // saved, numbered 1 and 2.
            if (++m_gapCounter >= m_gap) {
                m_gapCounter = 0;
                ++m_shotsTaken;
                (void)SaveBitmapToFile(m_frameBitmap,
                                       m_seriesPrefix + QString::number(m_shotsTaken) + QStringLiteral(".bmp"), 100);
                if (m_shotsTaken >= m_shotsWanted) EndShots();
            }
        }
        ++m_frameCounter;
        if (m_frameCounter % kRateTicks == 0) {
            const qint64 now = Clock().NowMs();
            // Skips the display when the clock has not advanced or has gone back, which would give
            // a division by zero or a negative rate. For 20 pictures in 2500 ms it shows 8.00.
            if (now > m_timeMark)
                lbStat->setText(QStringLiteral("fps: ") +
                                FormatFloat(QStringLiteral("0.00"), 1000.0 * kRateTicks / double(now - m_timeMark)));
            m_timeMark = now;
            // Blinks as a sign of life: the mark changes once per 20 pictures and stands still
            // when none arrive.
            opRunning->setVisible(!opRunning->isVisible());
        }
        if (m_frameBitmap.width() > 400)
            lbFrames->setText(QStringLiteral("Frames: ") + QString::number(m_frameCounter));
    });
}

// Only places the request; Timer1Timer takes the pictures and EndShots enables the button again. A
// request made while the picture is stopped is dropped by the next StartLive that starts the
// capture.
void TfrVCImg::btnShotClick()
{
    m_shotsWanted = CountOf(edShots);
    m_gap = CountOf(edGap);
    m_shotsTaken = 0;
    m_gapCounter = 0;
    btnShot->setEnabled(false);
}

void TfrVCImg::EndShots()
{
    // Wanted and taken both at 0 keep the series branch of the timer idle.
    m_shotsWanted = 0;
    m_shotsTaken = 0;
    btnShot->setEnabled(true);
}

void TfrVCImg::PlaceGrid(bool Store)
{
    if (Store) StoreGrid();
    ApplyGrid();
}

// Brings the scale into 50 to 100, then derives the frame's height and the IR picture's width from
// it. The clamped number goes back into the box, so an entry of 30 shows as 50, and into the
// configuration, where Setup finds it.
void TfrVCImg::SetScale(int N)
{
    N = std::clamp(N, kMinScale, kMaxScale);
    edScale->setText(QString::number(N));
    const int height = int(Round(N * double(kPicHeight) / 100)) + 58;
    // Capped so that the device pages keep their minimum width. With the constructor's widths,
    // scale 50 asks for 320 + 8 = 328 and gets 653 - 329 - 1 = 323, so larger scales change only
    // the height.
    const int left = std::min(int(Round(N * double(kPicWidth) / 100)) + 8, maximumWidth() - pcVCam->minimumWidth() - 1);
    resize(maximumWidth(), height);
    m_frame->SetExtent(pcIRImg, left);
    // The owner reads the parts as soon as it is told of the new size, shown or not.
    m_frame->invalidate();
    m_frame->activate();
    // Lays the grid over the resized picture without storing it, as only the scale has changed.
    PlaceGrid(false);
    if (TExtInifile *ini = SysIni()) ini->WriteInteger(sVisucam, QStringLiteral("Scale"), N);
    RaiseResize();
}

void TfrVCImg::Button1Click()
{
    bool ok = false;
    const int n = edScale->text().trimmed().toInt(&ok);
    // An empty or non-numeric entry gives the smallest scale; numbers out of range are left to
    // SetScale.
    SetScale(ok ? n : kMinScale);
}

int TfrVCImg::SelectedParameter() const
{
    const QListWidgetItem *item = lbCamParams->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TfrVCImg::ShowParameterValue(int Number, int Value)
{
    lbCurrParam->setText(AVTParameterName(Number) + QStringLiteral(" (") + QString::number(Value) + QLatin1Char(')'));
}

// Loads slider, check box and label from the camera for the selected parameter, or disables them
// when there is none. CameraSetup also calls it directly after filling the list.
void TfrVCImg::lbCamParamsClick()
{
    const int n = SelectedParameter();
    // Without this, showing a parameter would change it: a slider at 500 given the range 0 to 100
    // jumps to 100, and tbCamParamChange would write that to the newly selected parameter.
    const QSignalBlocker barBlocker(tbCamParam);
    const QSignalBlocker autoBlocker(cbAutoParam);
    if (n == 0) {
        lbCurrParam->setText(TranslateText(QStringLiteral("Parameter value")));
        tbCamParam->setEnabled(false);
        cbAutoParam->setEnabled(false);
        return;
    }
    const TAVTParamInfo info = m_camera->GetParameterInfo(n);
    ShowParameterValue(n, info.Current);
    tbCamParam->setRange(info.Min, info.Max);
    tbCamParam->setValue(info.Current);
    tbCamParam->setEnabled(true);
    cbAutoParam->setEnabled(info.AutoOffered);
    cbAutoParam->setChecked(info.AutoOn);
}

void TfrVCImg::tbCamParamChange()
{
    const int n = SelectedParameter();
    if (n == 0) return;
    (void)m_camera->SetParameter(n, tbCamParam->value());
    // Shows the slider's value, not one read back from the camera.
    ShowParameterValue(n, tbCamParam->value());
}

void TfrVCImg::cbAutoParamClick()
{
    const int n = SelectedParameter();
    if (n == 0) return;
    if (cbAutoParam->isChecked()) {
        (void)m_camera->SetParameter(n, kFGValueAuto);
        return;
    }
    // The value the camera runs at, set by hand, ends the automatic mode.
    (void)m_camera->SetParameter(n, m_camera->GetParameterInfo(n).Current);
}

// Writes the listed parameters under the camera's own section. Without a camera the list is empty
// and nothing is written.
void TfrVCImg::btnSaveCParamsClick()
{
    TExtInifile *ini = SysIni();
    if (!ini) return;
    const QString section = CameraSection(m_camera->GetDeviceName());
    for (int i = 0; i < lbCamParams->count(); ++i) {
        const int n = lbCamParams->item(i)->data(Qt::UserRole).toInt();
        int value = 0;
        // A parameter that cannot be read keeps its stored entries.
        if (m_camera->GetParameter(n, value) != 0) continue;
        const QString pname = AVTParameterName(n);
        ini->WriteBool(section, pname + QStringLiteral("_Auto"), value == kFGValueAuto);
        // In automatic mode the number is only a marker, so the last value stored by hand stays in
        // place.
        if (value != kFGValueAuto) ini->WriteInteger(section, pname + QStringLiteral("_Val"), value);
    }
}

// If there is no file or it cannot be loaded, the old picture is emptied as well as hidden, so
// that one patient's picture does not linger for the next.
void TfrVCImg::ShowFundusPicture()
{
    const QString file = ExistingPatientPicture();
    if (!file.isEmpty() && LoadPictureToImage(*imFundus, file))
        imFundus->show();
    else {
        imFundus->SetPicture(QImage());
        imFundus->hide();
    }
    btnImgTake->setEnabled(m_patNo > 0);
}

void TfrVCImg::pcVCamChange()
{
    // Index 0 is the fundus page, the first one the constructor adds; returning to it loads the
    // picture afresh.
    if (pcVCam->currentIndex() == 0) ShowFundusPicture();
}

void TfrVCImg::btnImgTakeClick()
{
    OpenTakeover(FundusExchangeDir(), QStringLiteral("VISUCAM fundus"));
    // The takeover may have changed the patient's picture, so it is loaded again.
    ShowFundusPicture();
}

void TfrVCImg::Button2Click()
{
    if (OnPatientImages) OnPatientImages(this);
    ShowFundusPicture();
}
