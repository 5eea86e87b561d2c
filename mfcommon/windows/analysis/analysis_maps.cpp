// The 2D and 3D pages: the current kind's segment results of the current channel as a flat
// coloured map and as a tilted relief, each with its colour legend and display options.

#include "common/config/general_data.h"
#include "common/convert/scale_steps.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/map_rules.h"
#include "mfcommon/windows/normals/internal_normal.h"
#include "platform/delphi/format.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace mfwindows {

namespace {

QString T(const QString &Text)
{
    return TranslateText(Text);
}

// Reads the view's flags, changes one and writes the set back, which leaves the others as they
// were.
void SetFlag(TCombView &View, TCombShowFlag Flag, bool On)
{
    const TCombShowFlags f = View.ShowFlags();
    View.SetShowFlags(On ? f.With(Flag) : f.Without(Flag));
}

// The signals are blocked so that setting a box from code does not start its handler. The caller
// therefore has to run the flags handler itself, as both map updates do.
void SetChecked(QCheckBox *Box, bool On)
{
    const QSignalBlocker quiet(Box);
    Box->setChecked(On);
}

} // namespace

// The record lifts the maximum of a flat channel for its own scales; the pages tell equal
// results by the results themselves.
std::pair<double, double> TfmAnalysis::ChannelResultRange()
{
    const int c = FData->CurrentChannel;
    const int count = FData->RawData().GetSegmentCount();
    double lo = 0, hi = 0;
    for (int s = 1; s <= count; ++s) {
        const double r = FData->GetCombResult(c, s);
        // The first segment sets both limits, so the initial zeros do not take part: results of -5
        // and -3 give -5 to -3, not -5 to 0. Without segments the range is 0 to 0.
        if (s == 1 || r < lo) lo = r;
        if (s == 1 || r > hi) hi = r;
    }
    return {lo, hi};
}

// The geometry common to both maps. For a relief the caller must have set the comb type already,
// because only the flat map gets one here.
void TfmAnalysis::SetupMapGeometry(TCombView &View, QCheckBox *Angles, bool Relief)
{
    TScanRawData &raw = FData->RawData();
    // The layout and resolution; a relief of the dartboard uses 241 fields.
    const bool dart241 = Relief && DartLayout;
    if (!Relief) View.SetCombType(DartLayout ? ctDart : GF1Layout ? ctGF1 : ct2D);
    View.SetResolution(dart241 ? Res241 : CombCountToRes(raw.GetSegmentCount()));
    // The field's angle and its scale steps.
    const float angle = raw.StimBlock.ViewAngle() != 0 ? raw.StimBlock.ViewAngle() : 30.0f;
    View.SetAngleEnd(angle);
    // A third of the angle becomes the ring step, first as a scale step and then as a whole
    // number. The fallback angle of 30 enters the rounding as 10.
    View.SetAngleStep(float(std::round(RoundTo125(angle / 3.0))));
    // The 241 fields of the dartboard relief take the default distortion, not the one of the
    // recording.
    View.SetDistortion(dart241 ? kDefaultDistortion : raw.StimBlock.Distortion());
    // The fixation field; the angles only around the centre.
    const int focus = raw.Fixation.FixPos;
    // A fixation position outside the view's segments leaves the view's focus untouched; the test
    // below uses whichever focus is then set.
    if (focus >= 1 && focus < 255 && focus <= View.GetCombCount()) View.SetFocusComb(focus);
    // isHidden tells whether the box itself was hidden. isVisible would also be false while its
    // page is not showing and would disable the box wrongly.
    const bool angles = !Angles->isHidden() && View.FocusComb() == View.GetCenterComb();
    Angles->setEnabled(angles);
    if (!angles) SetChecked(Angles, false);
}

void TfmAnalysis::Setup2DView()
{
    SetupMapGeometry(*cv2DComb, cb2DAngles, false);
}

void TfmAnalysis::Setup3DView()
{
    // Must come before SetupMapGeometry, which does not set the type of a relief but asks the view
    // for its segment count and centre.
    cv3DComb->SetCombType(ct3D);
    cv3DComb->SetBufferedDraw(true); // the tilt bar repaints it at every step
    SetupMapGeometry(*cv3DComb, cb3DAngles, true);
}

// The kind is clamped to the size of the tables, and the menu item decides between the relative
// and the absolute normals.
double TfmAnalysis::NormalMinForKind() const
{
    const int k = std::clamp(int(FData->GetAnalyseKind()), 0, kScanKinds - 1);
    return miNormalized->isChecked() ? FInternalNormal->RelMin[size_t(k)] : FInternalNormal->AbsMin[size_t(k)];
}

double TfmAnalysis::NormalMaxForKind()
{
    const int k = std::clamp(int(FData->GetAnalyseKind()), 0, kScanKinds - 1);
    const double max =
        miNormalized->isChecked() ? FInternalNormal->RelMax[size_t(k)] : FInternalNormal->AbsMax[size_t(k)];
    const bool ignore =
        GeneralData().ProgIni &&
        GeneralData().ProgIni->ReadBool(QStringLiteral("Analyse"), QStringLiteral("IgnoreNormDBMax"), false);
    // Passes on the largest result of the channel, or 0 while the channel is not ready, so that it
    // can stand in for the maximum of the normals.
    return NormalMaxOrChannel(max, ignore, PlotsChannelReady() ? ChannelResultRange().second : 0);
}

// Carries the check boxes over to the view and its legend. Update2DView calls it after changing a
// box silently, since no signal does so then.
void TfmAnalysis::_2DCombFlagsChange(QObject *)
{
    TCombView &v = *cv2DComb;
    SetFlag(v, csfColored, cb2DColored->isChecked());
    cl2D->SetColored(cb2DColored->isChecked());
    SetFlag(v, csfGrid, cb2DAngles->isChecked());
    v.SetInterpoled(cb2DInterpolation->isChecked());
}

void TfmAnalysis::_3DCombFlagsChange(QObject *)
{
    TCombView &v = *cv3DComb;
    SetFlag(v, csfColored, cb3DColored->isChecked());
    cl3D->SetColored(cb3DColored->isChecked());
    SetFlag(v, csfGrid, cb3DAngles->isChecked());
    v.SetInterpoled(cb3DInterpolation->isChecked());
    // One box drives two settings in the relief: interpolation and the peek flag.
    SetFlag(v, csfPeek, cb3DInterpolation->isChecked());
    const bool transparent = cb3DTransparent->isChecked();
    SetFlag(v, csfTransparent, transparent);
    // Transparency takes precedence: the columns box may stay checked, but columns are drawn only
    // in an opaque relief.
    SetFlag(v, csfColumns, !transparent && cb3DColumns->isChecked());
    SetFlag(v, csfPlateaus, cb3DPlateaus->isChecked());
}

// The range comes first, then the values, the flags and the legend. The legend texts read ValMin
// and ValMax back from the view, so they have to follow the range.
void TfmAnalysis::Update2DView()
{
    if (!PlotsChannelReady()) return;
    TScanData &d = *FData;
    // Keeps the index within the 20 entries that miNormalizedClick fills in KindScale and
    // KindUnit.
    const int k = std::clamp(int(d.GetAnalyseKind()), 0, 19);
    const auto results = ChannelResultRange();
    const double scale = KindScale[size_t(k)];
    TCombView &v = *cv2DComb;
    WriteDebugLine(kLogWorkflow, QStringLiteral("2D new data..."));
    // The value range: the normals' or the results'.
    TMapRange range;
    if (miRelNormal->isChecked() || miNormalOnly->isChecked())
        range = MapRange(NormalMinForKind() * scale, NormalMaxForKind() * scale);
    else
        range = MapRange(results.first * scale, results.second * scale);
    v.SetValMin(float(range.Min));
    v.SetValMax(float(range.Max));
    FillCombValues(v);
    // A limit check shows no interpolation.
    const bool limit = miLimitCheck->isChecked();
    // Has to precede the call below, which carries the box's state into the view.
    if (limit) SetChecked(cb2DInterpolation, false);
    _2DCombFlagsChange(nullptr);
    // The colours' meaning as the hint.
    v.setToolTip(limit ? T(QStringLiteral("Black: Below Normal Min, Green: OK, RED: Above Normal Max.")) : QString());
    // Retina view mirrors vertically.
    v.SetMirroredVertical(RetinaView);
    v.SetMirroredHorizontal(false);
    // The legend of a relative difference in percent.
    if (miDiffNormal->isChecked() && miRelative->isChecked()) {
        // A relative difference is shown as it stands in the view, without dividing by the kind's
        // scale.
        cl2D->SetLegendMinText(FloatToStr(v.ValMin()));
        cl2D->SetLegendMaxText(FloatToStr(v.ValMax()));
        cl2D->SetLegendMidText(QStringLiteral("%"));
    } else {
        // The view holds scaled values, and the division takes the scale out again before
        // formatting: a limit of 0.02 with a scale of 1000 is 20 in the view and 0.02 here.
        cl2D->SetLegendMinText(FormatKindValue(v.ValMin() / scale));
        cl2D->SetLegendMaxText(FormatKindValue(v.ValMax() / scale));
        cl2D->SetLegendMidText(KindUnit[size_t(k)]);
    }
}

// Like the 2D update, but the range of the normals starts at 0 instead of at their minimum, and
// the relief's boxes are set to suit the view mode.
void TfmAnalysis::Update3DView()
{
    if (!PlotsChannelReady()) return;
    TScanData &d = *FData;
    const int k = std::clamp(int(d.GetAnalyseKind()), 0, 19);
    const auto results = ChannelResultRange();
    const double scale = KindScale[size_t(k)];
    TCombView &v = *cv3DComb;
    const bool relative = miRelNormal->isChecked(), limit = miLimitCheck->isChecked();
    const bool difference = miDiffNormal->isChecked(), normalOnly = miNormalOnly->isChecked();
    const bool fullScale = miFullScaleZoom->isChecked();
    // The view mode logged.
    WriteDebugLine(kLogWorkflow, QStringLiteral("3D new data..."));
    QString mode;
    if (relative)
        mode = QStringLiteral("View: Relative To Normal");
    else if (limit)
        mode = QStringLiteral("View: Limit Check With Normal DB");
    else if (difference)
        mode = QStringLiteral("View: Difference Result / Normal DB");
    else if (normalOnly)
        mode = QStringLiteral("View: Normal DB");
    lb3DMode->setText(mode.isEmpty() ? QString() : T(mode));
    const double top = NormalMaxForKind(), bottom = 0;
    // The value range: the results' or the normals'.
    TMapRange range;
    // The normals give the range only when the view is relative or shows the normals alone, and
    // full-scale zoom is off. A limit check and a difference use the results.
    if ((!relative && !normalOnly) || fullScale)
        range = MapRange(results.first * scale, results.second * scale);
    else
        range = MapRange(bottom * scale, top * scale); // without normals and results: 0 to 1
    v.SetValMin(float(range.Min));
    v.SetValMax(float(range.Max));
    FillCombValues(v);
    // The colour scale of the range.
    if (!fullScale) {
        // Without the zoom the colours run over their whole scale, from 0 to 1.
        v.SetValMinCol(0);
        v.SetValMaxCol(1);
    } else if (top - bottom != 0) {
        // With the zoom the height range follows the results, while the colours stay tied to the
        // normals. With a scale of 1 and a normal maximum of 10, values from 2 to 8 use the
        // colours from 0.2 to 0.8. The test above avoids a division by zero.
        v.SetValMinCol(float(v.ValMin() / scale / (top - bottom)));
        v.SetValMaxCol(float(v.ValMax() / scale / (top - bottom)));
    }
    // Plateaus for a limit check, columns unless a difference.
    SetChecked(cb3DPlateaus, limit);
    // Each update sets these boxes anew from the view mode, so a choice made by hand lasts until
    // the next one. _3DCombFlagsChange must follow, because the boxes change without a signal.
    SetChecked(cb3DInterpolation, !limit);
    SetChecked(cb3DColumns, !difference);
    _3DCombFlagsChange(nullptr);
    // The colours' meaning as the hint.
    QString hint;
    if (limit)
        hint = T(QStringLiteral("Black: Below Normal Min, Green: OK"));
    else if (difference)
        hint =
            DifferenceHint(T(QStringLiteral("Max Difference is")), LargestDifference, KindUnit[size_t(k)], v.ValMax());
    v.setToolTip(hint);
    // Retina view mirrors vertically; the legend as in 2D.
    v.SetMirroredVertical(RetinaView);
    v.SetMirroredHorizontal(false);
    // The limit colours are explained by the hint, so the value legend is hidden for them.
    cl3D->setVisible(!limit);
    if (difference && miRelative->isChecked()) {
        cl3D->SetLegendMinText(FloatToStr(v.ValMin()));
        cl3D->SetLegendMaxText(FloatToStr(v.ValMax()));
        cl3D->SetLegendMidText(QStringLiteral("%"));
    } else if (!relative) {
        cl3D->SetLegendMinText(FormatKindValue(v.ValMin() / scale));
        cl3D->SetLegendMaxText(FormatKindValue(v.ValMax() / scale));
        cl3D->SetLegendMidText(KindUnit[size_t(k)]);
    } else {
        // The relative view names 0 and the maximum of the normals, not the limits held by the
        // view.
        cl3D->SetLegendMinText(FormatKindValue(bottom));
        cl3D->SetLegendMaxText(FormatKindValue(top));
        cl3D->SetLegendMidText(KindUnit[size_t(k)]);
    }
}

void TfmAnalysis::sb3DSlopeChange(QObject *)
{
    const int position = sb3DSlope->value();
    // The bar counts in hundredths: position 50 gives a slope of 0.5. The status line shows the
    // angle that TiltAngle derives from the same position.
    cv3DComb->SetSlope(float(position) / 100.0f);
    sbStatus->showMessage(T(QStringLiteral("Drag mouse button to tilt 3D view. Current angle: ")) +
                          QString::number(TiltAngle(position)) + QStringLiteral(" deg."));
}

void TfmAnalysis::cb3DValRelChange(QObject *)
{
    Update3DView();
}

void TfmAnalysis::cbPlotsRelToNormClick(QObject *)
{
    // Passes the box as the sender, so that the box and the menu item share one handler.
    miPlotsRelClick(cbPlotsRelToNorm);
}

} // namespace mfwindows
