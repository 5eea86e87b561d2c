// What the image frames report back: a moved fixation, a free spot, a spot segment and the
// grid over the scanning-laser picture. A stimulus change is taken only while idle and, when
// the step holds averages, only after the operator agreed to lose them.

#include "fullfield/recording/port/port_form.h"

#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/spot/controls/spot_view.h"
#include "devices/spot/free_spot_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "imaging/fundus/fundus_frame_form.h"
#include "imaging/slo/zqslo_form.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>

#include <cmath>

namespace {
// A fixation that went through the step's -1..1 positions and back differs by rounding only.
constexpr float kFixationTolerance = 1e-5f;

// Counts the frame events under way, so that no frame is freed inside its own.
class TFrameEventScope
{
public:
    explicit TFrameEventScope(int &Depth) : m_depth(Depth) { ++m_depth; }
    ~TFrameEventScope() { --m_depth; }
    TFrameEventScope(const TFrameEventScope &) = delete;
    TFrameEventScope &operator=(const TFrameEventScope &) = delete;

private:
    int &m_depth;
};

bool SameFixation(const TFixationPos &Step, const TCombFixation &Frame)
{
    return Step.Comb == Frame.Comb && std::fabs(Step.X - Frame.X) < kFixationTolerance &&
           std::fabs(Step.Y - Frame.Y) < kFixationTolerance;
}

// True when the step may lose its averages: it holds none, or the operator said Yes.
bool MayClearAverages(const TTestSet &Step, const QString &Question)
{
    return !Step.HasAverages() || ConfirmYesNo(Question) == mrYes;
}
} // namespace

TCombView *TfmPort::FrameGrid(QWidget *Frame)
{
    if (auto *slo = qobject_cast<TfrZQSLO *>(Frame)) return slo->cvFundus;
    if (auto *fundus = qobject_cast<TFundusFrame *>(Frame)) return fundus->cvFundus;
    return nullptr;
}

void TfmPort::FixationChanged(QWidget *Frame, const TCombFixation &Fixation)
{
    const TFrameEventScope scope(m_frameEventDepth);
    WriteDebugLine(kLogWorkflow,
                   QStringLiteral("Try change enumeration or to set fix to segment ") + QString::number(Fixation.Comb));
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    auto *slo = qobject_cast<TfrZQSLO *>(Frame);
    QCheckBox *numbers = slo ? slo->cbNumbers : nullptr;
    const bool enumeration = numbers ? numbers->isChecked() : step->SpotEnum;
    TFixationPos current;
    step->GetFixation(current);
    if (SameFixation(current, Fixation) && enumeration == step->SpotEnum) return;

    if (m_session->FRunState == rsIdle) {
        if (MayClearAverages(*step, QStringLiteral("Changing stimulus  will clear recorded data - proceed?"))) {
            step->SetFixation(TFixationPos{Fixation.Comb, Fixation.X, Fixation.Y});
            step->SpotEnum = enumeration;
            step->ClearAverages(0);
            UpdateRecordingPage();
            m_session->FReprogram = true;
            return;
        }
    } else {
        ShowTranslatedMessage(QStringLiteral("Stop first to modify stimulus!"));
    }
    if (TCombView *grid = FrameGrid(Frame)) grid->SetFixation(TCombFixation{current.Comb, current.X, current.Y});
    // Through the box's own handler, so that the grid shows the numbers as the box does.
    if (numbers && numbers->isChecked() != step->SpotEnum) numbers->click();
}

void TfmPort::FreeSpotChanged(QWidget *Frame, float X, float Y, float Radius)
{
    const TFrameEventScope scope(m_frameEventDepth);
    WriteDebugLine(kLogWorkflow, QStringLiteral("New free spot data"));
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    auto *slo = qobject_cast<TfrZQSLO *>(Frame);
    if (m_session->FRunState == rsIdle) {
        if (MayClearAverages(*step, QStringLiteral("Changing spot stimulus will clear recorded data - proceed?"))) {
            step->FreeSpotX = X;
            step->FreeSpotY = Y;
            step->FreeSpotRad = Radius;
            step->ClearAverages(0);
            UpdateRecordingPage();
            if (m_slo) m_slo->ShowWarning(false, QString());
            m_session->ProgramSpot();
            return;
        }
    } else if (slo) {
        slo->ShowWarning(true, QStringLiteral("Stop first to change stimulus"));
    } else {
        ShowTranslatedMessage(QStringLiteral("Stop first to change stimulus"));
    }
    ResetFrameSpots();
}

void TfmPort::ResetFrameSpots()
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    for (TSpotView *view : {m_slo ? m_slo->svStimulus : nullptr, m_freeSpot ? m_freeSpot->svStimulus : nullptr})
        if (view) view->SetSpot(step->FreeSpotX, step->FreeSpotY, step->FreeSpotRad, step->FixPosX, step->FixPosY);
}

void TfmPort::SpotSegmentChanged(QWidget *Frame, int Segment)
{
    const TFrameEventScope scope(m_frameEventDepth);
    WriteDebugLine(kLogWorkflow, QStringLiteral("Try to set spot to segment ") + QString::number(Segment));
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    if (m_session->FRunState == rsIdle) {
        if (MayClearAverages(*step, QStringLiteral("Changing spot segment will clear recorded data - proceed?"))) {
            step->Spot = Segment;
            step->ClearAverages(0);
            UpdateRecordingPage();
            m_session->FSpotPending = true;
            return;
        }
    } else if (auto *slo = qobject_cast<TfrZQSLO *>(Frame)) {
        slo->ShowWarning(true, QStringLiteral("Stop first to change stimulus setup"));
    } else {
        ShowTranslatedMessage(QStringLiteral("Stop first to change stimulus setup"));
    }
    if (TCombView *grid = FrameGrid(Frame)) grid->SetActiveComb(step->Spot);
}

void TfmPort::GridChanged(std::array<int, 3> &Grid)
{
    const TFrameEventScope scope(m_frameEventDepth);
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    // A stored examination keeps the placement its pictures were taken with.
    if (!step || Record()->Stored) return;
    if (step->PattScaleS == Grid[0] && step->PattScaleL == Grid[1] && step->PattScaleT == Grid[2]) return;
    step->PattScaleS = Grid[0];
    step->PattScaleL = Grid[1];
    step->PattScaleT = Grid[2];
    if (!step->HasAverages()) return;
    step->ClearAverages(0);
    UpdateRecordingPage();
}
