// The stimulus and fixation variants of the Analysis page and the field map of the focal
// responses over the fundus picture of the Images tab (and of its printout).

#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/fundus_overlay.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/port/port_form.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"

#include "common/log/log_levels.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Section of the program's ini file with the overlay's "Color" and "GridColor".
const QString kOverlaySection = QStringLiteral("OVL");
// The legend's bar beside the lower left corner of the picture.
constexpr int kLegendWidth = 60;
constexpr int kLegendHeight = 80;
// Distance in pixels from the picture's left and lower edge.
constexpr int kLegendMargin = 4;

// A checked curve of "Matching Channels" that holds sweeps.
struct TOverlayCurve
{
    // Not null in a listed entry: OverlayFundusMap drops a curve without a step before it is
    // added.
    TTestSet *Step = nullptr;
    int Channel = 0;
};

// A resolution beyond the largest layout is cut to Res241, so the cast does not yield a value
// above it.
TRes LayoutOf(const TTestSet &Step)
{
    return TRes(std::min<int>(Step.SpotRes, Res241));
}
} // namespace

// This text is also the key by which PrepareFixationVariants recognises equal variants. Without a
// step it is empty.
QString TfmPort::FixationVariantText(const TTestSet *Step) const
{
    return Step ? StepVariantText(*Step) : QString();
}

// Lists each variant of the group once. Calculated steps and steps without averages are left out,
// as they have no recorded data to show. Three steps with the texts A, B, A give two rows, the
// third being logged as a match of row 0.
void TfmPort::PrepareFixationVariants()
{
    const TPortData *record = Record();
    {
        // Held for the filling only: the list's signals stay silent while rows come and go, and
        // the images are refreshed once at the end.
        const QSignalBlocker block(rgFixGrps);
        rgFixGrps->clear();
        for (int n = 1; record && n <= record->GetGroupStepCount(); ++n) {
            const TTestSet *step = record->GetGroupStep(n);
            if (!step || step->IsCalculated || !step->HasAverages()) continue;
            const QString text = FixationVariantText(step);
            // An exact match is needed, as a text that merely contains another is a different
            // variant.
            const QList<QListWidgetItem *> listed = rgFixGrps->findItems(text, Qt::MatchExactly);
            if (listed.isEmpty()) {
                rgFixGrps->addItem(text);
                WriteDebugLine(kLogWorkflow, QStringLiteral("Prepare fix list: add ") + text +
                                                 QStringLiteral(" (Step ") + QString::number(step->StepNo));
            } else {
                WriteDebugLine(kLogWorkflow, QStringLiteral("Prepare fix list: Step ") + QString::number(step->StepNo) +
                                                 QStringLiteral(" match Fix ") +
                                                 QString::number(rgFixGrps->row(listed.first())));
            }
        }
        if (rgFixGrps->count() > 0) rgFixGrps->setCurrentRow(0);
    }
    RefreshImages();
}

// Sets up the view from scratch on each call: flags, colours, then one plot per checked curve at
// the segment its step stimulated. View and legend are parameters, so the page and the printout
// share this path. With no usable curve the view keeps its layout, but its plots and values are
// emptied.
void TfmPort::OverlayFundusMap(TCombView &View, TRangeLegend &Legend)
{
    TPortData *record = Record();
    std::vector<TOverlayCurve> curves;
    for (int i = 0; record && i < clbImgChans->count(); ++i) {
        const QListWidgetItem *item = clbImgChans->item(i);
        TOverlayCurve curve;
        // The order of the tests matters: GetCurve fills Channel and Step, and only then may the
        // step be asked for its averages.
        if (item->checkState() != Qt::Checked ||
            !record->GetCurve(item->data(Qt::UserRole).toInt(), curve.Channel, curve.Step) || !curve.Step ||
            curve.Step->GetAverageCount(curve.Channel) < 1)
            continue;
        curves.push_back(curve);
    }
    const bool has = !curves.empty();

    TCombShowFlags flags{csfColored, csfTransparent, csf2dTransp};
    if (cbOvlGrid->isChecked()) flags = flags.With(csfGrid);
    if (cbOvlNumbers->isChecked()) {
        flags = flags.With(csfNumbers);
        // Numbers and curves exclude each other. The box is cleared with its signals blocked, so
        // that its handler does not run in the middle of this build-up.
        const QSignalBlocker block(cbOverlayCurves);
        cbOverlayCurves->setChecked(false);
    } else if (has) {
        flags = flags.With(csfPlots);
    }
    View.SetShowFlags(flags);
    View.SetCombType(ct2D);
    View.SetMirroredHorizontal(false);
    // Both mirror settings come before the curves, because the axis labels further down are worked
    // out from them.
    View.SetMirroredVertical(ProgramSwitches().ZQSLO);

    const TExtInifile *ini = GeneralData().ProgIni;
    const TColor curveColor = TColor(
        ini ? ini->ReadInteger(kOverlaySection, QStringLiteral("Color"), kOverlayCurveColor) : kOverlayCurveColor);
    const TColor gridColor = TColor(
        ini ? ini->ReadInteger(kOverlaySection, QStringLiteral("GridColor"), kOverlayGridColor) : kOverlayGridColor);
    // Colours count per segment of the largest layout, so every layout takes them.
    const TRes layout = View.Resolution();
    // Switches to the largest layout just for the colouring and then back to the one remembered
    // above.
    View.SetResolution(Res241);
    View.SetPlotColorOfSet(View.GetAllCombs(), curveColor);
    View.SetCombColorOfSet(View.GetAllCombs(), curveColor);
    View.SetResolution(layout);
    View.Font().Color = curveColor;
    View.SetGridColor(gridColor);
    View.ClearAllPlots();
    View.SetValues(nullptr);

    if (has) {
        // Placeholders only; the first curve drawn replaces both, so neither takes part in the
        // range.
        float min = 9999;
        float max = 0;
        bool first = true;
        std::vector<float> samples;
        for (const TOverlayCurve &curve : curves) {
            TTestSet &step = *curve.Step;
            const float *data = step.Curve(curve.Channel);
            const int count = step.SampleCount();
            // A step without a spot segment or without samples has no place on the map. It is
            // skipped before first is cleared, so the next curve can still set the layout.
            if (step.Spot < 1 || !data || count < 1) continue;
            const TCombViewAxisLabels labels =
                record->SetCombViewAxisLabels(&step, curve.Channel, View.MirroredHorizontal(), View.MirroredVertical());
            View.SetHorizontalLabels(labels.First1, labels.First2);
            View.SetVerticalLabels(labels.Second1, labels.Second2);
            const auto [low, high] = std::minmax_element(data, data + count);
            if (first) {
                // The first usable curve decides layout, distortion, focus and plot length for the
                // whole map; later ones only widen the range. The layout is set first, because the
                // segment count used in the focus test depends on it.
                View.SetResolution(LayoutOf(step));
                View.SetDistortion(float(step.SpotDist));
                // A fixation segment that this layout does not have becomes 0.
                View.SetFocusComb(step.FixComb >= 1 && step.FixComb <= View.GetCombCount() ? step.FixComb : 0);
                View.SetPlotCount(count);
                min = *low;
                max = *high;
                first = false;
            } else {
                min = std::min(min, *low);
                max = std::max(max, *high);
            }
            // Segments count from 1, so the count itself is still valid. A later step may come
            // from a finer layout than the first one.
            if (step.Spot > View.GetCombCount()) {
                WriteDebugLine(kLogWorkflow, QStringLiteral("Overlay: spot ") + QString::number(step.Spot) +
                                                 QStringLiteral(" outside the layout of step ") +
                                                 QString::number(step.StepNo));
                continue;
            }
            // A step of another length than the first fills the view's plot count as far as it goes.
            samples.assign(size_t(View.PlotCount()), data[count - 1]);
            // With a plot count of 100, a step of 80 samples gives its 80 and then repeats the
            // last one 20 times, while a step of 120 is cut after 100.
            std::copy_n(data, std::min(count, View.PlotCount()), samples.begin());
            View.SetCombPlot(1, step.Spot, samples.data());
        }
        // A curve that is no number leaves the view's range as it was.
        if (std::isfinite(min) && std::isfinite(max)) {
            // Takes both limits by name and may change them before they go to the view.
            FitOverlayPlotRange(min, max);
            View.SetPlotMin(min);
            View.SetPlotMax(max);
        }
    }

    // A legend of its own (the printout's) is never shown as a window.
    if (Legend.parentWidget()) Legend.setVisible(has);
    Legend.Font().Color = curveColor;
    // The range is read back from the view, since without curves min and max hold nothing but
    // their start values.
    const double range = Legend.FitScale(View.height(), double(View.PlotMax()) - double(View.PlotMin()));
    Legend.SetText(FloatToSIText(3, range) + QStringLiteral("V"));
}

// Places map and legend over the picture. The content comes first, because OverlayFundusMap may
// show the legend and the visibility test below has to have the last word.
void TfmPort::LayoutFundusOverlay()
{
    // One test stands for all: legend and image control are used below without a check of their
    // own, so they must exist whenever the map does.
    if (!cvFundus) return;
    OverlayFundusMap(*cvFundus, *rlFundus);
    // The picture keeps its proportions inside imFundus; the map lies on the picture itself.
    QRect picture = imFundus->DestRect();
    // DestRect counts from the corner of imFundus, the map from that of its parent, hence the
    // shift by pos(). Without a picture the whole control serves as the area.
    picture = picture.isEmpty() ? imFundus->geometry() : picture.translated(imFundus->pos());
    const QRect grid = GetOverlayRect(picture);
    cvFundus->SetBounds(grid.x(), grid.y(), grid.width(), grid.height());
    // For a picture at 100/50 of 400 x 300 pixels, bottom() is 349, as QRect counts the last row
    // itself. The legend then starts at 104/265.
    rlFundus->setGeometry(picture.left() + kLegendMargin, picture.bottom() - kLegendHeight - kLegendMargin,
                          kLegendWidth, kLegendHeight);
    TPortData *record = Record();
    const TTestSet *step = record ? record->GetCurrentStep() : nullptr;
    // The map belongs to steps with the spot hexagon stimulus only; without a step it is hidden
    // too.
    cvFundus->setVisible(step && step->StimCode() == kSpotHexagonCode);
    // A legend without its map would have no meaning. If the map is shown, the legend stays as the
    // curves decided.
    if (cvFundus->isHidden()) rlFundus->hide();
    // The legend is raised last, so that it lies above the map where both overlap.
    cvFundus->raise();
    rlFundus->raise();
}

// Without a step there is no placement, and the whole picture is used. Otherwise the step's three
// PattScale values, which GridChanged also writes, place the grid inside it.
QRect TfmPort::GetOverlayRect(const QRect &Image) const
{
    TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return Image;
    return OverlayRectIn(Image, step->PattScaleS, step->PattScaleL, step->PattScaleT);
}

QString TfmPort::SelectedPictureFile() const
{
    return GetSelectedImageFile();
}

bool TfmPort::FundusOverlayVisible() const
{
    // Uses isHidden() because isVisible() is also false while the tab itself is not on screen.
    return cvFundus && !cvFundus->isHidden();
}

TRangeLegend *TfmPort::FundusLegend()
{
    return rlFundus;
}
