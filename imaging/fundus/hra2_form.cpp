/*
 * Exchanges files with the imaging device and turns its current picture into a live view and into
 * series of snapshots. StartLive writes the run file and starts the timer; each tick loads the
 * snap file into imGrab and, while a series is wanted, also saves it as a numbered JPEG in the
 * snapshot folder. EndShots resets the series and enables the takeover if that folder holds files
 * and a patient is set. Setup therefore sets the patient before it starts the live view. The
 * patient picture and the controls share the place beside the live picture, and the frame changes
 * its width to fit.
 */
#include "imaging/fundus/hra2_form.h"

#include "common/controls/edge_layout.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/handler_guard.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "imaging/fundus/fundus_settings.h"
#include "mfcommon/display/controls/comb_view.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString sHRA2 = QStringLiteral("HRA2");
constexpr int kTimerMs = 1000;
constexpr int kDesignWidth = 651;
constexpr int kDesignHeight = 271;
constexpr int kLowerHeight = 31;
constexpr int kPictureWidth = 320;
// Room for two large pictures: 2 * 512 + 6 = 1030, the same sum CloseControls uses for its wide
// form.
constexpr int kLargeWidth = 1030;
constexpr int kLargeHeight = 543;
constexpr int kLargeUpper = 516;
constexpr int kLargePicture = 512;
constexpr int kLargeImageHeight = 300;
constexpr int kPictureGap = 2;
constexpr int kShowControlsWidth = 110;
// Leaves 10 pixels after the button, which is 110 wide and starts at 0. In the large layout the
// button starts at 402, and the check box is then to its left.
constexpr int kFundusCheckLeft = 120;
} // namespace

TfrHRA2::TfrHRA2(TDM1 &Module, QWidget *Owner) : TFundusFrame(Module, Owner, sHRA2, TGridGrowth::FromCorner)
{
    setObjectName(QStringLiteral("frHRA2"));
    resize(kDesignWidth, kDesignHeight);
    m_runList << QStringLiteral("Run");
    m_pictureWidth = kPictureWidth;

    Panel1 = Named(new QWidget(this), "Panel1");
    imGrab->setParent(Panel1);
    imFundus->setParent(Panel1);
    imFundus->hide();
    // A release of the mouse on the patient picture is caught in eventFilter and loads the picture
    // again.
    imFundus->installEventFilter(this);
    MakeGrid(true);
    opRunning = NamedLabel(imGrab, "opRunning", QStringLiteral("R"));
    (new TEdgeLayout(imGrab))->AddAnchored(opRunning, Qt::TopEdge | Qt::LeftEdge, QMargins(), QSize(17, 17));
    opRunning->hide();

    paControls = Named(new QWidget(Panel1), "paControls");
    paControls->hide();
    // Has to come before cbEnbl is made, as it creates gbGridPos, the parent of that check box.
    // Rows 0 to 2 are taken, hence row 3 below.
    QGridLayout *grid = MakeGridButtons(paControls, QStringLiteral("Hexagon grid position/size"));
    cbEnbl = NamedCheck(gbGridPos, "cbEnbl", QStringLiteral("Show"));
    cbEnbl->setChecked(true);
    grid->addWidget(cbEnbl, 3, 0, 1, 4);
    auto *gbShots = Named(new QGroupBox(QStringLiteral("Snapshots"), paControls), "gbShots");
    edShots = NamedEdit(gbShots, "edShots", QStringLiteral("1"));
    btnShot = NamedButton(gbShots, "btnShot", QStringLiteral("Shot"));
    btnImgTake = NamedButton(gbShots, "btnImgTake", QStringLiteral("Takeover into DB"));
    auto *shots = new QFormLayout(gbShots);
    shots->addRow(QStringLiteral("Shot # images"), edShots);
    shots->addRow(btnShot);
    shots->addRow(btnImgTake);
    auto *controls = new QVBoxLayout(paControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(gbGridPos);
    controls->addWidget(gbShots);

    Panel2 = Named(new QWidget(this), "Panel2");
    btnShowControls = NamedButton(Panel2, "btnShowControls", QStringLiteral("Controls"));
    cbFundus = NamedCheck(Panel2, "cbFundus", QStringLiteral("Fundus Img"));
    cbFundus->setEnabled(false);
    m_lower = new TEdgeLayout(Panel2);
    PlaceLowerControls(0);

    // The live picture at the left, the patient picture or the controls beside it.
    m_pictures = new TEdgeLayout(Panel1, 0, kPictureGap);
    for (QWidget *w : std::initializer_list<QWidget *>{imGrab, imFundus, paControls})
        m_pictures->AddWidget(w, TEdge::Left, m_pictureWidth);
    m_frame = new TEdgeLayout(this);
    // The frame takes the widths its pictures give it; its owner places it by them.
    m_frame->setSizeConstraint(QLayout::SetNoConstraint);
    m_frame->AddWidget(Panel2, TEdge::Bottom, kLowerHeight);
    m_frame->AddWidget(Panel1, TEdge::Client);
    LayOutNow();

    Timer1 = Named(new QTimer(this), "Timer1");
    // Sets the interval only; the ticks begin in StartLive, once an exchange folder is known to
    // exist.
    Timer1->setInterval(kTimerMs);
    connect(Timer1, &QTimer::timeout, this, &TfrHRA2::Timer1Timer);
    connect(btnShot, &QPushButton::clicked, this, &TfrHRA2::btnShotClick);
    connect(btnImgTake, &QPushButton::clicked, this, &TfrHRA2::btnImgTakeClick);
    connect(btnShowControls, &QPushButton::clicked, this, &TfrHRA2::btnShowControlsClick);
    // The signal clicked comes from the user alone, so a setChecked in the code does not load or
    // drop a picture.
    connect(cbFundus, &QCheckBox::clicked, this, &TfrHRA2::cbFundusClick);
    connect(cbEnbl, &QCheckBox::clicked, this, &TfrHRA2::cbEnblClick);

    // A black picture stands in until the device delivers one.
    QImage picture(640, 480, QImage::Format_Grayscale8);
    picture.fill(0);
    imGrab->SetPicture(picture);
    PlaceGrid(false);
    m_frameBitmap = picture;
    EnsureSnapshotDir();
    // Read once, while NewSeriesPrefix asks for the folder anew for each series. A base folder set
    // for tests must be in place before the frame is made, or files would be written to one folder
    // and looked for in another.
    m_snapshotDir = SnapshotDir();
    m_exchangeDir = FundusExchangeDir();
    RegisterForm(this);
    // Needs m_snapshotDir from above to look for files. With no patient yet, the takeover button
    // stays disabled.
    EndShots();
}

TfrHRA2::~TfrHRA2()
{
    Timer1->stop();
    UnregisterForm(this);
}

void TfrHRA2::Setup(int PatNo, const QString &PatText, bool LargeLayout, bool SingleField, const QString &Eye)
{
    // Comes first because the check box and EndShots, called through StartLive, both depend on
    // m_patNo.
    SetPatient(PatNo, PatText, Eye, SingleField);
    UpdateFundusCheck();
    // The large layout is set up once. Afterwards the live picture is higher than 300 pixels and
    // later calls skip this block; a call without LargeLayout does not go back to the small one.
    if (LargeLayout && !HasLargeImage()) {
        resize(kLargeWidth, kLargeHeight);
        m_pictureWidth = kLargePicture;
        // 543 - 516 leaves 27 pixels for the lower panel, and the upper one takes the rest.
        m_frame->SetExtent(Panel2, kLargeHeight - kLargeUpper);
        for (QWidget *w : std::initializer_list<QWidget *>{imGrab, imFundus, paControls})
            m_pictures->SetExtent(w, m_pictureWidth);
        // The button keeps to the right edge of the live picture.
        PlaceLowerControls(kLargePicture - kShowControlsWidth);
        // The layouts must be done before the owner is told, since it may read the new positions
        // in its handler.
        LayOutNow();
        RaiseResize();
    }
    PlaceGrid(false);
    CloseControls();
    StartLive();
}

bool TfrHRA2::HasLargeImage() const
{
    return imGrab->height() > kLargeImageHeight;
}

void TfrHRA2::UpdateFundusCheck()
{
    cbFundus->setEnabled(m_patNo > 0 && !ExistingPatientPicture().isEmpty());
}

void TfrHRA2::StartLive()
{
    // Runs before the folder check, so the buttons match the new patient even when there is no
    // device to read from.
    EndShots();
    if (m_exchangeDir.isEmpty() || !QFileInfo(m_exchangeDir).isDir()) return;
    QFile run(m_exchangeDir + QStringLiteral("/run.txt"));
    if (run.open(QIODevice::WriteOnly | QIODevice::Truncate))
        run.write((m_runList.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    // Starts even if the run file could not be written; the ticks then show whatever picture the
    // folder holds.
    Timer1->start();
}

void TfrHRA2::StopLive()
{
    // Just the removal depends on the folder. The timer is stopped in either case.
    if (!m_exchangeDir.isEmpty() && QFileInfo(m_exchangeDir).isDir())
        QFile::remove(m_exchangeDir + QStringLiteral("/ctrl.txt"));
    Timer1->stop();
}

QString TfrHRA2::SnapFile() const
{
    return m_exchangeDir + QStringLiteral("/snap.") + FundusFileExt(QStringLiteral("bmp"));
}

void TfrHRA2::Timer1Timer()
{
    RunGuarded(kLogVideo, QStringLiteral("TfrHRA2.Timer1Timer"), [this] {
        const QString file = SnapFile();
        // The device may still be writing the picture: a part of one waits for the next tick.
        if (m_exchangeDir.isEmpty() || !QFileInfo(file).isFile() || !IsCompletePictureFile(file)) return;
        QImage picture;
        if (!LoadPictureFile(picture, file)) return;
        imGrab->SetPicture(picture);
        // With no series both counters are 0 and the tick ends here, having refreshed the live
        // view.
        if (m_shotsTaken >= m_shotsWanted) return;
        // Taken at the first picture and kept for the rest, so a series shares one time stamp. For
        // 3 shots the names end in _0.jpg, _1.jpg and _2.jpg, and the button shows 1/3, then 2/3,
        // then its normal text.
        if (m_shotsTaken == 0) m_seriesPrefix = NewSeriesPrefix();
        m_frameBitmap = picture;
        (void)SaveBitmapToFile(m_frameBitmap, m_seriesPrefix + QString::number(m_shotsTaken) + QStringLiteral(".jpg"),
                               100);
        ++m_shotsTaken;
        if (m_shotsTaken >= m_shotsWanted)
            EndShots();
        else
            btnShot->setText(QString::number(m_shotsTaken) + QLatin1Char('/') + QString::number(m_shotsWanted));
    });
}

void TfrHRA2::btnShotClick()
{
    bool ok = false;
    const int n = edShots->text().trimmed().toInt(&ok);
    // Empty text, letters, zero and negative numbers all count as one picture.
    m_shotsWanted = ok && n >= 1 ? n : 1;
    m_shotsTaken = 0;
    // Nothing is saved yet: the next ticks take the pictures. The button stays disabled until
    // EndShots, so a second click cannot restart a running series.
    btnShot->setEnabled(false);
}

void TfrHRA2::EndShots()
{
    m_shotsWanted = 0;
    m_shotsTaken = 0;
    btnShot->setText(TranslateText(QStringLiteral("Shot")));
    btnShot->setEnabled(true);
    // Pictures without a patient would be filed for no one.
    const bool hasFile = !QDir(m_snapshotDir).entryList(QDir::Files).isEmpty();
    btnImgTake->setEnabled(hasFile && m_patNo > 0);
}

void TfrHRA2::btnImgTakeClick()
{
    if (m_patNo < 1) return;
    OpenTakeover(m_snapshotDir, QStringLiteral("HRA2 macula img"));
    // The takeover may have changed which picture is current for the patient, so the check box is
    // set anew.
    UpdateFundusCheck();
    CloseControls();
    // Looks at the folder again after the dialog and disables the button if no files remain. A
    // series still running is dropped.
    EndShots();
}

void TfrHRA2::CloseControls()
{
    paControls->hide();
    m_controlsOpen = false;
    // The check mark outlasts the time the controls were open, so a patient picture they had
    // covered comes back. The small layout is 646 pixels wide with it and 324 without.
    if (cbFundus->isChecked()) {
        imFundus->show();
        SetWidth(2 * m_pictureWidth + 6);
    } else {
        imFundus->hide();
        SetWidth(m_pictureWidth + 4);
    }
    UpdateFundusCheck();
    btnShowControls->setText(TranslateText(QStringLiteral("Show Controls")));
}

void TfrHRA2::btnShowControlsClick()
{
    if (m_controlsOpen) {
        CloseControls();
        return;
    }
    // The picture makes way for the controls, but cbFundus stays checked as a note for
    // CloseControls.
    imFundus->hide();
    paControls->show();
    m_controlsOpen = true;
    SetWidth(2 * m_pictureWidth + 6);
    // Keeps the picture from being switched on beside the open controls; CloseControls enables the
    // box again through UpdateFundusCheck.
    cbFundus->setEnabled(false);
    btnShowControls->setText(TranslateText(QStringLiteral("Hide Controls")));
}

void TfrHRA2::cbFundusClick()
{
    const QString file = ExistingPatientPicture();
    // The file is read at each call, so a changed current picture shows up. A missing or
    // unreadable file is treated like an unchecked box.
    if (cbFundus->isChecked() && !file.isEmpty() && LoadPictureToImage(*imFundus, file)) {
        imFundus->show();
        SetWidth(2 * m_pictureWidth + 6);
        return;
    }
    imFundus->SetPicture(QImage());
    imFundus->hide();
    {
        // Keeps the correction of the check mark from sending signals as if the state had been
        // chosen.
        const QSignalBlocker blocker(cbFundus);
        cbFundus->setChecked(false);
    }
    SetWidth(2 * m_pictureWidth + 4);
}

void TfrHRA2::SetWidth(int Width)
{
    resize(Width, height());
    LayOutNow();
}

void TfrHRA2::PlaceLowerControls(int ButtonLeft)
{
    const Qt::Edges edges = Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge;
    // The margins are fixed when a widget is added, so a new position means taking it out first.
    // In the constructor neither is in the layout yet and the removal does nothing.
    for (QWidget *w : std::initializer_list<QWidget *>{btnShowControls, cbFundus})
        m_lower->removeWidget(w);
    m_lower->AddAnchored(btnShowControls, edges, QMargins(ButtonLeft, 2, 0, 2), QSize(kShowControlsWidth, 0));
    m_lower->AddAnchored(cbFundus, edges, QMargins(kFundusCheckLeft, 2, 0, 2), QSize(kShowControlsWidth, 0));
}

// The owner reads the frame's parts as soon as it is told of a new size, shown or not.
void TfrHRA2::LayOutNow()
{
    // The outer layout goes first because it sizes the panels in which the other two work. Without
    // activate, Qt would wait for the event loop and positions read right away would be old.
    for (QLayout *layout : std::initializer_list<QLayout *>{m_frame, m_pictures, m_lower}) {
        layout->invalidate();
        layout->activate();
    }
}

void TfrHRA2::PlaceGrid(bool Store)
{
    // Without Store the placement in memory is replaced by the stored one. Either way the grid is
    // then placed from m_grid.
    if (Store)
        StoreGrid();
    else
        LoadGrid();
    ApplyGrid();
}

bool TfrHRA2::eventFilter(QObject *Watched, QEvent *Event)
{
    // The event still goes on to the base class, which handles the grid clicks and the resizing of
    // imGrab.
    if (Watched == imFundus && Event->type() == QEvent::MouseButtonRelease) cbFundusClick();
    return TFundusFrame::eventFilter(Watched, Event);
}
