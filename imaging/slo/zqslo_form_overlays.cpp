// The overlays of the scanning-laser frame: grid placement and clicks, the spot, the show
// switches and the tracking overlay.
#include "imaging/slo/zqslo_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/handler_guard.h"
#include "common/ini/ext_inifile.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/spot/controls/spot_view.h"
#include "imaging/slo/controls/paint_box.h"
#include "imaging/slo/zivizud.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
const QString kSection = QStringLiteral("ZQSLO");
constexpr int kMinGridSize = 10;
// At 100 the grid fills the picture exactly when both offsets are zero.
constexpr int kMaxGridSize = 100;
// The reset leaves a margin of 5 percent on each side, unlike the 100 used when the ini file has
// no entry.
constexpr int kResetGridSize = 90;
// At 50 percent the grid's centre lies on the picture's edge, so part of the grid stays in view.
constexpr int kMaxGridOffset = 50;
constexpr double kDotStep = 0.025;
constexpr double kDotMax = 0.5;
constexpr double kDotMin = 0.025;
// Measured from the dot's centre: with a dot radius of 5, about 15 pixels stay free between dot
// and line.
constexpr int kCrossGap = 20;
constexpr int kDotRadius = 5;
// Far beyond any overlay, yet safe for integer sums and the painter.
constexpr double kMaxDisplacement = 1e5;

// The library's displacement may be anything a float holds: NaN and infinities are no
// position at all, a finite one is kept within reach of the painter.
bool DrawableDisplacement(float Value, int &Pixels)
{
    // Must come before the clamp: a NaN passes through std::clamp, and converting it to int is
    // undefined. Pixels is left untouched here, so the caller must check the result.
    if (!std::isfinite(Value)) return false;
    // A displacement of 3e9 becomes 100000, which can be added to a widget coordinate without
    // overflowing int.
    Pixels = int(Round(std::clamp(double(Value), -kMaxDisplacement, kMaxDisplacement)));
    return true;
}
} // namespace

// Works in a fixed order: save or load m_grid, let the handler see it, compute the pixel
// rectangle, then update both views and the caption. With Store false, the ini values replace
// those in memory.
void TfrZQSLO::PlaceGrid(bool Store)
{
    TExtInifile *ini = GeneralData().SysIni;
    if (Store) {
        if (ini) {
            ini->WriteInteger(kSection, QStringLiteral("gt"), m_grid[2]);
            ini->WriteInteger(kSection, QStringLiteral("gl"), m_grid[1]);
            ini->WriteInteger(kSection, QStringLiteral("gs"), m_grid[0]);
        }
    } else if (ini) {
        // The keys must be read in the order of m_grid's slots. Missing entries give 100, 0, 0:
        // full size and centred.
        m_grid = {ini->ReadOrAddInteger(kSection, QStringLiteral("gs"), 100),
                  ini->ReadOrAddInteger(kSection, QStringLiteral("gl"), 0),
                  ini->ReadOrAddInteger(kSection, QStringLiteral("gt"), 0)};
    }
    if (OnGridChange) OnGridChange(this, m_grid);
    // The tracker fills the picture control, so the picture's place is the grid's frame.
    const QRect picture = imGrab->contentsRect();
    const int w = picture.width();
    const int h = picture.height();
    // For an 800 by 600 picture and a grid of 90/10/0, the size is 720 by 540. The left edge is 80
    // + 40 = 120 and the top 0 + 30 = 30, because the offset is added to the centred position.
    const int gridW = int(Round(m_grid[0] * w / 100.0));
    const int gridH = int(Round(m_grid[0] * h / 100.0));
    const int top = int(Round(m_grid[2] * h / 100.0)) + (h - gridH) / 2;
    const int left = int(Round(m_grid[1] * w / 100.0)) + (w - gridW) / 2;
    // The origin is added because contentsRect can start inside a border of the control.
    cvFundus->SetBounds(picture.x() + left, picture.y() + top, gridW, gridH);
    // Copies the geometry from the grid view, so both overlays share one coordinate frame.
    svStimulus->setGeometry(cvFundus->geometry());
    gbGridPos->setTitle(QStringLiteral("Size/dX/dY [%]: ") + IntToStr(m_grid[0]) + QLatin1Char('/') +
                        IntToStr(m_grid[1]) + QLatin1Char('/') + IntToStr(m_grid[2]));
}

void TfrZQSLO::MoveGrid(int Size, int X, int Y)
{
    RunGuarded(kLogVideo, QStringLiteral("MoveGrid"), [this, Size, X, Y] {
        // Clamping happens before storing, so presses at the limit have no effect: 50 + 1 stays 50
        // and no excess has to be undone on the way back.
        m_grid[1] = std::clamp(m_grid[1] + X, -kMaxGridOffset, kMaxGridOffset);
        m_grid[2] = std::clamp(m_grid[2] + Y, -kMaxGridOffset, kMaxGridOffset);
        m_grid[0] = std::clamp(m_grid[0] + Size, kMinGridSize, kMaxGridSize);
        PlaceGrid(true);
    });
}

void TfrZQSLO::btnMoveYpClick()
{
    // Minus one moves the grid up, since widget y grows downwards.
    MoveGrid(0, 0, -1);
}

void TfrZQSLO::btnMoveYmClick()
{
    MoveGrid(0, 0, 1);
}

void TfrZQSLO::btnMoveXpClick()
{
    MoveGrid(0, 1, 0);
}

void TfrZQSLO::btnMoveXmClick()
{
    MoveGrid(0, -1, 0);
}

void TfrZQSLO::btnScalePClick()
{
    // The grid grows about its own centre, because PlaceGrid halves the remaining space on both
    // sides.
    MoveGrid(1, 0, 0);
}

void TfrZQSLO::btnScaleMClick()
{
    MoveGrid(-1, 0, 0);
}

void TfrZQSLO::btnScaleResClick()
{
    m_grid = {kResetGridSize, 0, 0};
    // A move by zero, used for its side effects: it saves, reports and places the reset values.
    MoveGrid(0, 0, 0);
}

void TfrZQSLO::cvFundusCombClick(Qt::MouseButton Button, int Comb, int X, int Y)
{
    // Recorded for either button and before any return, because the menu action carries no comb
    // number.
    m_segmentUnderMouse = Comb;
    if (Button == Qt::LeftButton) {
        if (!OnFundusClick) return;
        // The click sets a new fixation only on an undistorted grid; otherwise the handler below
        // gets the fixation the view already holds.
        if (cvFundus->Distortion() == 1.0f) {
            if (cbFreeFix->isChecked()) {
                cvFundus->SetFixationAt(0, X, Y);
            } else {
                cvFundus->SetFixation(TCombFixation{Comb, 0, 0});
                cbFreeFix->setChecked(false);
            }
        }
        OnFundusClick(this, cvFundus->GetFixation());
    } else if (Button == Qt::RightButton) {
        if (m_mode == 1) {
            // Returns before SetActiveComb, so no comb is marked active when nobody would be told.
            if (!OnCombClick) return;
            cvFundus->SetActiveComb(Comb);
            OnCombClick(this, Comb);
        } else if (m_mode == 0) {
            const QString caption =
                m_dark.Contains(Comb) ? QStringLiteral("Enable seg. ") : QStringLiteral("Disable seg. ");
            miOnOffSeg->setText(TranslateText(caption) + IntToStr(Comb));
            // popup returns at once, unlike exec; the choice arrives later in miOnOffSegClick.
            pmFundus->popup(QCursor::pos());
        }
    }
}

void TfrZQSLO::miOnOffSegClick()
{
    RunGuarded(kLogVideo, QStringLiteral("miOnOffSegClick"), [this] {
        // Size is an exclusive bound, and 0, the initial value, is rejected too.
        if (!OnSegmentsChange || m_segmentUnderMouse < 1 || m_segmentUnderMouse >= TCombSet::Size) return;
        if (m_dark.Contains(m_segmentUnderMouse))
            m_dark.Exclude(m_segmentUnderMouse);
        else
            m_dark.Include(m_segmentUnderMouse);
        // All combs are reset first, so that a segment just enabled loses its black. With 3 and 7
        // dark, toggling 3 recolours everything and then blackens 7 alone.
        cvFundus->SetCombColorOfSet(cvFundus->GetAllCombs(), cvFundus->Color());
        cvFundus->SetCombColorOfSet(m_dark, clBlack);
        OnSegmentsChange(this, m_dark);
    });
}

void TfrZQSLO::cbNumbersClick()
{
    if (m_mode == 2) {
        TSpotShowFlags flags = svStimulus->ShowFlags();
        if (cbNumbers->isChecked())
            flags.Include(ssfAngle);
        else
            flags.Exclude(ssfAngle);
        svStimulus->SetShowFlags(flags);
    } else {
        // Starts from the current flags, so the other display options survive the change.
        const TCombShowFlags flags = cvFundus->ShowFlags();
        cvFundus->SetShowFlags(cbNumbers->isChecked() ? flags.With(csfNumbers) : flags.Without(csfNumbers));
    }
}

void TfrZQSLO::cbEnblClick()
{
    if (m_mode == 2) {
        svStimulus->setVisible(cbEnbl->isChecked());
    } else {
        // Here only the outlines are switched and the grid view itself is not hidden.
        svStimulus->hide();
        const TCombShowFlags flags = cvFundus->ShowFlags();
        cvFundus->SetShowFlags(cbEnbl->isChecked() ? flags.With(csfOutlines) : flags.Without(csfOutlines));
    }
}

void TfrZQSLO::svStimulusMouseDown(Qt::MouseButton Button, int X, int Y)
{
    if (!svStimulus->PointInField(X, Y)) return;
    svStimulus->SetPosX(float(svStimulus->PixelToPosX(X)));
    svStimulus->SetPosY(float(svStimulus->PixelToPosY(Y)));
    // Position and radius are read back from the view, so the handler gets the values it actually
    // holds.
    if (OnSpotChange) OnSpotChange(this, Button, svStimulus->PosX(), svStimulus->PosY(), svStimulus->Radius());
}

void TfrZQSLO::btnDotPlusClick()
{
    const double r = svStimulus->Radius();
    // Changes the radius in the view only; btnDotSendClick passes it on to OnSpotChange.
    if (r < kDotMax) svStimulus->SetRadius(float(r + kDotStep));
}

void TfrZQSLO::btnDotMinusClick()
{
    const double r = svStimulus->Radius();
    if (r > kDotMin) svStimulus->SetRadius(float(r - kDotStep));
}

void TfrZQSLO::btnDotSendClick()
{
    if (OnSpotChange) OnSpotChange(this, Qt::LeftButton, svStimulus->PosX(), svStimulus->PosY(), svStimulus->Radius());
}

void TfrZQSLO::cbTrackingClick()
{
    RunGuarded(kLogVideo, QStringLiteral("cbTrackingClick"), [this] {
        const bool on = cbTracking->isChecked();
        if (TZIVIzud *link = Link()) link->SetTracking(on);
        // While tracking, a press on the grid or the spot moves the tracker's centre.
        cvFundus->setAttribute(Qt::WA_TransparentForMouseEvents, on);
        // Both views need this, since they cover the same rectangle and either could catch the
        // press.
        svStimulus->setAttribute(Qt::WA_TransparentForMouseEvents, on);
        pbTracker->update();
    });
}

void TfrZQSLO::pbTrackerMouseDown(Qt::MouseButton, int X, int Y)
{
    RunGuarded(kLogVideo, QStringLiteral("pbTrackerMouseDown"), [this, X, Y] {
        m_trackCentre = QPoint(X, Y);
        if (TZIVIzud *link = Link()) {
            // A new reference: the last picture, taken with the tracker switched off and back.
            const bool was = link->IsTracking();
            link->SetTracking(false);
            // Restores the earlier state, so a press while tracking is off does not turn it on.
            link->SetTracking(was);
        }
        pbTracker->update();
    });
}

void TfrZQSLO::tbTrackRadChange(int Value)
{
    // Affects the drawn circle and the artifact limit; nothing is sent to the device link.
    m_trackRadius = Value;
    pbTracker->update();
}

// Draws the allowed circle and the tracked position, then decides whether this paint counts as an
// artifact. The report and the blinking label are driven from here, so both keep pace with
// repaints.
void TfrZQSLO::pbTrackerPaint(QPainter &Canvas)
{
    const TZIVIzud *link = Link();
    if (!link || !link->IsTracking()) {
        // Clears the label in case tracking stopped while it was blinking on.
        opRunning->hide();
        return;
    }
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(QPen(QColor(0, 128, 0), 2));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawEllipse(m_trackCentre, m_trackRadius, m_trackRadius);
    const TZIVIzudTrackResult &result = link->TrackingResult();
    bool outside = false;
    int dx = 0, dy = 0;
    // dx and dy count only when all three tests pass; a result with one unusable axis is treated
    // as not tracked.
    const bool tracked =
        result.Succeeded() && DrawableDisplacement(result.Dx(), dx) && DrawableDisplacement(result.Dy(), dy);
    if (tracked) {
        // With the centre at (400, 300) and a displacement of (30, -40), the cross is at (430,
        // 260), 50 pixels away and so inside a radius of 100.
        const int px = m_trackCentre.x() + dx;
        const int py = m_trackCentre.y() + dy;
        const QColor blue(0, 191, 255);
        Canvas.setPen(QPen(blue, 3));
        const int w = pbTracker->width();
        const int h = pbTracker->height();
        Canvas.drawLine(0, py, px - kCrossGap, py);
        Canvas.drawLine(w, py, px + kCrossGap, py);
        Canvas.drawLine(px, 0, px, py - kCrossGap);
        Canvas.drawLine(px, h, px, py + kCrossGap);
        Canvas.setBrush(blue);
        Canvas.drawEllipse(QPoint(px, py), kDotRadius, kDotRadius);
        // A point exactly on the circle is still inside. Doubles matter here: 100000 squared would
        // overflow an int.
        outside = std::hypot(double(px - m_trackCentre.x()), double(py - m_trackCentre.y())) > m_trackRadius;
    }
    // A lost track counts as an artifact just like one outside the circle; the check box gates
    // both the report and the label.
    if ((!tracked || outside) && cbTrackArts->isChecked()) {
        if (OnTrackingArtifact) OnTrackingArtifact(this);
        // Flips at each paint, which makes the label blink. isHidden looks at the label's own
        // state, so the flip works even while a parent is not shown.
        opRunning->setVisible(opRunning->isHidden());
    } else {
        opRunning->hide();
    }
}
