/*
 * Lays a stimulus field grid over a live picture and reports clicks on it to the owner through
 * stored handlers. The constructor makes the two pictures; MakeGrid and MakeGridButtons add the
 * grid and its buttons, and a derived frame supplies cbEnbl. The placement in m_grid is kept in
 * percent: a button changes it, writes it to the configuration and then recomputes the pixel
 * rectangle. A resize of imGrab recomputes the rectangle too, so the grid follows the picture. The
 * single field flag set with the patient decides how clicks and fixations mark the grid.
 */
#include "imaging/fundus/fundus_frame_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "imaging/takeover/img_take_form.h"
#include "mfcommon/display/controls/comb_view.h"
#include "records/db/current_patient_picture.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>

TFundusFrame::TFundusFrame(TDM1 &Module, QWidget *Owner, const QString &GridSection, TGridGrowth Growth)
    : QWidget(Owner), m_module(Module), m_gridSection(GridSection), m_gridGrowth(Growth)
{
    imGrab = new TImage(this);
    imGrab->setObjectName(QStringLiteral("imGrab"));
    imGrab->SetProportional(true);
    imGrab->SetStretch(true);
    // The filter is installed before MakeGrid has run, so resize events of imGrab can arrive while
    // cvFundus is still null; ApplyGrid checks for that.
    imGrab->installEventFilter(this);
    imFundus = new TImage(this);
    imFundus->setObjectName(QStringLiteral("imFundus"));
    imFundus->SetProportional(true);
    imFundus->SetStretch(true);
}

// Leaves the grid unplaced; ApplyGrid gives it its bounds. ShowFieldGrid and cbEnblClick use
// cvFundus without a null check, so a derived frame has to call this before either can run.
void TFundusFrame::MakeGrid(bool MirroredVertical)
{
    // A child of the picture, so its position is the picture's own.
    cvFundus = new TCombView(imGrab);
    cvFundus->setObjectName(QStringLiteral("cvFundus"));
    cvFundus->SetCombType(ct2D);
    cvFundus->SetShowFlags({csfColored, csfTransparent, csfOutlines, csfPeek, csfNumbers, csf2dTransp});
    cvFundus->SetMirroredVertical(MirroredVertical);
    cvFundus->SetGridColor(clRed);
    cvFundus->OnCombClick = [this](QObject *, Qt::MouseButton Button, TComb Comb, int, int) {
        CombClicked(Button, Comb);
    };
    cvFundus->installEventFilter(this);
}

QGridLayout *TFundusFrame::MakeGridButtons(QWidget *Parent, const QString &Title)
{
    gbGridPos = Named(new QGroupBox(Title, Parent), "gbGridPos");
    btnMoveXm = NamedButton(gbGridPos, "btnMoveXm", QStringLiteral("<"));
    btnMoveXp = NamedButton(gbGridPos, "btnMoveXp", QStringLiteral(">"));
    btnMoveYm = NamedButton(gbGridPos, "btnMoveYm", QStringLiteral("v"));
    btnMoveYp = NamedButton(gbGridPos, "btnMoveYp", QStringLiteral("^"));
    btnScaleP = NamedButton(gbGridPos, "btnScaleP", QStringLiteral("+"));
    btnScaleM = NamedButton(gbGridPos, "btnScaleM", QStringLiteral("-"));
    auto *grid = new QGridLayout(gbGridPos);
    grid->addWidget(btnMoveYp, 0, 1);
    grid->addWidget(btnMoveXm, 1, 0);
    grid->addWidget(btnMoveXp, 1, 2);
    grid->addWidget(btnMoveYm, 2, 1);
    grid->addWidget(btnScaleP, 0, 3);
    grid->addWidget(btnScaleM, 2, 3);
    connect(btnMoveXm, &QPushButton::clicked, this, &TFundusFrame::btnMoveXmClick);
    connect(btnMoveXp, &QPushButton::clicked, this, &TFundusFrame::btnMoveXpClick);
    connect(btnMoveYm, &QPushButton::clicked, this, &TFundusFrame::btnMoveYmClick);
    connect(btnMoveYp, &QPushButton::clicked, this, &TFundusFrame::btnMoveYpClick);
    connect(btnScaleP, &QPushButton::clicked, this, &TFundusFrame::btnScalePClick);
    connect(btnScaleM, &QPushButton::clicked, this, &TFundusFrame::btnScaleMClick);
    return grid;
}

void TFundusFrame::SetPatient(int PatNo, const QString &PatText, const QString &Eye, bool SingleField)
{
    // Numbers below 1 all become 0, the one value for no patient, and drop the texts with it, so
    // that no name or eye of an earlier patient stays behind. The field mode is taken over in both
    // cases.
    if (PatNo < 1) {
        m_patNo = 0;
        m_patText.clear();
        m_eye.clear();
    } else {
        m_patNo = PatNo;
        m_patText = PatText;
        m_eye = Eye;
    }
    m_singleField = SingleField;
}

void TFundusFrame::ApplyGrid()
{
    if (!cvFundus) return;
    // Uses the current size of the widget imGrab, so the result holds until its next resize, when
    // eventFilter calls this again.
    const QRect r = GridRectOf(m_grid, imGrab->width(), imGrab->height());
    cvFundus->SetBounds(r.x(), r.y(), r.width(), r.height());
}

void TFundusFrame::LoadGrid()
{
    // Without a system configuration m_grid keeps what it has, at first the defaults of
    // TGridPlacement. StoreGrid likewise does nothing then, and moves last as long as the frame.
    if (const TExtInifile *ini = GeneralData().SysIni) m_grid = ReadGridPlacement(*ini, m_gridSection);
}

void TFundusFrame::StoreGrid()
{
    if (TExtInifile *ini = GeneralData().SysIni) WriteGridPlacement(*ini, m_gridSection, m_grid);
}

void TFundusFrame::MoveGrid(TGridMove Move)
{
    // The step is taken in percent and not in pixels, so repeated clicks add up no rounding
    // errors. Each click is stored at once; there is no separate save.
    m_grid = MovedGrid(m_grid, Move, m_gridGrowth);
    StoreGrid();
    ApplyGrid();
}

void TFundusFrame::btnMoveYpClick()
{
    MoveGrid(TGridMove::Up);
}
void TFundusFrame::btnMoveYmClick()
{
    MoveGrid(TGridMove::Down);
}
void TFundusFrame::btnMoveXpClick()
{
    MoveGrid(TGridMove::Right);
}
void TFundusFrame::btnMoveXmClick()
{
    MoveGrid(TGridMove::Left);
}
void TFundusFrame::btnScalePClick()
{
    MoveGrid(TGridMove::Grow);
}
void TFundusFrame::btnScaleMClick()
{
    MoveGrid(TGridMove::Shrink);
}

void TFundusFrame::cbEnblClick()
{
    cvFundus->setVisible(cbEnbl->isChecked());
}

void TFundusFrame::ShowFieldGrid(bool Show, TRes Resolution, float Distortion, int FocusComb,
                                 const TCombFixation &Fixation)
{
    cvFundus->setVisible(Show);
    cbEnbl->setVisible(Show);
    gbGridPos->setVisible(Show);
    // When the grid is hidden the other arguments are ignored and the view keeps its former
    // resolution, distortion and marks.
    if (!Show) return;
    cvFundus->SetResolution(Resolution);
    cvFundus->SetDistortion(Distortion);
    cvFundus->SetFocusComb(FocusComb);
    // The two modes use the marks the other way round from CombClicked: here a single field is
    // shown as the active comb, while there a click on it sets the fixation.
    if (m_singleField)
        cvFundus->SetActiveComb(Fixation.Comb);
    else
        cvFundus->SetFixation(Fixation);
}

void TFundusFrame::CombClicked(Qt::MouseButton Button, int Segment)
{
    // Without a handler a click changes nothing on the grid either, so the marks cannot run ahead
    // of an owner that was not told. Segments count from 1; lower values are no segment.
    if (Button != Qt::LeftButton || !m_onCombClick || Segment < 1) return;
    if (m_singleField) {
        // A clicked segment is passed with zero offsets, whereas GridRightClick passes comb 0 with
        // a position. The comb number thus tells the two kinds of fixation apart.
        cvFundus->SetFixation(TCombFixation{Segment, 0, 0});
        cvFundus->SetFocusComb(Segment);
    } else {
        cvFundus->SetActiveComb(Segment);
    }
    m_onCombClick(this, Segment);
}

void TFundusFrame::GridRightClick(int X, int Y)
{
    // The size is a divisor below, and a grid shrunk far enough has none.
    if (!m_onFundusClick || cvFundus->width() <= 0 || cvFundus->height() <= 0) return;
    // X and Y count from the grid's own corner, so the fractions refer to the grid and not to the
    // picture: X = 50 on a grid 200 pixels wide gives 0.25.
    const TCombFixation fixation{0, float(double(X) / cvFundus->width()), float(double(Y) / cvFundus->height())};
    cvFundus->SetFixation(fixation);
    m_onFundusClick(this, fixation);
}

bool TFundusFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == cvFundus && Event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        if (mouse->button() == Qt::RightButton) {
            const QPoint p = mouse->position().toPoint();
            GridRightClick(p.x(), p.y());
            // Ends the event here, so the view does not also handle the right press. Left presses
            // pass through and come back as OnCombClick.
            return true;
        }
    }
    // Only looks at the resize and lets it go on, since imGrab needs it for its own drawing.
    if (Watched == imGrab && Event->type() == QEvent::Resize) ApplyGrid();
    return QWidget::eventFilter(Watched, Event);
}

void TFundusFrame::OpenTakeover(const QString &SourceDir, const QString &Description)
{
    // The dialog lives for this call alone. It gets the patient set by SetPatient, so callers
    // check for a patient number first.
    TfmImgTake dialog(m_module, this);
    dialog.ShowTakeover(m_patNo, m_patText, SourceDir, Description, m_eye);
}

QString TFundusFrame::ExistingPatientPicture()
{
    const QString file = CurrentPatientPicture();
    return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

void TFundusFrame::RaiseResize()
{
    if (m_onResize) m_onResize(this);
}
