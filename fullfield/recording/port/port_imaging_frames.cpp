// The eye-imaging frames beside the curves of the Recording page: the fundus camera, the HRA2,
// the scanning-laser frame or the free-spot frame, and the infrared camera switch.

#include "fullfield/recording/port/port_form.h"

#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/spot/controls/spot_view.h"
#include "devices/spot/free_spot_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/prog_settings.h"
#include "fullfield/recording/core/program_switches.h"
#include "imaging/camera/camera_form.h"
#include "imaging/camera/capture_backend.h"
#include "imaging/fundus/hra2_form.h"
#include "imaging/fundus/vc_img_form.h"
#include "imaging/slo/zqslo_form.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/delphi/format.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>

namespace {
// Screens taller than this get the HRA2 frame's large layout.
constexpr int kTallScreen = 1000;
// The scanning-laser frame's modes.
constexpr int kSLOFieldGrid = 1;
constexpr int kSLOSpot = 2;
// Gaps between a frame's top and the plots: the fundus frames, the other two.
constexpr int kFundusGap = 3;
constexpr int kFrameGap = 5;

// An imaging frame keeps the size it gives itself (its modes change it), within the width
// of the column.
class TOwnSizeItem : public QWidgetItem
{
public:
    // The bottom alignment leaves spare height above the frame, so it stays next to the control
    // strip.
    explicit TOwnSizeItem(QWidget *Frame) : QWidgetItem(Frame) { setAlignment(Qt::AlignLeft | Qt::AlignBottom); }
    // Hint and maximum are both the frame's current size, so the layout never stretches it. They
    // are read afresh on each call; a frame that resizes itself gets its new room when the column
    // is laid out again.
    QSize sizeHint() const override { return widget()->size(); }
    // Width may shrink to nothing, so a wide frame does not force the column wider. Height may not
    // shrink.
    QSize minimumSize() const override { return QSize(0, widget()->height()); }
    QSize maximumSize() const override { return widget()->size(); }
    Qt::Orientations expandingDirections() const override { return {}; }
};

// The field grid a frame shows for a step: a focal spot step's own, a 19-field layout else.
struct TGridValues
{
    // These values stand for every step that is not a focal spot step.
    TRes Resolution = Res19;
    float Distortion = 1;
    int FocusComb = 10;
    int ActiveComb = 10;
};

TGridValues GridValuesOf(const TTestSet &Step)
{
    TGridValues grid;
    if (Step.StimCode() != StepCode::FocalSpot) return grid;
    // The clamp keeps the cast within the enumeration from Res1 to Res241, whatever number the
    // step holds.
    grid.Resolution = TRes(std::clamp<int>(Step.SpotRes, Res1, Res241));
    grid.Distortion = float(Step.SpotDist);
    grid.FocusComb = Step.FixComb;
    grid.ActiveComb = Step.Spot;
    return grid;
}

TCombFixation FixationOf(const TTestSet &Step)
{
    TFixationPos fixation;
    Step.GetFixation(fixation);
    return TCombFixation{fixation.Comb, fixation.X, fixation.Y};
}

void ShowStepSpot(TSpotView &View, const TTestSet &Step)
{
    View.SetSpot(Step.FreeSpotX, Step.FreeSpotY, Step.FreeSpotRad, Step.FixPosX, Step.FixPosY);
}

// Without a primary screen the small layout is used. A height of exactly 1000 does not count as
// tall.
bool TallScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->geometry().height() > kTallScreen;
}
} // namespace

// The clicked signal comes from the operator's clicks, not from setChecked, so showing a state in
// a box does not open or close anything.
void TfmPort::CreateImagingControls()
{
    connect(cbVisucam, &QCheckBox::clicked, this, &TfmPort::cbVisucamClick);
    connect(cbIRCamera, &QCheckBox::clicked, this, &TfmPort::cbIRCameraClick);
    FPageHooks.CloseImagingFrame = [this] { CloseImagingFrame(); };
}

// Like the three getters below, gives null while no such frame exists.
TfrVCImg *TfmPort::VisucamFrame() const
{
    return m_vcImg.data();
}

TfrHRA2 *TfmPort::HRA2Frame() const
{
    return m_hra2.data();
}

TfrZQSLO *TfmPort::SLOFrame() const
{
    return m_slo.data();
}

TfrFreeSpot *TfmPort::FreeSpotFrame() const
{
    return m_freeSpot.data();
}

// Shows the one frame that fits the switches and the step. With an imaging option on, Visucam goes
// before HRA2 and the scanning-laser frame takes the rest; with none, only a free-spot step gets a
// frame. Frames are created on first need and set up anew for the current step on every call.
void TfmPort::OpenImagingFrame()
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    const TProgramSwitches &switches = ProgramSwitches();
    if (switches.AnyImagingOption()) {
        if (Record()->GetPatNo() <= 0) btnShowPatClick();
        // Asked again because btnShowPatClick may have given the record a patient. Without a
        // positive patient number no imaging frame is opened.
        if (Record()->GetPatNo() <= 0) {
            ShowTranslatedMessage(QStringLiteral("Select patient first!"));
            return;
        }
        const TGridValues grid = GridValuesOf(*step);
        const TCombFixation focus{grid.FocusComb, 0, 0};
        const QString patient =
            Record()->GetPatientName(ProgBool(QStringLiteral("Controls"), QStringLiteral("Animals"), false));
        const int maxWidth = paMLeft->contentsRect().width();
        // Shared by the two fundus frames. The scanning-laser frame is not a TFundusFrame and is
        // wired separately below. A frame that changes its size needs the panels arranged again,
        // since the column does not stretch it.
        const auto connectFundus = [this, maxWidth](TFundusFrame &Frame) {
            Frame.setMaximumWidth(maxWidth);
            Frame.SetOnCombClick([this](QWidget *Sender, int Segment) { SpotSegmentChanged(Sender, Segment); });
            Frame.SetOnFundusClick(
                [this](QWidget *Sender, const TCombFixation &Fixation) { FixationChanged(Sender, Fixation); });
            Frame.SetOnResize([this](QWidget *) { ArrangeRecordingPanels(); });
        };
        if (switches.Visucam) {
            // The constructor takes the database module by reference, so without it no frame is
            // made and the check box is cleared further down.
            if (!m_vcImg && m_forms.DM1) {
                m_vcImg = new TfrVCImg(*m_forms.DM1, paMLeft);
                connectFundus(*m_vcImg);
            }
            if (m_vcImg) {
                m_vcImg->show();
                m_vcImg->ShowFieldGrid(true, grid.Resolution, grid.Distortion, grid.FocusComb, focus);
                m_vcImg->Setup(Record()->GetPatNo(), patient, false, QString());
            }
        } else if (switches.HRA2) {
            if (!m_hra2 && m_forms.DM1) {
                m_hra2 = new TfrHRA2(*m_forms.DM1, paMLeft);
                connectFundus(*m_hra2);
            }
            if (m_hra2) {
                m_hra2->show();
                m_hra2->ShowFieldGrid(false, grid.Resolution, grid.Distortion, grid.FocusComb, focus);
                m_hra2->Setup(Record()->GetPatNo(), patient, TallScreen(), false, QString());
            }
        } else {
            if (!m_slo) {
                WriteDebugLine(kLogWorkflow, QStringLiteral("create SLO frame"));
                m_slo = new TfrZQSLO(paMLeft);
                m_slo->setMaximumWidth(maxWidth);
                m_slo->SetOnCombClick([this](TfrZQSLO *Sender, int Segment) { SpotSegmentChanged(Sender, Segment); });
                m_slo->SetOnFundusClick(
                    [this](TfrZQSLO *Sender, const TCombFixation &Fixation) { FixationChanged(Sender, Fixation); });
                m_slo->SetOnResize([this](TfrZQSLO *) { ArrangeRecordingPanels(); });
                m_slo->OnShot = nullptr;
                // Ends in the same handler as the free-spot frame, so both ways of moving the spot
                // are treated alike.
                m_slo->OnSpotChange = [this](TfrZQSLO *Sender, Qt::MouseButton, float X, float Y, float Radius) {
                    FreeSpotChanged(Sender, X, Y, Radius);
                };
                m_slo->SetOnGridChange([this](TfrZQSLO *, std::array<int, 3> &Grid) { GridChanged(Grid); });
                m_slo->SetOnTrackingArtifact([this](TfrZQSLO *) { TrackingArtifactReported(); });
                m_slo->gbZivizud->hide();
                m_slo->gbGridPos->hide();
            }
            WriteDebugLine(kLogWorkflow, QStringLiteral("execute SLO frame"));
            m_slo->show();
            // The shots carry the step they were taken in.
            const QString label = Format(QStringLiteral("S%2.2d"), {Record()->CurrentStep});
            // A focal spot step is shown as a field grid with its active comb and fixation; any
            // other step shows its free spot.
            if (step->StimCode() == StepCode::FocalSpot) {
                m_slo->ShowFieldGrid(true, grid.Resolution, grid.Distortion, grid.FocusComb, focus);
                // The label is the step number padded to two digits, for example S03 for step 3.
                m_slo->Setup(Record()->Patient, label, kSLOFieldGrid);
                m_slo->cvFundus->SetActiveComb(grid.ActiveComb);
                m_slo->cvFundus->SetFixation(FixationOf(*step));
            } else {
                ShowStepSpot(*m_slo->svStimulus, *step);
                m_slo->Setup(Record()->Patient, label, kSLOSpot);
            }
        }
        // The fundus frames need the database module for their patient pictures.
        SetImagingCheck(m_vcImg || m_hra2 || m_slo);
        ArrangeRecordingPanels();
    } else if (step->StimCode() == StepCode::FreeSpot) {
        if (!m_freeSpot) {
            m_freeSpot = new TfrFreeSpot(paMLeft);
            m_freeSpot->OnSend = [this](TfrFreeSpot *Sender, int, float X, float Y, float Radius) {
                FreeSpotChanged(Sender, X, Y, Radius);
            };
        }
        m_freeSpot->show();
        ShowStepSpot(*m_freeSpot->svStimulus, *step);
        ArrangeRecordingPanels();
    } else {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Show video frame done."));
    }
}

// Closes the first frame found in the order below. The fundus frames only stop their live picture
// and hide, so the next opening reuses them; the scanning-laser and free-spot frames are
// destroyed. The panels are arranged again only if a frame was there, but the check box is cleared
// in any case.
void TfmPort::CloseImagingFrame()
{
    bool closed = true;
    if (m_vcImg) {
        m_vcImg->StopLive();
        m_vcImg->hide();
    } else if (m_hra2) {
        m_hra2->StopLive();
        m_hra2->hide();
    } else if (m_slo) {
        // A new examination keeps the folder of the pictures taken for it.
        const QStringList &shots = m_slo->ShotFiles();
        // Must come before the frame is freed, because the shot list comes from it. The folder of
        // the first shot stands for all. Without shots the folder becomes empty, and ShowImagesTab
        // then hides the tab for a record that was not loaded.
        if (Record()) Record()->ImageFolder = shots.isEmpty() ? QString() : QFileInfo(shots.first()).absolutePath();
        if (cbIRCamera->isChecked()) StopIRCamera();
        FreeImagingFrame(m_slo);
    } else if (m_freeSpot) {
        FreeImagingFrame(m_freeSpot);
    } else {
        closed = false;
    }
    if (closed) ArrangeRecordingPanels();
    SetImagingCheck(false);
}

void TfmPort::FreeImagingFrame(QWidget *Frame)
{
    // The member is cleared before the frame is hidden or deleted, so code that runs in between no
    // longer finds a dying frame.
    if (Frame == m_slo) m_slo = nullptr;
    if (Frame == m_freeSpot) m_freeSpot = nullptr;
    Frame->hide();
    if (m_frameEventDepth > 0) {
        // The frame is still inside the event that led here.
        Frame->setParent(nullptr);
        // Qt deletes the frame once control is back in the event loop, after the running handler
        // has left it. Without its parent it is out of the column at once.
        Frame->deleteLater();
    } else {
        delete Frame;
    }
}

// Rebuilds the whole column, since the gap and the number of items depend on the open frame.
void TfmPort::PlaceImagingFrame()
{
    QWidget *frame = nullptr;
    int gap = kFundusGap;
    // A closed fundus frame still exists, so its hidden state decides. isHidden is true only after
    // an explicit hide, so a frame on a page not yet on screen still counts as open. The other two
    // frames exist only while open.
    if (m_vcImg && !m_vcImg->isHidden()) {
        frame = m_vcImg;
    } else if (m_hra2 && !m_hra2->isHidden()) {
        frame = m_hra2;
    } else if (m_slo) {
        frame = m_slo;
        gap = kFrameGap;
    } else if (m_freeSpot) {
        frame = m_freeSpot;
        gap = kFrameGap;
    }
    // The plots over the frame, the frame at the left one pixel above the control strip.
    auto *column = static_cast<QBoxLayout *>(paMLeft->layout());
    // takeAt hands over the layout item. Deleting it removes only the wrapper, not the widget, so
    // the same widgets can be added again below.
    while (QLayoutItem *item = column->takeAt(0))
        delete item;
    // The stretch of 1 gives the plots all height that the frame and the control strip leave.
    column->addWidget(paScopes, 1);
    column->addSpacing(gap);
    if (frame) {
        // addItem does not set a parent. That is fine here, as the frames are created as children
        // of paMLeft.
        column->addItem(new TOwnSizeItem(frame));
        column->addSpacing(1);
    }
    column->addWidget(paTCtrls);
}

void TfmPort::cbVisucamClick()
{
    if (cbVisucam->isChecked())
        OpenImagingFrame();
    else
        CloseImagingFrame();
}

void TfmPort::cbIRCameraClick()
{
    if (cbIRCamera->isChecked())
        StartIRCamera();
    else
        StopIRCamera();
}

// A missing camera or step is not an error: nothing is started and the box goes back to the
// camera's real state.
void TfmPort::StartIRCamera()
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (m_camera && step) {
        try {
            m_camera->ActivateCamera(step->IRCam, true);
        } catch (const ECameraError &e) {
            // The camera stays closed; the operator learns why.
            WriteDebugLine(kLogVideo, QStringLiteral("IR camera not started: ") + e.Message());
            ShowMessageText(e.Message());
        }
    }
    // The box follows the camera, not the click: after a failed start without an open slot the
    // tick disappears again.
    SetIRCameraCheck(m_camera && m_camera->CurrentSlot > 0);
}

void TfmPort::StopIRCamera()
{
    if (m_camera) m_camera->CloseCamera();
    SetIRCameraCheck(false);
}

// Any state but 0 ticks the box.
void TfmPort::CameraChanged(TfrmCamera *, int State)
{
    SetIRCameraCheck(State != 0);
}

// With signals blocked, showing the camera's state can never start or stop the camera.
void TfmPort::SetIRCameraCheck(bool On)
{
    const QSignalBlocker blocker(cbIRCamera);
    cbIRCamera->setChecked(On);
}

void TfmPort::SetImagingCheck(bool On)
{
    const QSignalBlocker blocker(cbVisucam);
    cbVisucam->setChecked(On);
}

void TfmPort::TrackingArtifactReported()
{
    m_session->FTrackingArtifact = true;
}
