/*
 * Shows the live pictures of a scanning-laser ophthalmoscope with the test grid or the stimulus
 * spot on top, and lets the operator set the grey window and the device values. The constructor
 * takes the program's one device link, or creates it, and hands it m_grabPicture and a handler;
 * the link fills that image on the GUI thread and NewImage then repaints. Settings live in section
 * ZQSLO of the system ini, from which the link also initialises the device. Setup chooses the mode
 * that ShowFieldGrid and ShowCurves go by. The link can outlive the frame, so the destructor stops
 * capture and detaches from it.
 */
#include "imaging/slo/zqslo_form.h"

#include "common/config/general_data.h"
#include "common/controls/edge_layout.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/handler_guard.h"
#include "common/files/dir_delete.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/spot/controls/spot_view.h"
#include "imaging/slo/controls/paint_box.h"
#include "imaging/slo/zivizud.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "platform/delphi/format.h"
#include "platform/paths/paths.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kSection = QStringLiteral("ZQSLO");
constexpr int kPictureSize = 512;
// The panel is 8 pixels wider and higher than the 512 x 512 picture, which leaves a strip at the
// right and the bottom; BuildControls turns the difference into the margins of imGrab.
constexpr int kTrackerSize = 520;
constexpr int kLegendMargin = 4;
constexpr int kLegendWidth = 120;
constexpr int kLegendHeight = 36;
// In milliseconds, the interval of tiShot.
constexpr int kShotInterval = 1000;
// Must agree with kZIVIzudMaxPixel, the limit of the link's SetPixelRange; a larger slider value
// would be cut there while the label still showed it.
constexpr int kMaxPixel = 2047;
constexpr int kMaxImgAvgs = 200;
constexpr int kMaxGain = 400;
// The X scanner has two fallbacks: 50 when the ini has no entry, 200 when the operator's box does
// not hold a number. The Y limits and the gains use the same value in both cases.
constexpr int kDefaultXScanner = 50;
constexpr int kReProgramXScanner = 200;
constexpr double kReProgramYMin = -2.8;
constexpr double kReProgramYMax = -0.5;
constexpr int kReProgramGain = 255;

// Empty means the writable program folder. The constructor reads it once, so SetSnapshotBase
// affects frames created afterwards and not one that already exists.
QString g_snapshotBase;

TExtInifile *SysIni()
{
    return GeneralData().SysIni;
}

// Like its three siblings below, it works without a system ini: the default is returned and
// nothing is stored. With an ini, a missing key is also added with the default, so the first
// reader of a key decides what later readers find.
int ReadInt(const QString &Key, int Default)
{
    TExtInifile *ini = SysIni();
    return ini ? ini->ReadOrAddInteger(kSection, Key, Default) : Default;
}

double ReadFloat(const QString &Key, double Default)
{
    TExtInifile *ini = SysIni();
    return ini ? ini->ReadOrAddFloat(kSection, Key, Default) : Default;
}

QString ReadText(const QString &Key, const QString &Default)
{
    TExtInifile *ini = SysIni();
    return ini ? ini->ReadOrAddString(kSection, Key, Default) : Default;
}

bool ReadBool(const QString &Key, bool Default)
{
    TExtInifile *ini = SysIni();
    return ini ? ini->ReadOrAddBool(kSection, Key, Default) : Default;
}

// The folder only its user may enter: the shots carry the patient's name.
void MakePrivateFolder(const QString &Folder)
{
    if (QDir(Folder).exists()) return;
    // The rights are set on the last folder of the path alone. That is why the constructor makes
    // the snapshot folder first and Setup makes temp below it in a second call, so both levels get
    // owner-only rights.
    if (QDir().mkpath(Folder)) QFile::setPermissions(Folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

void TfrZQSLO::SetSnapshotBase(const QString &Folder)
{
    g_snapshotBase = Folder;
}

TfrZQSLO::TfrZQSLO(QWidget *Owner) : QFrame(Owner)
{
    setObjectName(QStringLiteral("frZQSLO"));
    m_systemName = QStringLiteral("ZIVIzud");
    BuildControls();

    cvFundus->SetGridColor(clRed);
    cvFundus->Font().Color = clRed;
    // Curve colours of every layout's segments, not only of the first layout's.
    cvFundus->SetResolution(Res241);
    cvFundus->SetPlotColorOfSet(cvFundus->GetAllCombs(), clRed);
    // Back to the layout BuildControls started with; ShowFieldGrid sets the one that is wanted
    // later.
    cvFundus->SetResolution(Res19);
    cvFundus->SetShowFlags(cvFundus->ShowFlags().Without(csfNumbers));

    // A new QImage has undefined contents, so it is filled with black before it is shown;
    // otherwise random pixels would stand there until the first picture arrives.
    m_grabPicture = QImage(kPictureSize, kPictureSize, QImage::Format_RGB888);
    m_grabPicture.fill(Qt::black);
    imGrab->SetPicture(m_grabPicture);

    // Has to run before InitSLODevice below: it adds missing keys to the same ini section from
    // which the device is initialised.
    ReadSettings();

    // The grey window: positions are limited to their bars, and the minimum bar ends one below
    // the maximum's end so the maximum can always stay above it.
    const int minEnd = std::clamp(ReadInt(QStringLiteral("VMinEnd"), kMaxPixel), 1, kMaxPixel);
    const int maxEnd = std::clamp(ReadInt(QStringLiteral("VMaxEnd"), kMaxPixel), 1, kMaxPixel);
    // With both ends at 2047 the minimum bar runs from 0 to 2046. With VMaxEnd at 1 it shrinks to
    // the single position 0, and the maximum bar to the single position 1.
    tbMin->setRange(0, std::max(0, std::min(minEnd, maxEnd - 1)));
    tbMax->setRange(1, maxEnd);
    tbMin->setValue(std::clamp(ReadInt(QStringLiteral("VMin"), 0), tbMin->minimum(), tbMin->maximum()));
    tbMax->setValue(std::clamp(ReadInt(QStringLiteral("VMax"), kMaxPixel), tbMax->minimum(), tbMax->maximum()));
    // Stored values may be crossed. VMin 500 with VMax 100 gives 500 and 501, which always fits
    // because the minimum bar ends at least one below the maximum's end.
    if (tbMax->value() <= tbMin->value()) tbMax->setValue(tbMin->value() + 1);
    // Connected after the stored values are in place. Earlier, setting tbMin to 300 while tbMax
    // still stood at 1 would run tbMinChange, push tbMax to 301 and write that as VMax before the
    // stored VMax had been read.
    connect(tbMin, &QSlider::valueChanged, this, &TfrZQSLO::tbMinChange);
    connect(tbMax, &QSlider::valueChanged, this, &TfrZQSLO::tbMaxChange);

    edImgAvgs->setText(IntToStr(std::clamp(ReadInt(QStringLiteral("ImgAvgs"), 0), 0, kMaxImgAvgs)));

    PlaceGrid(false);

    m_snapshotRoot = (g_snapshotBase.isEmpty() ? WritableProgramDir() : g_snapshotBase) + QStringLiteral("/snapshot");
    m_shotFolder = m_snapshotRoot + QStringLiteral("/temp");
    MakePrivateFolder(m_snapshotRoot);

    bool created = false;
    TZIVIzud &link = EnsureZIVIzud(&created);
    // The link keeps this plain pointer to a member of the frame, and the handler below captures
    // the frame itself. Both must be taken back before the frame goes, which the destructor does.
    link.SetTargetGraphic(&m_grabPicture);
    link.OnLog = [](const QString &) {};
    link.SetOnNewImage([this](TZIVIzud *) { NewImage(); });
    // A link that existed before keeps the device it has; creating and initialising one belongs to
    // a new link alone.
    if (created) InitSLODevice();
    // Without the library the label keeps its caption "Range" until one of the bars is moved.
    if (link.IsLibraryAvailable()) ApplyPixelRange();

    RefreshShots();
    // Needs the layouts already activated in BuildControls. With the tracker over the whole 520 x
    // 520 panel, the centre starts at (260, 260).
    m_trackCentre = QPoint(pbTracker->width() / 2, pbTracker->height() / 2);
    // Replaces the caption given in BuildControls by the one that fits the link's present state.
    UpdateStartStop();
    InitForm(this);
}

TfrZQSLO::~TfrZQSLO()
{
    // Comes first, while the target picture is still set and the child controls still exist:
    // StopLive also changes the caption of btnStartStop, and Qt deletes the children after this
    // body has run.
    StopLive();
    if (TZIVIzud *link = Link()) {
        link->SetTargetGraphic(nullptr);
        link->OnLog = nullptr;
        link->SetOnNewImage({});
    }
    UnregisterForm(this);
}

// Asked anew on each use and never kept in a member, because FreeZIVIzud can remove the link while
// the frame lives. The result may be null, so callers test it.
TZIVIzud *TfrZQSLO::Link() const
{
    return ZIVIzud();
}

void TfrZQSLO::BuildControls()
{
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    main->addLayout(left);

    // The picture's layers, each a child of the one below, so none covers a sibling: the picture
    // control over the whole panel with the picture in its top left, the tracker on all of it
    // (its coordinates are the picture's), the grid or the spot on the tracker, and the range
    // legend of the curves in the grid's corner.
    paImage = new QFrame(this);
    paImage->setObjectName(QStringLiteral("paImage"));
    paImage->setFixedSize(kTrackerSize, kTrackerSize);
    left->addWidget(paImage);
    imGrab = new TImage(paImage);
    imGrab->setObjectName(QStringLiteral("imGrab"));
    // The margin is 520 - 512 = 8 pixels at the right and the bottom, so the picture fills 0 to
    // 511 in both directions and one picture pixel stays one screen pixel.
    imGrab->setContentsMargins(0, 0, kTrackerSize - kPictureSize, kTrackerSize - kPictureSize);
    // Lets the layout of imGrab use its whole rectangle and ignore the margins just set. Without
    // it the tracker would be confined to the 512 x 512 picture area and would not cover the
    // strip.
    imGrab->setAttribute(Qt::WA_LayoutOnEntireRect);
    imGrab->SetProportional(true);
    imGrab->SetStretch(true);
    (new TEdgeLayout(paImage))->AddWidget(imGrab, TEdge::Client);
    pbTracker = new TPaintBox(imGrab);
    pbTracker->setObjectName(QStringLiteral("pbTracker"));
    pbTracker->OnPaint = [this](QPainter &Canvas) { pbTrackerPaint(Canvas); };
    pbTracker->OnMouseDown = [this](Qt::MouseButton B, int X, int Y) { pbTrackerMouseDown(B, X, Y); };
    (new TEdgeLayout(imGrab))->AddWidget(pbTracker, TEdge::Client);
    cvFundus = new TCombView(pbTracker);
    cvFundus->setObjectName(QStringLiteral("cvFundus"));
    cvFundus->SetResolution(Res19);
    cvFundus->SetFocusComb(10);
    cvFundus->SetCombType(ct2D);
    cvFundus->SetShowFlags({csfColored, csfTransparent, csfOutlines, csfPeek, csf2dTransp});
    cvFundus->SetMirroredVertical(true);
    cvFundus->OnCombClick = [this](QObject *, Qt::MouseButton B, TComb C, int X, int Y) {
        cvFundusCombClick(B, C, X, Y);
    };
    svStimulus = new TSpotView(pbTracker);
    svStimulus->setObjectName(QStringLiteral("svStimulus"));
    svStimulus->SetShowFlags({ssfColored, ssfTransparent, ssfOutline});
    svStimulus->hide();
    connect(svStimulus, &TSpotView::MouseDown, this, &TfrZQSLO::svStimulusMouseDown);
    // A press on the grid or the spot is theirs alone, never the tracker's below.
    cvFundus->setAttribute(Qt::WA_NoMousePropagation);
    svStimulus->setAttribute(Qt::WA_NoMousePropagation);
    rlFundus = new TRangeLegend(cvFundus);
    rlFundus->setObjectName(QStringLiteral("rlFundus"));
    (new TEdgeLayout(cvFundus))
        ->AddAnchored(rlFundus, Qt::LeftEdge | Qt::BottomEdge, QMargins(kLegendMargin, 0, 0, kLegendMargin),
                      QSize(kLegendWidth, kLegendHeight));
    // Hidden until ShowCurves turns the curves on and gives the legend its text.
    rlFundus->hide();
    // The grid is placed on the picture's size before the frame is first shown.
    paImage->layout()->activate();
    // The order matters: paImage's layout gives imGrab its size, and imGrab's layout then passes
    // that size on to the tracker.
    imGrab->layout()->activate();

    auto *bottom = new QHBoxLayout;
    left->addLayout(bottom);
    cbEnbl = new QCheckBox(QStringLiteral("Show Stimulus"), this);
    cbEnbl->setObjectName(QStringLiteral("cbEnbl"));
    cbNumbers = new QCheckBox(QStringLiteral("Show Numbers"), this);
    cbNumbers->setObjectName(QStringLiteral("cbNumbers"));
    cbFreeFix = new QCheckBox(QStringLiteral("Free fixation pos."), this);
    cbFreeFix->setObjectName(QStringLiteral("cbFreeFix"));
    // Setup decides whether it is seen; it goes with the grid.
    cbFreeFix->hide();
    cbTracking = new QCheckBox(QStringLiteral("Tracking"), this);
    cbTracking->setObjectName(QStringLiteral("cbTracking"));
    opRunning = new QLabel(QStringLiteral("TA"), this);
    opRunning->setObjectName(QStringLiteral("opRunning"));
    opRunning->setStyleSheet(QStringLiteral("color: white; background: maroon;"));
    opRunning->hide();
    btnStartStop = NamedButton(this, "btnStartStop", QStringLiteral("Stop SLO..."));
    lbWarning = new QLabel(QStringLiteral("Warning: numbers/grid visible on stimulator!"), this);
    lbWarning->setObjectName(QStringLiteral("lbWarning"));
    lbWarning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lbWarning->hide();
    for (QWidget *w :
         std::initializer_list<QWidget *>{cbEnbl, cbNumbers, cbFreeFix, cbTracking, opRunning, btnStartStop, lbWarning})
        bottom->addWidget(w);

    auto *right = new QVBoxLayout;
    main->addLayout(right);
    gbControls = new QGroupBox(QStringLiteral("Image controls"), this);
    gbControls->setObjectName(QStringLiteral("gbControls"));
    right->addWidget(gbControls);
    auto *controls = new QVBoxLayout(gbControls);
    auto *bars = new QGridLayout;
    controls->addLayout(bars);
    tbMin = new QSlider(Qt::Horizontal, gbControls);
    tbMin->setObjectName(QStringLiteral("tbMin"));
    tbMax = new QSlider(Qt::Horizontal, gbControls);
    tbMax->setObjectName(QStringLiteral("tbMax"));
    bars->addWidget(new QLabel(QStringLiteral("Min"), gbControls), 0, 0);
    bars->addWidget(tbMin, 0, 1);
    bars->addWidget(new QLabel(QStringLiteral("Max"), gbControls), 1, 0);
    bars->addWidget(tbMax, 1, 1);
    lbRange = new QLabel(QStringLiteral("Range"), gbControls);
    lbRange->setObjectName(QStringLiteral("lbRange"));
    controls->addWidget(lbRange);
    btnShot = NamedButton(gbControls, "btnShot", QStringLiteral("Take picture"));
    controls->addWidget(btnShot);

    gbGridPos = new QGroupBox(QStringLiteral("Patt. pos/size:"), gbControls);
    gbGridPos->setObjectName(QStringLiteral("gbGridPos"));
    auto *pos = new QGridLayout(gbGridPos);
    btnMoveYp = NamedButton(gbGridPos, "btnMoveYp", QStringLiteral("^"));
    btnMoveXm = NamedButton(gbGridPos, "btnMoveXm", QStringLiteral("<"));
    btnMoveXp = NamedButton(gbGridPos, "btnMoveXp", QStringLiteral(">"));
    btnMoveYm = NamedButton(gbGridPos, "btnMoveYm", QStringLiteral("v"));
    btnScaleP = NamedButton(gbGridPos, "btnScaleP", QStringLiteral("+"));
    btnScaleM = NamedButton(gbGridPos, "btnScaleM", QStringLiteral("-"));
    btnScaleRes = NamedButton(gbGridPos, "btnScaleRes", QStringLiteral("Res."));
    pos->addWidget(btnMoveYp, 0, 1);
    pos->addWidget(btnMoveXm, 1, 0);
    pos->addWidget(btnMoveXp, 1, 2);
    pos->addWidget(btnMoveYm, 2, 1);
    pos->addWidget(btnScaleP, 0, 3);
    pos->addWidget(btnScaleM, 2, 3);
    pos->addWidget(btnScaleRes, 1, 3);
    controls->addWidget(gbGridPos);

    gbDotSize = new QGroupBox(QStringLiteral("Dot size"), gbControls);
    gbDotSize->setObjectName(QStringLiteral("gbDotSize"));
    auto *dot = new QHBoxLayout(gbDotSize);
    btnDotPlus = NamedButton(gbDotSize, "btnDotPlus", QStringLiteral("+"));
    btnDotMinus = NamedButton(gbDotSize, "btnDotMinus", QStringLiteral("-"));
    btnDotSend = NamedButton(gbDotSize, "btnDotSend", QStringLiteral("Send"));
    dot->addWidget(btnDotPlus);
    dot->addWidget(btnDotMinus);
    dot->addWidget(btnDotSend);
    // Setup shows this group in mode 2, the mode with the spot.
    gbDotSize->hide();
    controls->addWidget(gbDotSize);

    gbZivizud = new QGroupBox(QStringLiteral("Zivizud Controls"), gbControls);
    gbZivizud->setObjectName(QStringLiteral("gbZivizud"));
    auto *device = new QGridLayout(gbZivizud);
    edXScanner = NamedEdit(gbZivizud, "edXScanner");
    edYScannerMin = NamedEdit(gbZivizud, "edYScannerMin");
    edYScannerMax = NamedEdit(gbZivizud, "edYScannerMax");
    edIRGain = NamedEdit(gbZivizud, "edIRGain");
    edAnGain = NamedEdit(gbZivizud, "edAnGain");
    edDeviceName = NamedEdit(gbZivizud, "edDeviceName");
    edIRName = NamedEdit(gbZivizud, "edIRName");
    edAnName = NamedEdit(gbZivizud, "edAnName");
    int row = 0;
    // Adds a caption and one or two boxes and moves row on, which it holds by reference. After the
    // seven calls below row is 7, so the Re-Program button lands under the last boxes.
    const auto addRow = [&](const QString &Caption, QWidget *A, QWidget *B = nullptr) {
        device->addWidget(new QLabel(Caption, gbZivizud), row, 0);
        device->addWidget(A, row, 1);
        if (B) device->addWidget(B, row, 2);
        ++row;
    };
    addRow(QStringLiteral("X Scanner Zoom"), edXScanner);
    addRow(QStringLiteral("Y Scanner V min/max"), edYScannerMin, edYScannerMax);
    addRow(QStringLiteral("IR Detector gain"), edIRGain);
    addRow(QStringLiteral("Angio detector gain"), edAnGain);
    addRow(QStringLiteral("Device name"), edDeviceName);
    addRow(QStringLiteral("IR chan name"), edIRName);
    addRow(QStringLiteral("Ang. chan name"), edAnName);
    btnReProgram = NamedButton(gbZivizud, "btnReProgram", QStringLiteral("Re-Program"));
    device->addWidget(btnReProgram, row, 1);
    controls->addWidget(gbZivizud);

    gbTracking = new QGroupBox(QStringLiteral("Tracking"), gbControls);
    gbTracking->setObjectName(QStringLiteral("gbTracking"));
    auto *tracking = new QHBoxLayout(gbTracking);
    tracking->addWidget(new QLabel(QStringLiteral("Radius"), gbTracking));
    tbTrackRad = new QSlider(Qt::Horizontal, gbTracking);
    tbTrackRad->setObjectName(QStringLiteral("tbTrackRad"));
    tbTrackRad->setRange(10, 250);
    // Set before valueChanged is connected further down, so tbTrackRadChange does not run for it;
    // Setup copies the slider's value into m_trackRadius instead.
    tbTrackRad->setValue(100);
    tracking->addWidget(tbTrackRad);
    cbTrackArts = new QCheckBox(QStringLiteral("Tracking Artifacts"), gbTracking);
    cbTrackArts->setObjectName(QStringLiteral("cbTrackArts"));
    tracking->addWidget(cbTrackArts);
    controls->addWidget(gbTracking);

    gbAverager = new QGroupBox(QStringLiteral("Averager count/enable"), gbControls);
    gbAverager->setObjectName(QStringLiteral("gbAverager"));
    auto *averager = new QHBoxLayout(gbAverager);
    edImgAvgs = NamedEdit(gbAverager, "edImgAvgs");
    cbImgavgs = new QCheckBox(gbAverager);
    cbImgavgs->setObjectName(QStringLiteral("cbImgavgs"));
    averager->addWidget(edImgAvgs);
    averager->addWidget(cbImgavgs);
    gbAverager->hide();
    controls->addWidget(gbAverager);

    sbSnapshots = new QScrollArea(this);
    sbSnapshots->setObjectName(QStringLiteral("sbSnapshots"));
    m_thumbHost = new QWidget;
    // The scroll area takes ownership of the widget, which is why m_thumbHost is created without a
    // parent.
    sbSnapshots->setWidget(m_thumbHost);
    right->addWidget(sbSnapshots, 1);

    pmShots = new QMenu(this);
    pmShots->setObjectName(QStringLiteral("pmShots"));
    miDelShot = pmShots->addAction(QStringLiteral("Delete"));
    miDelShot->setObjectName(QStringLiteral("miDelShot"));
    miDeleteAllShots = pmShots->addAction(QStringLiteral("Delete All"));
    miDeleteAllShots->setObjectName(QStringLiteral("miDeleteAllShots"));
    pmFundus = new QMenu(this);
    pmFundus->setObjectName(QStringLiteral("pmFundus"));
    miOnOffSeg = pmFundus->addAction(QStringLiteral("Toggle dark on/off"));
    miOnOffSeg->setObjectName(QStringLiteral("miOnOffSeg"));

    tiShot = new QTimer(this);
    tiShot->setObjectName(QStringLiteral("tiShot"));
    // The timer is only prepared here; StartLive starts it.
    tiShot->setInterval(kShotInterval);

    connect(btnShot, &QPushButton::clicked, this, &TfrZQSLO::btnShotClick);
    connect(tiShot, &QTimer::timeout, this, &TfrZQSLO::tiShotTimer);
    connect(btnStartStop, &QPushButton::clicked, this, &TfrZQSLO::btnStartStopClick);
    connect(btnMoveXm, &QPushButton::clicked, this, &TfrZQSLO::btnMoveXmClick);
    connect(btnMoveXp, &QPushButton::clicked, this, &TfrZQSLO::btnMoveXpClick);
    connect(btnMoveYm, &QPushButton::clicked, this, &TfrZQSLO::btnMoveYmClick);
    connect(btnMoveYp, &QPushButton::clicked, this, &TfrZQSLO::btnMoveYpClick);
    connect(btnScaleP, &QPushButton::clicked, this, &TfrZQSLO::btnScalePClick);
    connect(btnScaleM, &QPushButton::clicked, this, &TfrZQSLO::btnScaleMClick);
    connect(btnScaleRes, &QPushButton::clicked, this, &TfrZQSLO::btnScaleResClick);
    connect(btnDotPlus, &QPushButton::clicked, this, &TfrZQSLO::btnDotPlusClick);
    connect(btnDotMinus, &QPushButton::clicked, this, &TfrZQSLO::btnDotMinusClick);
    connect(btnDotSend, &QPushButton::clicked, this, &TfrZQSLO::btnDotSendClick);
    connect(btnReProgram, &QPushButton::clicked, this, &TfrZQSLO::btnReProgramClick);
    // The check boxes are connected through clicked, which setChecked does not emit, so setting
    // them from code does not run their handlers. The slider below uses valueChanged, which
    // setValue does emit.
    connect(cbTracking, &QCheckBox::clicked, this, &TfrZQSLO::cbTrackingClick);
    connect(tbTrackRad, &QSlider::valueChanged, this, &TfrZQSLO::tbTrackRadChange);
    connect(cbNumbers, &QCheckBox::clicked, this, &TfrZQSLO::cbNumbersClick);
    connect(cbEnbl, &QCheckBox::clicked, this, &TfrZQSLO::cbEnblClick);
    connect(miDelShot, &QAction::triggered, this, &TfrZQSLO::miDelShotClick);
    connect(miDeleteAllShots, &QAction::triggered, this, &TfrZQSLO::miDeleteAllShotsClick);
    connect(miOnOffSeg, &QAction::triggered, this, &TfrZQSLO::miOnOffSegClick);
}

void TfrZQSLO::ReadSettings()
{
    // Without stored entries the grid starts as {100, 0, 0}.
    m_grid = {ReadInt(QStringLiteral("gs"), 100), ReadInt(QStringLiteral("gl"), 0), ReadInt(QStringLiteral("gt"), 0)};
    // The frame's defaults differ from the device link's; read first and added here, they win.
    m_xScanner = uint8_t(std::clamp(ReadInt(QStringLiteral("XScanner"), kDefaultXScanner), 0, 255));
    m_yScannerMin = ReadFloat(QStringLiteral("YScannerMin"), kReProgramYMin);
    m_yScannerMax = ReadFloat(QStringLiteral("YScannerMax"), kReProgramYMax);
    // Clamped before the cast to 16 bits: a stored 500 becomes 400 and a stored -5 becomes 0, not
    // a large unsigned number. The box below shows the clamped value, while the ini keeps what it
    // had.
    m_irGain = uint16_t(std::clamp(ReadInt(QStringLiteral("IRDetGain"), kReProgramGain), 0, kMaxGain));
    m_anGain = uint16_t(std::clamp(ReadInt(QStringLiteral("AnDetGain"), kReProgramGain), 0, kMaxGain));
    m_deviceName = ReadText(QStringLiteral("DeviceName"), QStringLiteral("Dev1"));
    m_irName = ReadText(QStringLiteral("IRName"), QStringLiteral("ai0"));
    m_anName = ReadText(QStringLiteral("AnName"), QStringLiteral("ai2"));
    edXScanner->setText(IntToStr(m_xScanner));
    edYScannerMin->setText(FloatToStr(m_yScannerMin));
    edYScannerMax->setText(FloatToStr(m_yScannerMax));
    edIRGain->setText(IntToStr(m_irGain));
    edAnGain->setText(IntToStr(m_anGain));
    edDeviceName->setText(m_deviceName);
    edIRName->setText(m_irName);
    edAnName->setText(m_anName);
}

// Creates the device in mode 2 and then initialises it from the ini, not from the frame's members;
// a changed member therefore has no effect here until it has been written to the ini. The result
// is dropped, and callers learn the state through the link.
void TfrZQSLO::InitSLODevice()
{
    TZIVIzud *link = Link();
    if (!link) return;
    link->CreateDevice(2);
    (void)link->InitDevice(SysIni());
}

bool TfrZQSLO::IsLive() const
{
    const TZIVIzud *link = Link();
    return link && link->IsCapturing();
}

// Prepares the frame for a patient and a mode. The same patient as last time keeps the shots and
// starts with the live picture off; another patient has the old shots deleted and goes live at
// once.
void TfrZQSLO::Setup(const TPatient &Patient, const QString &OverlayText, int Mode)
{
    m_trackRadius = tbTrackRad->value();
    m_patient = Patient;
    m_overlayText = OverlayText;
    MakePrivateFolder(m_shotFolder);
    m_mode = Mode;
    // Mode 2 shows the spot in place of the grid, and its visibility follows the Show Stimulus
    // box. The other modes show the grid and reset its dark segments and colours together.
    if (m_mode == 2) {
        cvFundus->hide();
        svStimulus->setVisible(cbEnbl->isChecked());
        cbNumbers->setText(TranslateText(QStringLiteral("Show Angle")));
    } else {
        svStimulus->hide();
        cvFundus->show();
        cvFundus->setContextMenuPolicy(Qt::NoContextMenu);
        m_dark = TCombSet();
        cvFundus->SetCombColorOfSet(cvFundus->GetAllCombs(), cvFundus->Color());
        cbNumbers->setText(TranslateText(QStringLiteral("Show Numbers")));
    }
    // isHidden tells whether the grid itself was hidden. isVisible would also be false while the
    // frame is not yet on screen, and the box would then stay hidden in the grid modes.
    cbFreeFix->setVisible(!cvFundus->isHidden());
    gbDotSize->setVisible(m_mode == 2);
    PlaceGrid(false);
    {
        const QSignalBlocker block(cbTracking);
        cbTracking->setChecked(Link() && Link()->IsTracking());
    }
    // Just the latest number is remembered. After patient 41, calling with 42 stores 42 and clears
    // the shots; 42 again keeps them; going back to 41 clears them once more.
    const int lastPatient = ReadInt(QStringLiteral("LastPat"), 0);
    if (lastPatient == Patient.PatNo) {
        RefreshShots();
        StopLive();
    } else {
        if (TExtInifile *ini = SysIni()) ini->WriteInteger(kSection, QStringLiteral("LastPat"), Patient.PatNo);
        DeleteAllShots();
        StartLive();
    }
}

// Sets up the grid for an examination. It relies on m_mode, so Setup has to come first; in mode 2
// there is no grid and nothing but the position group is touched. With Show false the grid keeps
// its former resolution, distortion and fixation.
void TfrZQSLO::ShowFieldGrid(bool Show, TRes Resolution, float Distortion, int FocusComb, const TCombFixation &Fixation)
{
    if (m_mode == 2) {
        gbGridPos->hide();
        return;
    }
    cvFundus->setVisible(Show);
    cbEnbl->setVisible(Show);
    {
        const QSignalBlocker block(cbEnbl);
        cbEnbl->setChecked(true);
    }
    cbNumbers->setVisible(Show);
    if (Show) {
        cvFundus->SetResolution(Resolution);
        cvFundus->SetDistortion(Distortion);
        cvFundus->SetFocusComb(FocusComb);
        // Mode 1 takes the segment number alone from the fixation; the other grid modes pass the
        // whole record.
        if (m_mode == 1)
            cvFundus->SetActiveComb(Fixation.Comb);
        else
            cvFundus->SetFixation(Fixation);
    }
    // The positioner switch is still kept in the file; the group follows the device controls.
    (void)ReadBool(QStringLiteral("EnableGridPositioner"), false);
    gbZivizud->setVisible(ReadBool(QStringLiteral("ShowREVEVidOdezidas"), true));
    // isHidden again, so the answer is right even when the frame is not on screen yet.
    gbGridPos->setVisible(!gbZivizud->isHidden());
}

void TfrZQSLO::UpdateStartStop()
{
    btnStartStop->setText(TranslateText(IsLive() ? QStringLiteral("Stop SLO") : QStringLiteral("Start SLO")));
}

void TfrZQSLO::StartLive()
{
    ResetShots();
    tiShot->start();
    // The result is not needed: UpdateStartStop asks the link whether it is capturing, so the
    // caption shows "Start SLO" as long as no capture runs.
    if (TZIVIzud *link = Link()) (void)link->StartCapture();
    UpdateStartStop();
}

void TfrZQSLO::StopLive()
{
    ResetShots();
    if (TZIVIzud *link = Link()) (void)link->StopCapture();
    UpdateStartStop();
}

void TfrZQSLO::btnStartStopClick()
{
    RunGuarded(kLogVideo, QStringLiteral("btnStartStopClick"), [this] {
        if (IsLive())
            StopLive();
        else
            StartLive();
    });
}

// When hiding, Text is ignored and the label keeps its last wording.
void TfrZQSLO::ShowWarning(bool Show, const QString &Text)
{
    if (Show) lbWarning->setText(TranslateText(Text));
    lbWarning->setVisible(Show);
}

// Switches the curves and their legend; without effect in mode 2, where the grid is hidden.
// Turning the curves on unchecks Show Numbers, and turning them off does not check it again.
void TfrZQSLO::ShowCurves(bool On)
{
    if (m_mode == 2) return;
    if (On) {
        cvFundus->SetShowFlags(cvFundus->ShowFlags().With(csfPlots));
        rlFundus->Font().Color = clRed;
        // The legend receives the height of a segment in pixels and the span of the plot scale,
        // and returns the value that is written beside it in volts.
        const double value =
            rlFundus->FitScale(cvFundus->SegHeightPx(), double(cvFundus->PlotMax()) - double(cvFundus->PlotMin()));
        rlFundus->SetText(FloatToStr(value) + QStringLiteral("V"));
        rlFundus->show();
        rlFundus->raise();
        const QSignalBlocker block(cbNumbers);
        cbNumbers->setChecked(false);
    } else {
        cvFundus->SetShowFlags(cvFundus->ShowFlags().Without(csfPlots));
        rlFundus->hide();
    }
}

void TfrZQSLO::tbMinChange(int Value)
{
    RunGuarded(kLogVideo, QStringLiteral("tbMinChange"), [this, Value] {
        if (TExtInifile *ini = SysIni()) ini->WriteInteger(kSection, QStringLiteral("VMin"), Value);
        // Keeps the maximum above the minimum. With the maximum at 300, moving the minimum to 350
        // sets the maximum to 351; the constructor's ranges guarantee that Value + 1 is still on
        // the bar.
        if (Value >= tbMax->value()) {
            {
                // Blocked so that tbMaxChange does not run inside this handler and apply a second
                // range. Its write to the ini is lost with it, hence the separate write of VMax
                // below.
                const QSignalBlocker block(tbMax);
                tbMax->setValue(Value + 1);
            }
            if (TExtInifile *ini = SysIni()) ini->WriteInteger(kSection, QStringLiteral("VMax"), tbMax->value());
        }
        ApplyPixelRange();
    });
}

void TfrZQSLO::tbMaxChange(int Value)
{
    RunGuarded(kLogVideo, QStringLiteral("tbMaxChange"), [this, Value] {
        if (TExtInifile *ini = SysIni()) ini->WriteInteger(kSection, QStringLiteral("VMax"), Value);
        // The mirror of tbMinChange: with the minimum at 400, moving the maximum to 400 sets the
        // minimum to 399. The maximum bar begins at 1, so Value - 1 never falls below 0.
        if (Value <= tbMin->value()) {
            {
                const QSignalBlocker block(tbMin);
                tbMin->setValue(Value - 1);
            }
            if (TExtInifile *ini = SysIni()) ini->WriteInteger(kSection, QStringLiteral("VMin"), tbMin->value());
        }
        ApplyPixelRange();
    });
}

// Passes both bars to the link in one call, so it must run after the two have been put in order.
// The label is updated even when there is no link.
void TfrZQSLO::ApplyPixelRange()
{
    if (TZIVIzud *link = Link()) link->SetPixelRange(tbMin->value(), tbMax->value());
    lbRange->setText(QStringLiteral("Curr. Range: ") + IntToStr(tbMin->value()) + QLatin1Char('-') +
                     IntToStr(tbMax->value()));
}

// Gives the device new settings by replacing it: stop the capture, read the boxes, store the
// values, free the old device, create the new one. Capture is not started again; the operator does
// that with the Start button.
void TfrZQSLO::btnReProgramClick()
{
    RunGuarded(kLogVideo, QStringLiteral("btnReProgramClick"), [this] {
        if (IsLive()) StopLive();
        // The boxes are clamped to the limits the frame reads them with, so a wide number is
        // never cut to its low byte.
        m_xScanner = uint8_t(std::clamp(StrToIntDef(edXScanner->text().trimmed(), kReProgramXScanner), 0, 255));
        m_yScannerMin = StrToFloatDef(edYScannerMin->text().trimmed(), kReProgramYMin);
        m_yScannerMax = StrToFloatDef(edYScannerMax->text().trimmed(), kReProgramYMax);
        // Text that is not a number gives 255; a number outside the limits goes to the nearer one,
        // so 500 becomes 400.
        m_irGain = uint16_t(std::clamp(StrToIntDef(edIRGain->text().trimmed(), kReProgramGain), 0, kMaxGain));
        m_anGain = uint16_t(std::clamp(StrToIntDef(edAnGain->text().trimmed(), kReProgramGain), 0, kMaxGain));
        m_deviceName = edDeviceName->text();
        m_irName = edIRName->text();
        m_anName = edAnName->text();
        // Must come before InitSLODevice below, since the new device is initialised from these
        // entries.
        if (TExtInifile *ini = SysIni()) {
            ini->WriteInteger(kSection, QStringLiteral("XScanner"), m_xScanner);
            ini->WriteFloat(kSection, QStringLiteral("YScannerMin"), m_yScannerMin);
            ini->WriteFloat(kSection, QStringLiteral("YScannerMax"), m_yScannerMax);
            ini->WriteInteger(kSection, QStringLiteral("IRDetGain"), m_irGain);
            ini->WriteInteger(kSection, QStringLiteral("AnDetGain"), m_anGain);
            ini->WriteString(kSection, QStringLiteral("DeviceName"), m_deviceName);
            ini->WriteString(kSection, QStringLiteral("IRName"), m_irName);
            ini->WriteString(kSection, QStringLiteral("AnName"), m_anName);
        }
        // The device is replaced but the link object stays, and so the target picture and the
        // handler registered by the constructor need not be set again.
        if (TZIVIzud *link = Link()) {
            link->ReleaseDevice();
            link->DestroyDevice();
        }
        InitSLODevice();
        UpdateStartStop();
    });
}

void TfrZQSLO::NewImage()
{
    // The link has changed the pixels of m_grabPicture behind the control's back, so the image is
    // handed over again for each picture. The tracker above it is repainted too, to keep its
    // drawing on top of the new picture.
    imGrab->SetPicture(m_grabPicture);
    pbTracker->update();
}
