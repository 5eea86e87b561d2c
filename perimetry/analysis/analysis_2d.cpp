// The 2D page: the segment values as a colour map against the normal values, its colour
// legend and popup; the set-up of the hidden 3D view.

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/convert/scale_steps.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/windows/analysis/col_range_form.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/record/scan_data.h"
#include "platform/delphi/exceptions.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace perimetry {

namespace {

// Literals are read as UTF-8 before they are looked up for translation.
QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

} // namespace

// Builds the controls on ts2D and wires them, but shows no data: Setup2DPage and Show2DPage need a
// record and do that later.
QWidget *TfmAnalysis::Create2DPage()
{
    auto *column = new QVBoxLayout(ts2D);
    dv2D = Named(new TDartView(ts2D), "dv2D");
    column->addWidget(dv2D, 1);
    auto *row = new QHBoxLayout;
    cl2D = Named(new TColorLegend(ts2D), "cl2D");
    cl2D->setFixedHeight(48);
    cl2D->setMinimumWidth(300);
    cl2D->setToolTip(T("Double click to set up the colour range"));
    cb2DColored = NamedCheck(ts2D, "cb2DColored", T("Colored"));
    cb2DColored->setChecked(true);
    cb2DAngles = NamedCheck(ts2D, "cb2DAngles", T("Angles"));
    cb2DNumbers = NamedCheck(ts2D, "cb2DNumbers", T("Numbers"));
    row->addWidget(cl2D, 1);
    AddWidgets(row, {cb2DColored, cb2DAngles, cb2DNumbers});
    column->addLayout(row);
    // clicked, unlike toggled, is not sent when code sets a box, so only the user's clicks redraw
    // the page. The box is passed on as the sender, which is what makes the handler refill the
    // map.
    for (QCheckBox *box : {cb2DColored, cb2DAngles, cb2DNumbers})
        connect(box, &QCheckBox::clicked, this, [this, box] { _2DCombFlagsChange(box); });
    dv2D->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal comes only with the custom policy set above. It gives the position within dv2D,
    // while popup expects screen coordinates.
    connect(dv2D, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopupMenu3D->popup(dv2D->mapToGlobal(At)); });
    return ts2D;
}

QWidget *TfmAnalysis::Create3DPage()
{
    auto *column = new QVBoxLayout(ts3D);
    cv3DComb = Named(new TCombView(ts3D), "cv3DComb");
    cv3DComb->SetCombType(ct3D);
    column->addWidget(cv3DComb, 1);
    auto *row = new QHBoxLayout;
    cl3D = Named(new TColorLegend(ts3D), "cl3D");
    cl3D->setFixedHeight(48);
    sb3DSlope = Named(new QSlider(Qt::Horizontal, ts3D), "sb3DSlope");
    sb3DSlope->setRange(0, 100);
    sb3DSlope->setValue(50);
    cb3DAngles = NamedCheck(ts3D, "cb3DAngles", T("Angles"));
    row->addWidget(cl3D, 1);
    row->addWidget(sb3DSlope, 1);
    row->addWidget(cb3DAngles);
    column->addLayout(row);
    // Connected after the start value is set, so building the page neither shows the tilt message
    // nor sets a slope.
    connect(sb3DSlope, &QSlider::valueChanged, this, [this] { sb3DSlopeChange(sb3DSlope); });
    return ts3D;
}

// Fits the map to the record's field and curve length. A view angle of 0 counts as not given and
// is replaced by 30 degrees.
void TfmAnalysis::Setup2DPage()
{
    const float angle = FData->RawData().StimBlock.ViewAngle();
    dv2D->SetFieldRadius(angle == 0 ? 30.0f : angle);
    dv2D->SetPlotCount(FData->GetCurveLength());
    // Without a sender the flags are set but no values are drawn; that is left to Show2DPage.
    _2DCombFlagsChange(nullptr);
}

void TfmAnalysis::Setup3DPage()
{
    const TScanRawData &raw = FData->RawData();
    cv3DComb->SetResolution(CombCountToRes(raw.GetSegmentCount()));
    const float angle = raw.StimBlock.ViewAngle() == 0 ? 30.0f : raw.StimBlock.ViewAngle();
    cv3DComb->SetAngleEnd(angle);
    // The angle rings are spaced at about a third of the field: 30 degrees passes 10 to the
    // rounding.
    cv3DComb->SetAngleStep(float(RoundTo125(angle / 3.0)));
    cv3DComb->SetDistortion(raw.StimBlock.Distortion());
    bool accepted = true;
    // A fixation position that the view refuses must not stop the set-up. The exception ends here
    // and only the angles box is disabled.
    try {
        cv3DComb->SetFocusComb(raw.Fixation.FixPos);
    } catch (const ERangeError &) {
        accepted = false;
    }
    cb3DAngles->setEnabled(accepted);
}

void TfmAnalysis::sb3DSlopeChange(QObject *)
{
    const int position = sb3DSlope->value();
    // The slider runs against the angle: position 0 reads 90 degrees, 50 reads 45 and 100 reads 0.
    // The sum is done in whole hundredths of a degree and divided last.
    sbStatus->showMessage(TranslateText(QStringLiteral("Drag mouse button to tilt 3D view. Current angle: ")) +
                          QString::number(double(9000 - position * 90) / 100) + TranslateText(QStringLiteral(" deg.")));
    // The view takes the slope as a fraction, so position 50 becomes 0.5.
    cv3DComb->SetSlope(float(position) / 100);
}

// Sender tells a user's click from the set-up call: with a box the page is redrawn, with null only
// the flags and the legend's colouring change.
void TfmAnalysis::_2DCombFlagsChange(QObject *Sender)
{
    const bool colored = cb2DColored->isChecked();
    TDartShowFlags flags =
        colored ? TDartShowFlags{dsfColored, dsfVColors, dsfOutlines} : TDartShowFlags{dsfVColors, dsfOutlines};
    // With returns the extended set, so the result has to be assigned back.
    if (cb2DAngles->isChecked()) flags = flags.With(dsfAngle);
    if (cb2DNumbers->isChecked()) flags = flags.With(dsfNumbers);
    dv2D->SetViewMode(dvmBlank);
    dv2D->SetShowFlags(flags);
    cl2D->SetColored(colored);
    if (Sender) Show2DPage();
}

// Sets the value range, fills the map and labels the legend, in that order, as the labels are read
// back from the map's range.
void TfmAnalysis::Show2DPage()
{
    // Comes first because the channel and kind below are used as indexes and need a valid
    // selection.
    if (!ChannelReady()) return;
    const int c = CurrentChannel();
    const int k = CurrentKind();
    const double f = FDisplayFactors[size_t(k)];
    // Kept because the new range is set before it is known whether there are values to show.
    const float oldMin = dv2D->ValMin(), oldMax = dv2D->ValMax();
    // The value range: the normal limits, relative to them, or the results'.
    double lo, hi;
    if (miRelToNorm->isChecked()) {
        lo = FNormLimits[0][size_t(k)] * f;
        hi = FNormLimits[1][size_t(k)] * f;
    } else {
        lo = FData->GetChannelResultMin(c) * f;
        hi = FData->GetChannelResultMax(c) * f;
        // Equal limits, such as 0 and 0 for flat results, leave no span to colour. The negated
        // test also catches NaN, for which every comparison is false.
        if (!(lo < hi)) lo = 0, hi = 1;
    }
    dv2D->SetValRange(float(lo), float(hi));
    // Without values the old range stays.
    if (!FillSegmentValues(*dv2D)) {
        // Returning here also leaves the legend texts and the tooltip as they were.
        dv2D->SetValRange(oldMin, oldMax);
        return;
    }
    // The empty text matters: it removes the hint when the view leaves the limit check or has no
    // normals.
    dv2D->setToolTip(RelativeView() == TRelativeView::LimitCheck && FNormalsFound
                         ? TranslateText(QString::fromLatin1(kLimitCheckHint))
                         : QString());
    // A relative difference labels its legend in whole numbers.
    const TDifferenceMode mode = DifferenceMode();
    if (RelativeView() == TRelativeView::Difference && FNormalsFound &&
        (mode == TDifferenceMode::Relative || mode == TDifferenceMode::Relative2x)) {
        // Percentages are rounded to the nearest whole number, 149.6 to 150, with the unit in the
        // middle.
        cl2D->SetLegendMinText(QString::number(std::lround(dv2D->ValMin())));
        cl2D->SetLegendMaxText(QString::number(std::lround(dv2D->ValMax())));
        cl2D->SetLegendMidText(QStringLiteral("%"));
    } else {
        // The map's range already carries the display factor, so it is divided out before
        // formatting: with a factor of 1000 a limit of 2 is passed as 0.002.
        cl2D->SetLegendMinText(FormatValue(dv2D->ValMin() / f));
        cl2D->SetLegendMaxText(FormatValue(dv2D->ValMax() / f));
        cl2D->SetLegendMidText(FUnitTexts[size_t(k)]);
    }
    cl2D->update();
    dv2D->update();
}

// A cancelled dialog writes and redraws nothing. After OK the ranges are saved if there is a
// program ini, and both legends and the map are repainted without refilling the values.
void TfmAnalysis::cl2DClick(QObject *)
{
    mfwindows::TfmColRange dialog(this);
    if (dialog.Execute() != mrOk) return;
    if (GeneralData().ProgIni) WriteColorLegendRanges(*GeneralData().ProgIni);
    cl2D->update();
    cl3D->update();
    dv2D->update();
}

void TfmAnalysis::PopupMenu3DPopup(QObject *)
{
    // Both tests are needed, as a disabled menu item can keep its check mark.
    const bool difference = mi2D3DDiffView->isEnabled() && mi2D3DDiffView->isChecked();
    for (QAction *item : {P3DRelativ, P3DRelativ2x, P3DDifference, P3DDifference2x})
        item->setVisible(difference);
    P3DFullScaleZoom->setVisible(pcView->currentWidget() == ts3D);
}

void TfmAnalysis::P3DRelativClick(QObject *Sender)
{
    // A click on a checked item would clear its mark; setting it again keeps the choice. The cast
    // gives null for a sender that is no action, and then only the redraw follows.
    if (auto *item = qobject_cast<QAction *>(Sender)) item->setChecked(true);
    Show2DPage();
}

void TfmAnalysis::miRelToNormClick(QObject *Sender)
{
    if (FData->Empty) return;
    if (auto *item = qobject_cast<QAction *>(Sender)) item->setChecked(true);
    // Only the visible 2D page is redrawn, but the caption is updated whichever page is open.
    if (pcView->currentWidget() == ts2D) Show2DPage();
    UpdateCaption();
}

} // namespace perimetry
