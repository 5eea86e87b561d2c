// The viewing geometry and the pattern size, area, modifier, reduction and P300 controls.

#include "fullfield/recording/editor/pattern_geometry.h"
#include "fullfield/recording/editor/screen_stim_form.h"

#include "common/convert/time_texts.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/quiet_selection.h"
#include "common/dialogs/range_checks.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/record/stim_report.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/format.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>
#include <array>

namespace {

// Keeps half height, distance, view angle and pattern angle in step with one another and stores
// accepted values in the current step. A changed height or distance goes through edVAngleKeyUp to
// ComputePatternAngleLimits, which sets FHalfLines and the limits, brings the pattern angle within
// them and passes it to SetPatternAngle for storing and showing. tsPattCBExit and edFixCBExit rely
// on those members, so the limits have to be computed before a typed size is taken. The modifier,
// reduction and P300 slots compare with the step first, so a refill with unchanged values sets no
// marks.
constexpr int kGeometryMin = 1; // mm
constexpr int kGeometryMax = 3000;
constexpr int kViewAngleMin = 0; // degrees
constexpr int kViewAngleMax = 359;
constexpr uint16_t kApertureVersion = 0x414;
// CBMod packs two things: bit 7 is the clip flag, the two low bits are the modifier index. 0x82 is
// clip to square with index 2, "Stripes vert.".
constexpr int kClipToSquare = 0x80;
constexpr int kModifierBits = 3;
constexpr std::array<int, 4> kApertures = {100, 75, 50, 25};
constexpr int kZoomMin = 2;
constexpr int kZoomMax = 20;
constexpr int kPercMin = 2;
constexpr int kPercMax = 99;

QString GeometryTitle()
{
    return QStringLiteral("Stimulator View Angle Settings");
}

int NumberOr(const QLineEdit *Edit, int Default)
{
    return StrToIntDef(Edit->text().trimmed(), Default);
}

} // namespace

bool TScreenStimPage::ReadGeometryEdit(QLineEdit *Edit, int &Value)
{
    if (!TryStrToInt(Edit->text().trimmed(), Value)) {
        ShowTranslatedMessage(GeometryTitle() + QStringLiteral(": illegal input"));
        Edit->setFocus();
        return false;
    }
    if (Value < kGeometryMin || Value > kGeometryMax) {
        ShowInvalidInputMessage(GeometryTitle(), Edit, kGeometryMin, kGeometryMax);
        Edit->setFocus();
        return false;
    }
    return true;
}

void TScreenStimPage::edVAngleKeyUp(QLineEdit *Sender)
{
    TTestSet *step = Step();
    if (!step) return;
    if (Sender == edVAngle) {
        float angle = 0;
        if (!ReadFloatFromControl(edVAngle, angle, kGeometryMin, kGeometryMax)) {
            ShowInvalidInputMessage(GeometryTitle(), edVAngle, kGeometryMin, kGeometryMax);
            edVAngle->setFocus();
            return;
        }
        int height = 0;
        if (!ReadIntFromControl(edHeight, kGeometryMin, kGeometryMax, height)) return;
        edDist->setText(QString::number(DistanceForViewAngle(height, angle)));
        ComputePatternAngleLimits();
        return;
    }
    int value = 0;
    if (!ReadGeometryEdit(Sender, value)) return;
    int height = 0;
    int distance = 0;
    if (!ReadIntFromControl(edHeight, kGeometryMin, kGeometryMax, height) ||
        !ReadIntFromControl(edDist, kGeometryMin, kGeometryMax, distance))
        return;
    // Must be written before ComputePatternAngleLimits, which reads the angle back from this text,
    // at one decimal place.
    edVAngle->setText(FormatFloat(QStringLiteral("0.#"), HalfHeightViewAngle(height, distance)));
    if (m_showOnly) {
        ComputePatternAngleLimits();
        return;
    }
    TTestSet *master = Master();
    if (!master) master = step;
    // Every filling passes here: only a new geometry marks the record.
    if (step->HalfHeight != height || master->Distance != distance || step->Distance != distance) MarkRecord();
    step->HalfHeight = height;
    master->Distance = distance;
    // Runs before the limits are computed, because SetPatternAngle takes the distance from the
    // step, not from the edit.
    FRecord->CopyMasterSettings();
    ComputePatternAngleLimits();
}

void TScreenStimPage::edVAngleExit(QLineEdit *Sender)
{
    const TTestSet *step = Step();
    if (!step) return;
    // edVAngleKeyUp reports no result, so the values are compared before and after; a rejected
    // entry leaves them equal and sends no changed mark.
    const int height = step->HalfHeight;
    const int distance = step->Distance;
    edVAngleKeyUp(Sender);
    if (step->HalfHeight != height || step->Distance != distance) MarkChanged();
}

void TScreenStimPage::ComputePatternAngleLimits()
{
    TTestSet *step = Step();
    if (!step) return;
    float angle = 0;
    if (!ReadFloatFromControl(edVAngle, angle, kViewAngleMin, kViewAngleMax)) {
        ShowInvalidInputMessage(QStringLiteral("View Angle"), edVAngle, kViewAngleMin, kViewAngleMax);
        return;
    }
    FHalfLines = StimReport().MonResY / 2;
    const TPatternGeometry limits = ComputePatternGeometry(FHalfLines, StrToIntDef(edHeight->text(), 1),
                                                           StrToIntDef(edDist->text(), 1), step->PatternSecs);
    FMinPatternSecs = limits.MinSecs;
    FMaxPatternSecs = limits.MaxSecs;
    lbLimits->setText(TranslateText(QStringLiteral("Allowed range")) + QStringLiteral(": ") +
                      AngleToDegMinText(float(FMinPatternSecs / 3600.0)) + QStringLiteral(" - ") +
                      AngleToDegMinText(float(FMaxPatternSecs / 3600.0)));
    // The upper limit is applied first, so the lower one wins should they cross. With limits 300
    // to 7200, a stored 100 becomes 300 and 9000 becomes 7200; a new geometry can thus change the
    // step's pattern angle.
    SetPatternAngle(std::max(std::min(step->PatternSecs, FMaxPatternSecs), FMinPatternSecs));
    if (step->StimCode() == 5) ShowSeqStim();
    lbFixCBAngle->setText(TranslateText(QStringLiteral("Angle: ")) +
                          AngleToDegMinText(angle / float(std::max(1, step->CBFixDim))));
    edEffAngle->setText(FormatFloat(
        QStringLiteral("0.#"), EffectiveViewAngle(step->HalfHeight, step->CBAperture, std::max(step->Distance, 1))));
}

void TScreenStimPage::SetPatternAngle(int Secs)
{
    TTestSet *step = Step();
    if (!step) return;
    const TPatternGeometry g = ComputePatternGeometry(FHalfLines, step->HalfHeight, step->Distance, Secs);
    FCheckLines = g.CheckLines;
    // What is stored is the angle ComputePatternGeometry hands back, which can differ from the one
    // requested, so the edits below may show other numbers than were typed. Under m_showOnly the
    // step keeps its value and just the display changes.
    if (g.Secs != step->PatternSecs && !m_showOnly) {
        step->PatternSecs = g.Secs;
        MarkRecord();
        MarkChanged();
    }
    edGrad->setText(QString::number(g.Degrees));
    edMins->setText(QString::number(g.Minutes));
    edSecs->setText(QString::number(g.Seconds));
    lbSquares->setText(QStringLiteral("= ") + QString::number(g.Squares) + QLatin1Char(' ') +
                       TranslateText(QStringLiteral("squares (vert.)")) + QStringLiteral(" = ") +
                       QString::number(g.CheckLines) + QLatin1Char(' ') +
                       TranslateText(QStringLiteral("scan lines/square")));
    lbCpd->setText(QStringLiteral("(cpd: ") + FormatFloat(QStringLiteral("0.00"), step->GetSpatialFrequency()) +
                   QLatin1Char(')'));
    lbMonRes->setText(TranslateText(QStringLiteral("Monitor vert. resolution (total scan lines)")) +
                      QStringLiteral(": ") + QString::number(g.TotalLines));
}

void TScreenStimPage::tsPattCBExit()
{
    const TTestSet *step = Step();
    if (!step) return;
    // 1 degree 30 minutes 0 seconds give 3600 + 1800 + 0 = 5400. An unreadable seconds field
    // counts as 1, the others as 0.
    const int secs = NumberOr(edGrad, 0) * 3600 + NumberOr(edMins, 0) * 60 + NumberOr(edSecs, 1);
    // Both limits are 0 until ComputePatternAngleLimits has run, and a typed angle would then
    // collapse to 0.
    SetPatternAngle(std::max(std::min(secs, FMaxPatternSecs), FMinPatternSecs));
    TakeP300Settings();
}

void TScreenStimPage::edFixCBExit()
{
    TTestSet *step = Step();
    if (!step) return;
    // With 540 half lines the count may run from 1 to 270. The inner max keeps the upper bound at
    // 1 while FHalfLines is still 0; std::clamp is undefined when its bounds are reversed.
    const int count = std::clamp(NumberOr(edFixCB, 1), 1, std::max(1, FHalfLines / 2));
    edFixCB->setText(QString::number(count));
    if (count != step->CBFixDim) {
        step->CBFixDim = count;
        MarkRecord();
    }
    float angle = 0;
    if (!ReadFloatFromControl(edVAngle, angle, kViewAngleMin, kViewAngleMax)) angle = 0;
    lbFixCBAngle->setText(TranslateText(QStringLiteral("Angle: ")) + AngleToDegMinText(angle / float(count)));
}

void TScreenStimPage::pcCBATypeChange()
{
    TTestSet *step = Step();
    MovePSRTo(pcCBAType->currentWidget());
    if (!step) return;
    const bool byCount = pcCBAType->currentWidget() == tsCBFixDim;
    if (byCount != step->CBFixDimEnbl) {
        step->CBFixDimEnbl = byCount;
        MarkRecord();
    }
}

void TScreenStimPage::MovePSRTo(QWidget *Page)
{
    if (!Page || pnPSR->parentWidget() == Page) return;
    pnPSR->parentWidget()->layout()->removeWidget(pnPSR);
    // addWidget gives the panel its new parent. Called through QLayout it names no cell, so the
    // grid picks one itself.
    Page->layout()->addWidget(pnPSR);
}

void TScreenStimPage::cbCBApertureChange()
{
    TTestSet *step = Step();
    if (!step) return;
    // The quiet setter keeps this slot from being entered again, and the code runs on, so a step
    // with a reduction is set back to 100.
    if (StimVersion() < kApertureVersion) {
        SetComboIndexQuiet(cbCBAperture, 0);
        cbCBAperture->setEnabled(false);
    }
    // currentIndex is -1 when nothing is selected; that counts as index 0, no reduction.
    const int index = std::clamp(cbCBAperture->currentIndex(), 0, int(kApertures.size()) - 1);
    const int aperture = kApertures[size_t(index)];
    if (aperture == step->CBAperture) return;
    step->CBAperture = aperture;
    MarkRecord();
    MarkChanged();
    ComputePatternAngleLimits();
}

void TScreenStimPage::rgCBModClick()
{
    TTestSet *step = Step();
    const int index = GetRadioGroupIndex(rgCBModButtons);
    if (!step || index < 0 || index == (step->CBMod & kModifierBits)) return;
    step->CBMod = index | (step->CBMod & kClipToSquare);
    MarkRecord();
    MarkChanged();
    SetPatternAngle(step->PatternSecs);
}

void TScreenStimPage::rgAreaClick()
{
    TTestSet *step = Step();
    if (!step) return;
    const int row = GetRadioGroupIndex(rgAreaButtons);
    if (row >= 0 && row != step->PatternLocation) {
        step->PatternLocation = row;
        MarkRecord();
        MarkChanged();
    }
    const bool fullField = step->PatternLocation == 0;
    cbCBSquare->setEnabled(fullField);
    const QSignalBlocker block(cbCBSquare);
    if (fullField) {
        // While filling, the box takes its state from the step; after a click on Full Field it
        // stays as it is.
        if (m_filling) cbCBSquare->setChecked((step->CBMod & kClipToSquare) != 0);
        return;
    }
    cbCBSquare->setChecked(false);
    // Clipping goes with the full field alone, so another area clears the flag in the step and
    // leaves the modifier bits.
    if (step->CBMod & kClipToSquare) {
        step->CBMod &= ~kClipToSquare;
        MarkRecord();
    }
}

void TScreenStimPage::cbCBSquareClick()
{
    TTestSet *step = Step();
    if (!step) return;
    step->CBMod = cbCBSquare->isChecked() ? step->CBMod | kClipToSquare : step->CBMod & kModifierBits;
    MarkRecord();
}

void TScreenStimPage::cbP300Click()
{
    edP3Zoom->setText(cbP300->isChecked() ? QStringLiteral("2") : QStringLiteral("0"));
    TakeP300Settings();
}

void TScreenStimPage::TakeP300Settings()
{
    TTestSet *step = Step();
    // isHidden tells of the box itself, unlike isVisible, which is also false while a parent is
    // not shown.
    if (!step || cbP300->isHidden()) return;
    int zoom = 0;
    int perc = 0;
    int frames = 0;
    if (cbP300->isChecked()) {
        // The quiet setter runs no slot, so rgCBModClick is called by hand to store modifier 0 in
        // the step.
        SetRadioGroupIndexQuiet(rgCBModButtons, 0);
        rgCBModClick();
        rgCBMod->setEnabled(false);
        zoom = NumberOr(edP3Zoom, 2);
        if (zoom < kZoomMin || zoom > kZoomMax) {
            // A typed 30 is above 20, so the step's present factor is put back into the edit; the
            // percentage works alike.
            zoom = step->ZFact;
            edP3Zoom->setText(QString::number(zoom));
        }
        perc = NumberOr(edP3Perc, 20);
        if (perc < kPercMin || perc > kPercMax) {
            perc = step->ZPerc;
            edP3Perc->setText(QString::number(perc));
        }
        frames = NumberOr(edP3Frames, 1);
        if (frames <= 0) {
            frames = 1;
            edP3Frames->setText(QStringLiteral("1"));
        }
    } else {
        rgCBMod->setEnabled(true);
    }
    // Unticked, the three values are still 0, and that is what the step then holds for a test that
    // is off.
    if (zoom != step->ZFact || perc != step->ZPerc || frames != step->ZFrames) {
        step->ZFact = zoom;
        step->ZPerc = perc;
        step->ZFrames = frames;
        MarkRecord();
        MarkChanged();
    }
    pnP300->setVisible(cbP300->isChecked());
}
