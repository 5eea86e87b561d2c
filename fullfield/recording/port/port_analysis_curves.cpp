/*
 * Places the curves of the current group on the rows of the analysis plots and keeps the selector,
 * the colours and the buttons in step with them. Curves are counted from 1, and curve c sits in
 * selector row c - 1. GetCurveSlot leads from a curve to its step, channel, plot and row, using
 * the two curve maps and the split check box, and CurveAtRow leads back. LoadAnalysisCurves fills
 * plots, tags and selector through GetCurveSlot. It neither selects a curve nor redraws;
 * rgSelChanClick highlights the selected curve and redraws both plots.
 */
#include "common/plot/graph2d.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/analysis_layout.h"
#include "fullfield/recording/port/port_form.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

// Whether a curve holds data: for an offline-averaged step any of its channels.
bool CurveHasData(const TTestSet &Step, int Channel)
{
    if (Step.AvgMode == StepAvgMode::Offline) return Step.HasAverages();
    return Step.GetAverageCount(Channel) > 0;
}

// Finds the step by its address, not by its content, and returns its one-based position, or 0 if
// the record does not hold it.
int StepNumber(const TPortData &Record, const TTestSet *Step)
{
    for (int n = 1; n <= Record.GetStepCount(); ++n)
        if (Record.GetStep(n) == Step) return n;
    return 0;
}

// The split lists hold curve numbers, not rows. Without a group no curve is listed.
bool IsListed(const TEvalGrp *Group, int Curve)
{
    return Group && (std::find(Group->SplitL.begin(), Group->SplitL.end(), Curve) != Group->SplitL.end() ||
                     std::find(Group->SplitR.begin(), Group->SplitR.end(), Curve) != Group->SplitR.end());
}
} // namespace

int TfmPort::SelectedCurve() const
{
    // With nothing selected currentRow is -1, which gives 0; GetCurveSlot answers that with a null
    // step.
    return rgSelChan->currentRow() + 1;
}

// All results are cleared first, so callers need to test only Step: when it is set, Plot, Row and
// Channel are set as well.
void TfmPort::GetCurveSlot(int Curve, TTestSet *&Step, int &Row, TGraph2D *&Plot, int &Channel) const
{
    Step = nullptr;
    Row = 0;
    Plot = nullptr;
    Channel = 0;
    if (Curve < 1 || Curve > EvalMaxCurves) return;
    const TPortData *record = Record();
    const TCurveSlot &left = FCurveMap[size_t(Curve - 1)];
    const TCurveSlot &right = FRightCurveMap[size_t(Curve - 1)];
    // Unsplit, the left map serves all curves and the row is the curve number.
    if (!cbSplit->isChecked()) {
        if (!left.Step) return;
        Step = left.Step;
        Channel = left.Channel;
        Row = Curve;
        Plot = spEval;
        return;
    }
    // In split view the row is the position in the side's list. If curve 5 comes second in the
    // right list, it is reported as side 2, position 2 and goes to row 2 of spEval2.
    int position = 0;
    const int side = record ? record->FindCurveSplitSide(Curve, position) : 0;
    const TCurveSlot &slot = side == 2 ? right : left;
    if (!slot.Step) return;
    Step = slot.Step;
    Channel = slot.Channel;
    Plot = side == 2 ? spEval2 : spEval;
    // A curve in neither list keeps its own number as its row.
    Row = IsListed(record->GetCurrentGroup(), Curve) ? position : Curve;
}

// The reverse of GetCurveSlot; 0 means that no curve belongs to this row. Unsplit, only spEval has
// curves.
int TfmPort::CurveAtRow(const TGraph2D *Plot, int Row) const
{
    const TPortData *record = Record();
    if (!record || Row < 1 || Row > EvalMaxCurves) return 0;
    if (!cbSplit->isChecked()) return Plot == spEval ? Row : 0;
    const int curve = Plot == spEval2 ? record->GetSplitRightCurve(Row) : record->GetSplitLeftCurve(Row);
    if (curve > 0) return curve;
    // An unlisted curve on the left plot sits in the row of its number.
    if (Plot == spEval && !IsListed(record->GetCurrentGroup(), Row) && FCurveMap[size_t(Row - 1)].Step) return Row;
    return 0;
}

// Resets rows and tags, sets the time zero, then loads curve by curve. Without RebuildSelector the
// entries and the selection stay untouched, which fits only as long as the list of curves is the
// same.
void TfmPort::LoadAnalysisCurves(bool RebuildSelector)
{
    TPortData *record = Record();
    if (!record) return;
    // The calculated curves first; every row hidden and untagged.
    record->ComputeCalculatedCurves();
    if (RebuildSelector) rgSelChan->clear();
    for (TGraph2D *plot : {spEval, spEval2}) {
        // Each row has its own tag of every kind, found by adding the row to the base number.
        // Resetting them all removes the marks of curves that are no longer shown.
        for (int r = 1; r <= EvalMaxCurves; ++r) {
            plot->SetChanVisible(r, false);
            plot->SetTagKind(EvalTagThirdFlash + r, 0);
            plot->SetTagKind(EvalTagStimulus + r, 0);
            plot->SetTagKind(EvalTagTimeZero + r, 0);
        }
    }
    const int curves = record->GetGroupCurveCount();
    // A common time zero.
    bool common = record->GetGroupStepCount() > 0;
    const TTestSet *first = record->GetGroupStep(1);
    // One step with a different offset is enough to give up the common line. The offsets are
    // compared exactly, with no tolerance.
    for (int k = 2; k <= record->GetGroupStepCount() && first; ++k)
        if (const TTestSet *step = record->GetGroupStep(k); step && step->GetTimeOffset() != first->GetTimeOffset())
            common = false;
    if (common && first) {
        const int s = first->TimeToSample(first->GetTimeOffset());
        // A zero point outside the samples of the plot gets no line.
        if (s >= 1 && s <= spEval->SampleCount()) {
            for (TGraph2D *plot : {spEval, spEval2, grEvalRef}) {
                plot->SetTagKind(EvalTagCommonZero, 16);
                plot->SetTagIndex(EvalTagCommonZero, s);
                plot->SetTagText(EvalTagCommonZero, QStringLiteral("0"));
                plot->SetTagPlot(EvalTagCommonZero, 0);
                plot->SetTagColor(EvalTagCommonZero, SchemeColor(clLime));
                TGraph2DFont *font = plot->GetTagFont(EvalTagCommonZero);
                font->SetColor(SchemeColor(clWhite));
                font->SetBold(true);
                font->SetSize(12);
                // Samples count from 1 and the grid offset from 0, so a zero point at sample 51
                // shifts the grid by 50.
                plot->SetGridOffsX(float(s - 1));
            }
            for (TGraph2D *plot : {spEval, spEval2})
                for (int t = EvalTagCommonZero + 1; t < EvalTagRangeStart; ++t)
                    plot->SetTagIndex(t, s);
        } else {
            // On the other two plots the reset above has already hidden this tag, as it is the
            // same tag as the time zero tick of row 1.
            grEvalRef->SetTagKind(EvalTagCommonZero, 0);
        }
    } else {
        for (TGraph2D *plot : {spEval, spEval2, grEvalRef})
            plot->SetGridOffsX(0);
    }
    // Becomes the list row of the first curve with data, which is looked for only while the
    // selector is rebuilt; otherwise it stays -1.
    FDefaultCurve = -1;
    bool steady = false;
    for (int c = 1; c <= curves; ++c) {
        TTestSet *step = nullptr;
        TGraph2D *plot = nullptr;
        int row = 0, channel = 0;
        GetCurveSlot(c, step, row, plot, channel);
        if (!step) {
            // Keeps the selector's items in curve order; such a curve cannot be chosen.
            if (RebuildSelector) {
                rgSelChan->addItem(QString::number(c));
                rgSelChan->item(rgSelChan->count() - 1)->setFlags(Qt::NoItemFlags);
            }
            continue;
        }
        steady = steady || step->IsSteadyState();
        // The curve on its row, shown once it has averages.
        const float interval = step->GetSampleInterval();
        // The stimulus period in samples: an interval of 0.001 s and a rate of 10 per second give
        // 100. Zero means no repeated ticks and avoids a division by zero.
        const double period = step->StimRate() > 0 && interval > 0 ? 1.0 / (double(interval) * step->StimRate()) : 0;
        plot->SetChanEnabled(row, true);
        const float *curve = step->Curve(channel);
        // The shorter length counts, so neither the curve nor the plot row is overrun.
        const int count = std::min(plot->SampleCount(), step->SampleCount());
        if (curve) plot->SetValuesNoPaint(row, 1, count, curve);
        const bool shown = step->GetAverageCount(channel) > 0;
        plot->SetChanVisible(row, shown);
        // Without a common time zero each shown curve marks its own.
        if (!common) {
            // Tag 356 is also the common line: its "0" must not stay on row 1's tick.
            plot->SetTagKind(EvalTagTimeZero + row, 0);
            plot->SetTagText(EvalTagTimeZero + row, QString());
            const int s = step->TimeToSample(step->GetTimeOffset());
            // Ticks on the first or last sample are left out, as they would fall on the edge of
            // the plot.
            if (step->GetTimeOffset() > 0 && shown && s > 1 && s < plot->SampleCount()) {
                plot->SetTagKind(EvalTagTimeZero + row, 8);
                plot->SetTagIndex(EvalTagTimeZero + row, s);
                plot->SetTagPlot(EvalTagTimeZero + row, 0);
                // The row's channel offset puts the tick at the height of its own curve.
                plot->SetTagValue(EvalTagTimeZero + row, plot->GetChanOffset(row));
                plot->SetTagPenStyle(EvalTagTimeZero + row, Qt::DotLine);
            }
        }
        // Stimulus ticks.
        if (shown) {
            for (int t : {EvalTagStimulus + row, EvalTagThirdFlash + row}) {
                plot->SetTagPlot(t, row);
                plot->SetTagColor(t, SchemeColor(clWhite));
            }
            // Repeated ticks need at least two full periods: at 100 samples per period, a curve of
            // 200 samples or more. Shorter curves fall through to the single flash ticks.
            if (period > 0 && step->SampleCount() >= 2 * period) {
                plot->SetTagKind(EvalTagStimulus + row, 12);
                // The first tick lies one period after the trigger. With 0.02 s before the trigger
                // and 10 stimuli per second that is 0.12 s from the start of the curve.
                plot->SetTagIndex(EvalTagStimulus + row,
                                  step->TimeToSample(step->PreTrigger() + 1.0f / step->StimRate()));
                plot->SetTagStep(EvalTagStimulus + row, float(period));
            } else if (step->Flash2 > 0) {
                // Flash times are in milliseconds and are divided by 1000 to match the pre-trigger
                // time in seconds. The third flash is looked at only if there is a second.
                plot->SetTagKind(EvalTagStimulus + row, 8);
                plot->SetTagIndex(EvalTagStimulus + row,
                                  step->TimeToSample(step->PreTrigger() + step->Flash2 / 1000.0f));
                if (step->Flash3 > 0) {
                    plot->SetTagKind(EvalTagThirdFlash + row, 8);
                    plot->SetTagIndex(EvalTagThirdFlash + row,
                                      step->TimeToSample(step->PreTrigger() + step->Flash3 / 1000.0f));
                }
            }
        }
        // The curve's entry in the selector.
        if (RebuildSelector) {
            const QString name = channel >= 1 && channel <= TTestSet::MaxAmplChannels
                                     ? step->AmplChannel[size_t(channel - 1)].Name
                                     : QString();
            // Step 3, channel 1 reads for example "3/1 OD-Fpz Left".
            rgSelChan->addItem(QString::number(StepNumber(*record, step)) + QLatin1Char('/') +
                               QString::number(channel) + QLatin1Char(' ') + name + QLatin1Char(' ') +
                               step->DescModifier);
            QListWidgetItem *item = rgSelChan->item(rgSelChan->count() - 1);
            const bool data = CurveHasData(*step, channel);
            // The enabled flag is also how btnNextEPlotClick and sgShortInfoSelectCell recognise a
            // curve with data.
            if (!data) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            if (data && FDefaultCurve < 0) FDefaultCurve = rgSelChan->count() - 1;
        }
    }
    // One steady-state step in the group is enough.
    btnFreqSpec->setEnabled(steady);
}

// Brings the page in line with the selected row. It has to be called after each setCurrentRow in
// code, since the list reports only clicks by the user.
void TfmPort::rgSelChanClick()
{
    TPortData *record = Record();
    // The range display belongs to the curve it was opened for.
    if (cbShowRanges->isChecked()) {
        const QSignalBlocker block(cbShowRanges);
        cbShowRanges->setChecked(false);
        ShowMarkerRanges();
    }
    const TColor normal = SchemeColor(clAqua);
    const TColor highlight = SchemeColor(clYellow);
    // The curve highlighted before may be on either plot, so all rows of both go back to the
    // normal colour first.
    for (TGraph2D *plot : {spEval, spEval2})
        for (int r = 1; r <= Graph2DMaxChannels; ++r)
            plot->SetChanColor(r, normal);
    const int c = SelectedCurve();
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    GetCurveSlot(c, step, row, plot, channel);
    if (step) plot->SetChanColor(row, highlight);
    // A negative index means that the curve has no typical curve to show.
    miShowTypicalCurve->setEnabled(c >= 1 && c <= EvalMaxCurves && FTypCurveIndex[size_t(c - 1)] >= 0 &&
                                   FTypCurveCount > 0);
    const TEvalGrp *group = record ? record->GetCurrentGroup() : nullptr;
    {
        const QSignalBlocker block(cbNoMarker);
        // The check box mirrors the group's hide flag of this curve; without a group or a valid
        // curve it is cleared.
        cbNoMarker->setChecked(group && c >= 1 && c <= EvalMaxCurves && group->Hide[size_t(c - 1)]);
    }
    const bool offline = step && (step->AvgMode == StepAvgMode::Offline || step->AvgMode == StepAvgMode::Repeat ||
                                  step->AvgMode == StepAvgMode::Alternate);
    // A database examination stored without its single-sweep slots has nothing to re-average.
    btnOfflineAvg->setEnabled(offline && !(record->Loaded && !record->SlotsLoaded));
    for (TGraph2D *p : {spEval, spEval2})
        p->Redraw();
    SelectTableRows();
}

void TfmPort::btnNextEPlotClick()
{
    std::vector<bool> data;
    for (int i = 0; i < rgSelChan->count(); ++i)
        data.push_back(rgSelChan->item(i)->flags() & Qt::ItemIsEnabled);
    // Gets one flag per list row and the current row; a negative answer means there is nothing to
    // move to, and the selection stays.
    const int next = NextCurveWithData(data, rgSelChan->currentRow());
    if (next < 0) return;
    rgSelChan->setCurrentRow(next);
    rgSelChanClick();
}

void TfmPort::sgShortInfoSelectCell(int Row, int InfoRows, int DataRows)
{
    // The short grid's first row is a heading when it differs from the value grid.
    const int curveRow = InfoRows != DataRows ? Row - 1 : Row;
    if (curveRow < 1 || curveRow > rgSelChan->count()) return;
    if (!(rgSelChan->item(curveRow - 1)->flags() & Qt::ItemIsEnabled)) return;
    rgSelChan->setCurrentRow(curveRow - 1);
    rgSelChanClick();
}
