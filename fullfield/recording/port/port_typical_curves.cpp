/*
 * Loads stored reference curves for the current group, draws them beside the analysis plots, and
 * saves, deletes or shows single ones. LoadTypicalCurves keeps one slot per entry of the key list
 * and notes for each group curve which slot it uses. Drawing and the single-curve window read
 * these slots without loading anything, so loading has to come first. Because the slots follow the
 * positions in the key list, each change to that list is followed by a reload.
 */
#include "common/convert/scale_steps.h"
#include "common/math/resampling.h"
#include "common/plot/graph2d.h"
#include "common/typcurve/ref_plot_data.h"
#include "common/typcurve/rplot_key_form.h"
#include "common/typcurve/typical_curve_form.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/analysis_layout.h"
#include "fullfield/recording/port/port_form.h"
#include "records/db/dm1.h"

#include <QAction>

#include <set>

namespace {
const QString kModule = QStringLiteral("RURI");
constexpr int kTypicalCaption = 1;
} // namespace

// With FreeOnly, or without a current group, the method stops after emptying: all slots are null
// and all indices are -1.
void TfmPort::LoadTypicalCurves(bool FreeOnly)
{
    // The loaded curves go.
    FTypicalCurves.clear();
    FTypicalCurves.resize(size_t(FTypicalKeys.size()));
    FTypCurveCount = 0;
    FTypCurveIndex.fill(-1);
    TPortData *record = Record();
    const TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    if (FreeOnly || !group) return;
    // Each keyword is loaded once, however many curves name it.
    for (int c = 1; c <= record->GetGroupCurveCount() && c <= EvalMaxCurves; ++c) {
        // Curve numbers start at 1 and the arrays at 0, hence the c - 1 here and below.
        const QString &key = group->TypCurve[size_t(c - 1)];
        int index = -1;
        // An empty key skips the search and leaves the index at -1. Otherwise the first match
        // counts, ignoring case.
        for (int i = 0; i < FTypicalKeys.size() && !key.isEmpty(); ++i)
            if (FTypicalKeys[i].compare(key, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        if (index < 0) continue;
        std::unique_ptr<TRefPlotData> &slot = FTypicalCurves[size_t(index)];
        if (!slot && m_forms.DM1) {
            auto curve = std::make_unique<TRefPlotData>();
            curve->Key = FTypicalKeys[index];
            // The slot is filled only on success. A key that failed stays null and is tried again
            // for the next curve that names it.
            if (m_forms.DM1->LoadTypicalCurve(kModule, *curve)) slot = std::move(curve);
        }
        if (slot) {
            // Counts group curves that have a typical curve, not distinct keys: two curves naming
            // the same key give 2 with one slot loaded.
            ++FTypCurveCount;
            FTypCurveIndex[size_t(c - 1)] = index;
        }
    }
}

void TfmPort::ShowTypicalCurves()
{
    TPortData *record = Record();
    const TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    const TTestSet *master = record ? record->GetMasterStep() : nullptr;
    // The reference plot emptied and on the analysis time base.
    grEvalRef->SetSampleCount(spEval->SampleCount());
    grEvalRef->ClearTags();
    // All rows are hidden first, so rows that no curve claims below do not keep showing an earlier
    // group's data.
    for (int r = 1; r <= Graph2DMaxChannels; ++r)
        grEvalRef->SetChanVisible(r, false);
    if (!group || !master) return;
    const float interval = master->GetSampleInterval();
    const float length = master->PlotTime();
    const int n = grEvalRef->SampleCount();
    // Each row's typical curve, resampled to the master step's time base.
    std::set<std::pair<const TGraph2D *, int>> handled;
    int tag = 0;
    for (int c = 1; c <= record->GetGroupCurveCount() && c <= EvalMaxCurves; ++c) {
        TTestSet *step = nullptr;
        TGraph2D *plot = nullptr;
        int row = 0, channel = 0;
        GetCurveSlot(c, step, row, plot, channel);
        // Several curves can share one row of a plot. The insert fails for the second of them, so
        // each plot and row pair is handled once.
        if (!step || !handled.insert({plot, row}).second) continue;
        const int index = row <= EvalMaxCurves ? FTypCurveIndex[size_t(row - 1)] : -1;
        const TRefPlotData *curve = index >= 0 ? FTypicalCurves[size_t(index)].get() : nullptr;
        // A row without a typical curve is both hidden and disabled, and gets no markers.
        if (!curve || curve->Samples.empty()) {
            grEvalRef->SetChanVisible(row, false);
            grEvalRef->SetChanEnabled(row, false);
            continue;
        }
        std::vector<float> samples(size_t(n), 0.0f);
        // The stored curve has its own sample count and length, so both time bases are passed. The
        // result has n samples over the master step's plot time.
        ResampleToTimeBase(curve->Samples.data(), samples.data(), int(curve->Samples.size()), curve->PlotLength, length,
                           n);
        grEvalRef->SetChanEnabled(row, true);
        grEvalRef->SetValuesNoPaint(row, 1, n, samples.data());
        grEvalRef->SetChanColor(row, plot->GetChanColor(row));
        grEvalRef->SetChanVisible(row, true);
        // The markers at their stored times.
        if (!group->RefTags) continue;
        // The tag number runs on across the rows, so all rows together share the limit of
        // Graph2DMaxTags.
        for (int p = 1; p <= RefPlotMaxMarkers && tag < Graph2DMaxTags; ++p) {
            const int line = curve->FindPoint(p);
            if (line < 0) continue;
            QString name, time;
            // Reads the entries of this marker up to the next line that starts with a bracket.
            // Name and Time may come in either order.
            for (int k = line + 1; k < curve->Lines->size() && !curve->Lines->at(k).startsWith(QLatin1Char('[')); ++k) {
                const QString entry = curve->Lines->at(k).trimmed();
                if (entry.startsWith(QStringLiteral("Name="))) name = curve->GetEntryValue(k);
                if (entry.startsWith(QStringLiteral("Time="))) time = curve->GetEntryValue(k);
            }
            ++tag;
            grEvalRef->SetTagKind(tag, 4);
            // The stored time is turned into a sample position with the master step's interval. A
            // missing or unreadable time converts to 0.
            grEvalRef->SetTagIndex(tag, PointCountLimited(n, interval, time.toFloat()));
            grEvalRef->SetTagText(tag, name);
            grEvalRef->SetTagPlot(tag, row);
            grEvalRef->GetTagFont(tag)->SetBold(true);
            grEvalRef->GetTagFont(tag)->SetColor(SchemeColor(clWhite));
            grEvalRef->SetTagColor(tag, SchemeColor(clWhite));
        }
    }
    // The caption.
    const TColor captionColor = PlotPanelOnRecording() ? clRed : SchemeTextColor();
    grEvalRef->SetCaption(kTypicalCaption, QStringLiteral("** Typical **"), captionColor, 12);
    grEvalRef->Redraw();
}

void TfmPort::miSaveTypicalCurveClick()
{
    if (PlotPanelOnRecording() || !m_forms.DM1) return;
    // The selected curve and the key chosen for it.
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    GetCurveSlot(SelectedCurve(), step, row, plot, channel);
    // The channel is later used as channel - 1 into the markers, so it must lie between 1 and
    // MaxChannels.
    if (!step || channel < 1 || channel > TTestSet::MaxChannels) return;
    const TRefPlotKeyChoice choice = ChooseRefPlotKey(FTypicalKeys, FTypicalDescs);
    // Deleting a key.
    if (choice.Action == TRefPlotKeyChoice::rkDelete) {
        // The lists change only after the database has deleted the key. Both lose the same
        // position, which keeps each description beside its key.
        if (m_forms.DM1->DeleteTypicalCurve(kModule, choice.Key)) {
            FTypicalKeys.removeAt(choice.DeleteIndex);
            FTypicalDescs.removeAt(choice.DeleteIndex);
            // The loaded curves follow the list's indices.
            LoadTypicalCurves(false);
        }
        return;
    }
    // Storing the curve under the key.
    if (choice.Action != TRefPlotKeyChoice::rkStore || choice.Key.isEmpty()) return;
    TRefPlotData curve;
    curve.Key = choice.Key;
    curve.Description = choice.Description;
    curve.PlotLength = step->PlotTime();
    curve.SampleCount = step->SampleCount();
    // The samples are copied, so the stored curve does not depend on the step's buffer.
    if (const float *samples = step->Curve(channel)) curve.Samples.assign(samples, samples + step->SampleCount());
    std::vector<TRefPlotMarkerDef> markers(TTestSet::MaxPoints);
    std::vector<int> indices(TTestSet::MaxPoints);
    // Definitions come from the step, but the marker positions are those of the selected channel.
    for (int p = 1; p <= step->NumPoints(); ++p) {
        markers[size_t(p - 1)] = {step->Point[size_t(p - 1)].Active, step->Point[size_t(p - 1)].ID};
        indices[size_t(p - 1)] = step->Markers[size_t(channel - 1)][size_t(p - 1)];
    }
    std::vector<TRefPlotValueDef> values(TTestSet::MaxValues);
    std::vector<float> numbers(TTestSet::MaxValues);
    // Values beyond RefPlotMaxValues are not stored with the curve.
    for (int v = 1; v <= std::min(step->NumValues(), RefPlotMaxValues); ++v) {
        const TTestValue &value = step->Value[size_t(v - 1)];
        values[size_t(v - 1)] = {value.Active, value.ID, value.Unit};
        numbers[size_t(v - 1)] = step->GetValue(channel, v);
    }
    curve.Lines = BuildRefPlotText(markers, values, indices, step->GetSampleInterval(), numbers);
    if (!m_forms.DM1->StoreTypicalCurve(kModule, curve)) return;
    // The lists are read into temporaries, so a failed listing leaves the present keys and loaded
    // curves in use.
    QStringList keys, descs;
    if (m_forms.DM1->ListTypicalCurves(kModule, keys, descs)) {
        FTypicalKeys = keys;
        FTypicalDescs = descs;
        LoadTypicalCurves(false);
    }
}

void TfmPort::miShowTypicalCurveClick()
{
    const int c = SelectedCurve();
    if (c < 1 || c > EvalMaxCurves) return;
    const int index = FTypCurveIndex[size_t(c - 1)];
    const TRefPlotData *curve =
        index >= 0 && index < int(FTypicalCurves.size()) ? FTypicalCurves[size_t(index)].get() : nullptr;
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    GetCurveSlot(c, step, row, plot, channel);
    if (!curve || !step) return;
    // The window gets two of the FRowsPerPlot + 1 row heights and one such share of the sample
    // range. With 3 rows and a plot 600 high, that is 600 * 2 / 4 = 300 and a quarter of
    // SampleMax.
    ShowTypicalCurve(*curve, spEval->width(), spEval->height() * 2 / (FRowsPerPlot + 1), step->SampleCount(),
                     spEval->SampleMax() / float(FRowsPerPlot + 1), step->PlotTime(), spEval, spEval2);
}

void TfmPort::miAllTypicalCurvesClick()
{
    UpdateAnalysisPage(0);
}
