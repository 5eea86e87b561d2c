// The analysis page: the value tables, the trough and peak markers of the SO curves, the
// complete responses, the saccades at the markers, smoothing and the result text. The record
// computes every value; the page decides when and shows them.

#include "eog/main/eog_form.h"

#include "common/config/general_data.h"
#include "common/convert/scale_steps.h"
#include "common/convert/si_text.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "eog/core/form_layout_rules.h"
#include "eog/core/result_texts.h"
#include "eog/record/eog_data.h"
#include "platform/clock/clock.h"
#include "platform/delphi/format.h"
#include "platform/delphi/tcolor.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <tuple>

namespace {
constexpr TColor kLevelOrange = 0x0080FF; // red 255, green 128

// Row 0 and column 0 are left alone, as they hold no values. The cells must already have items,
// because QTableWidget returns null for a cell that was not given one.
void ClearValueCells(QTableWidget *Grid)
{
    for (int r = 1; r < Grid->rowCount(); ++r)
        for (int c = 1; c <= 2; ++c)
            Grid->item(r, c)->setText(QString());
}

// Column 1 is the right eye and column 2 the left. The grid row itself is passed on as the row of
// the result table, so the order of rows in the grid has to match the one EOGResultCellText uses.
void FillValueCells(QTableWidget *Grid, const TEOGData &Record, TEOGResultTable Table)
{
    for (int r = 1; r < Grid->rowCount(); ++r) {
        Grid->item(r, 1)->setText(EOGResultCellText(Record, Table, r, TEOGEye::Right));
        Grid->item(r, 2)->setText(EOGResultCellText(Record, Table, r, TEOGEye::Left));
    }
}

// The examination's values now differ from those the database holds: storing, quitting and
// loading ask again.
void MarkChanged(TEOGData &Record)
{
    Record.Modified = true;
    Record.Stored = false;
}

// Index counts from 1, and anything below means there is no marker. Index 12 moves the tag to
// position 12 and shows it; index 0 leaves the position as it was and sets kind 0, which hides the
// tag.
void SetMarkerTag(TGraph2D *Plot, int Tag, int Index, const QString &Text)
{
    Plot->SetTagText(Tag, Text);
    if (Index >= 1) Plot->SetTagIndex(Tag, Index);
    Plot->SetTagKind(Tag, Index >= 1 ? 7 : 0);
}
} // namespace

// Redraws the whole analysis page from the record, which must exist. ShowRecord uses it for
// cleared and loaded examinations, BeginResultMarking for a run just finished.
void TfmEOG::ShowResultCurves()
{
    TEOGData &record = *Record();
    if (record.Empty) {
        ClearValueCells(sgSORes);
        ClearValueCells(sgFORes);
    }
    mmRes->setPlainText(record.Diagnosis);
    ShowFOTable();
    RedrawFOCurves(record.FOTickCount);
    ShowSOTable();
    RedrawSOCurves(record.BlockCount);
    // The next run writes from the start.
    if (record.Empty)
        for (TGraph2D *plot : {sscpR, sscpL, fscpR, fscpL})
            plot->SetWriteIndex(1);
    // Clicks reach SOGraphClick only while the record holds results. For an empty one the handler
    // is removed, so a handler left from the examination before does not stay connected.
    for (TGraph2D *plot : {sscpR, sscpL})
        if (record.Empty)
            plot->OnGraphClick = nullptr;
        else
            plot->OnGraphClick = [this](TGraph2D *Sender, Qt::MouseButton Button, int Index, float Value) {
                SOGraphClick(Sender, Button, Index, Value);
            };

    // This default scales the saccade views when there are no responses to measure; with the
    // factor 1.2 below they then run from -0.6e-6 to 0.6e-6.
    float halfRange = 0.5e-6f;
    // The smallest of the three counts keeps the search and the copy below inside both buffers. A
    // RawSampleCount of 5000 with only 4800 values for the left eye gives 4800 for both eyes.
    const int rawCount = std::min({record.RawSampleCount, int(record.RawRight.size()), int(record.RawLeft.size())});
    if (!record.SOEnabled || record.Empty || rawCount <= 0) {
        grRespR->ZeroAll();
        grRespL->ZeroAll();
    } else {
        // At least one sample is present in this branch, so the iterators returned point at real
        // values and may be dereferenced.
        const auto [rMin, rMax] = std::minmax_element(record.RawRight.begin(), record.RawRight.begin() + rawCount);
        const auto [lMin, lMax] = std::minmax_element(record.RawLeft.begin(), record.RawLeft.begin() + rawCount);
        // One range serves both eyes, so their responses can be compared by height. With -200 to
        // 300 µV on the right and -100 to 400 µV on the left it is 400 - (-200) = 600 µV. The
        // response plots then run to ±600 µV and the saccade views to ±1.2 × 300 = ±360 µV.
        const float range = std::max(*rMax, *lMax) - std::min(*rMin, *lMin);
        const std::pair<TGraph2D *, const float *> responses[] = {{grRespR, record.RawRight.data()},
                                                                  {grRespL, record.RawLeft.data()}};
        for (const auto &[plot, raw] : responses) {
            plot->SetSampleCount(rawCount);
            plot->SetSampleMin(-range);
            plot->SetSampleMax(range);
            plot->SetGridSizeY(NiceStepSize(2, range));
            plot->SetValues(1, 1, rawCount, raw);
        }
        halfRange = range / 2;
    }
    // The four saccade views share this grid step, and the caption below prints the same value, so
    // the label agrees with the lines drawn.
    const float step = NiceStepSize(2, halfRange);
    for (TGraph2D *plot : {grRT, grRP, grLT, grLP}) {
        plot->SetSampleMin(-1.2f * halfRange);
        plot->SetSampleMax(1.2f * halfRange);
        plot->SetGridSizeY(step);
    }
    for (TGraph2D *plot : {grRT, grLT})
        plot->SetCaption(3, FormatVolts(3, step) + TranslateText(QStringLiteral("/div")), clWhite, 8);
    ShowSaccades();
}

// Updates the trough and peak tags on the curves along with the table. Everything that changes the
// SO results calls it before ShowSaccades, which quotes cells of this table.
void TfmEOG::ShowSOTable()
{
    const TEOGData &record = *Record();
    sgSORes->setVisible(record.SOEnabled);
    if (record.SOEnabled)
        FillValueCells(sgSORes, record, TEOGResultTable::SO);
    else
        ClearValueCells(sgSORes);
    SetSOResultView(true);
    const std::pair<TGraph2D *, const TEOGResult *> plots[] = {{sscpR, &record.ResultRight},
                                                               {sscpL, &record.ResultLeft}};
    for (const auto &[plot, result] : plots) {
        SetMarkerTag(plot, 1, result->TroughIndex, TranslateText(QStringLiteral("Trough")));
        SetMarkerTag(plot, 2, result->PeakIndex, TranslateText(QStringLiteral("Peak")));
    }
}

// With FO off the table is only hidden and its cells keep their text.
void TfmEOG::ShowFOTable()
{
    const TEOGData &record = *Record();
    sgFORes->setVisible(record.FOEnabled);
    if (!record.FOEnabled) return;
    // The left edge depends on whether the SO table is shown as well, so it is set on each call.
    sgFORes->move(EOGFOTableLeft(record.SOEnabled), 0);
    FillValueCells(sgFORes, record, TEOGResultTable::FO);
}

// Sets the markers by itself, through the same path as a click by the user: a left click on the
// lowest dark block and a right click on the highest light block of each eye. The change mark and
// the redrawing in SOGraphClick therefore apply here too.
void TfmEOG::FindTroughPeak()
{
    TEOGData &record = *Record();
    // Has to come first, because SOGraphClick returns at once for an empty record and the markers
    // would not be set.
    record.Empty = false;
    record.CalcResults();
    const std::pair<TGraph2D *, TEOGEye> eyes[] = {{sscpR, TEOGEye::Right}, {sscpL, TEOGEye::Left}};
    for (const auto &[plot, eye] : eyes) {
        const std::vector<float> &curve = record.BlockAmp(eye);
        // The planned phases are cut to the blocks really there. With 15 dark and 15 light blocks
        // planned but a curve of 20 values, dark stays 15 and light becomes 5. A phase left with 0
        // blocks gets no click below.
        const int dark = std::clamp(record.DarkBlocks, 0, int(curve.size()));
        const int light = std::clamp(record.LightBlocks, 0, int(curve.size()) - dark);
        // Adding 1 turns the offset into the block number, which counts from 1: a minimum at
        // offset 11 is block 12. Of several equal minima the first is taken. The last argument is
        // not used by SOGraphClick.
        if (dark > 0)
            SOGraphClick(plot, Qt::LeftButton,
                         int(std::min_element(curve.begin(), curve.begin() + dark) - curve.begin()) + 1, 0);
        // The offset is measured from the start of the curve, not of the light phase. With 15 dark
        // blocks and the peak in the ninth light block, the offset is 23 and the block number 24.
        if (light > 0)
            SOGraphClick(plot, Qt::RightButton,
                         int(std::max_element(curve.begin() + dark, curve.begin() + dark + light) - curve.begin()) + 1,
                         0);
    }
}

// The left button moves the trough and the right button the peak, while the other marker of that
// eye keeps its block. Other buttons change nothing. A graph other than sscpR counts as the left
// eye.
void TfmEOG::SOGraphClick(TGraph2D *Graph, Qt::MouseButton Button, int Index, float)
{
    TEOGData &record = *Record();
    if (record.Empty) return;
    const TEOGEye eye = Graph == sscpR ? TEOGEye::Right : TEOGEye::Left;
    // A copy, not a reference: the comparison below needs the values from before SetSOResult.
    const TEOGResult result = record.Result(eye);
    if (Button == Qt::LeftButton)
        record.SetSOResult(eye, Index, result.PeakIndex);
    else if (Button == Qt::RightButton)
        record.SetSOResult(eye, result.TroughIndex, Index);
    else
        return;
    // Clicking the block already marked gives an equal result, so the examination does not ask to
    // be stored again.
    if (!(record.Result(eye) == result)) MarkChanged(record);
    ShowSOTable();
    ShowSaccades();
}

// Turns a finished run into an examination ready for marking. The curves are computed first, then
// the record stops being empty, then the markers are searched, and at the end the page is redrawn
// and brought to the front.
void TfmEOG::BeginResultMarking()
{
    TEOGData &record = *Record();
    // Computes the curves from the recording before FindTroughPeak searches them for the lowest
    // and highest block.
    btnRestoreClick();
    SetStatusText(0, TranslateText(QStringLiteral("Analyze: Click left mouse button on trough, right on peak!")));
    for (TGraph2D *plot : {sscpR, sscpL})
        plot->OnGraphClick = [this](TGraph2D *Sender, Qt::MouseButton Button, int Index, float Value) {
            SOGraphClick(Sender, Button, Index, Value);
        };
    btnClear->setEnabled(true);
    record.Empty = false;
    // Both dates take the same clock reading, so a new examination starts with its creation and
    // change dates equal.
    record.CreationDate = record.ChangeDate = ::Clock().Now();
    FindTroughPeak();
    ShowResultCurves();
    // The tab widget's change signal runs the page-change handling.
    if (pcEOG->currentWidget() != tsResult) pcEOG->setCurrentWidget(tsResult);
}

// Shows the raw samples of four blocks: trough and peak of each eye. Tags 1 and 2 mark the high
// and low levels, tags 3 and 4 the positions belonging to them. Without a record or with SO off,
// all four views are zeroed.
void TfmEOG::ShowSaccades()
{
    TEOGData *record = Record();
    TGraph2D *const graphs[] = {grRT, grRP, grLT, grLP};
    if (!record || !record->SOEnabled) {
        for (TGraph2D *plot : graphs)
            plot->ZeroAll();
        return;
    }
    // The samples of one block: 100 samples per tick and 10 ticks per block give 1000.
    const int window = record->SamplesPerTick * record->TicksPerBlock;
    // Spaces the vertical grid lines one second apart, which the "1 sec/div" caption below relies
    // on. 100 samples per tick with a SaccadeTime of 2 give 50 samples per division. A time of 0
    // falls back to 1 instead of dividing by it.
    const float perSecond = record->SaccadeTime > 0 ? float(record->SamplesPerTick) / record->SaccadeTime : 1;
    const bool workflow = (GeneralData().LogMask & kLogWorkflow) != 0;
    // Ties a view to its marker, to the data of its eye and to the SO table cell quoted in its
    // caption. The pointers lead into the record, so a view must not outlive this call.
    struct TView
    {
        TGraph2D *Plot;
        int Index;
        const std::vector<float> *Raw;
        const std::vector<TIndexedValue> *High;
        const std::vector<TIndexedValue> *Low;
        const char *Title;
        int Row; // of the SO table
        int Column;
    };
    const TView views[] = {
        {grRT, record->ResultRight.TroughIndex, &record->RawRight, &record->HighLevelRight, &record->LowLevelRight,
         "Right Trough", 1, 1},
        {grRP, record->ResultRight.PeakIndex, &record->RawRight, &record->HighLevelRight, &record->LowLevelRight,
         "Right Peak", 3, 1},
        {grLT, record->ResultLeft.TroughIndex, &record->RawLeft, &record->HighLevelLeft, &record->LowLevelLeft,
         "Left Trough", 1, 2},
        {grLP, record->ResultLeft.PeakIndex, &record->RawLeft, &record->HighLevelLeft, &record->LowLevelLeft,
         "Left Peak", 3, 2},
    };
    WriteDebugLine(
        kLogCDT,
        Format(QStringLiteral("Refresh Saccade view (RT): Tidx=%d, BioIdx=%d"),
               {record->ResultRight.TroughIndex,
                record->ResultRight.TroughIndex > 0 ? record->BlockStartSample(record->ResultRight.TroughIndex) : 0}));
    for (const TView &v : views) {
        TGraph2D *plot = v.Plot;
        plot->SetSampleCount(std::max(window, 2));
        plot->SetGridSizeX(perSecond);
        const QString title = TranslateText(QLatin1String(v.Title));
        // With workflow logging on, the title moves from caption 1 to caption 0, and caption 2
        // further down shows the block number and its table value.
        if (workflow) {
            plot->SetCaption(0, title, clWhite, 8);
            plot->SetCaption(1, QString(), clWhite, 9);
        } else {
            plot->SetCaption(1, title, clWhite, 9);
        }
        const int start = v.Index > 0 ? record->BlockStartSample(v.Index) : 0;
        // For index 0 this wraps round to a huge number. That does no harm, because the test below
        // checks the index first and the value is not used to read a level.
        const size_t block = size_t(v.Index - 1);
        // A block beyond the recorded samples or levels shows nothing.
        const bool shown = v.Index > 0 && start >= 1 && start - 1 + window <= int(v.Raw->size()) &&
                           block < v.High->size() && block < v.Low->size();
        // The start counts from 1: start 1201 with a window of 1000 needs 1200 + 1000 = 2200 raw
        // samples. If they are not there, the tags and the caption are cleared too, or those of
        // the block shown before would remain.
        if (!shown) {
            plot->ZeroAll();
            plot->SetTagKind(1, 0);
            plot->SetTagKind(2, 0);
            plot->SetTagKind(3, 0);
            plot->SetTagKind(4, 0);
            plot->SetCaption(2, QString(), clYellow, 8);
            continue;
        }
        plot->SetValues(1, 1, window, v.Raw->data() + (start - 1));
        const TIndexedValue &high = (*v.High)[block];
        const TIndexedValue &low = (*v.Low)[block];
        if (cbSaccAmpl->isChecked()) {
            plot->SetTagValue(1, high.Value);
            plot->SetTagValue(2, low.Value);
            for (int t : {1, 2}) {
                plot->SetTagColor(t, kLevelOrange);
                plot->SetTagKind(t, 3);
            }
        } else {
            plot->SetTagKind(1, 0);
            plot->SetTagKind(2, 0);
        }
        // The enabled state is tested as well as the tick, since ShowRecord disables the box for
        // records whose layout has no median markers.
        const bool medians = cbShowMedTags->isChecked() && cbShowMedTags->isEnabled();
        const std::pair<int, int> marks[] = {{3, high.Pos}, {4, low.Pos}};
        for (const auto &[tag, position] : marks) {
            // A position of 0 or less means that no sample was found for this level, so its tag
            // stays hidden.
            const bool on = medians && position > 0;
            if (on) {
                plot->SetTagPlot(tag, 1);
                plot->SetTagIndex(tag, position);
            }
            plot->SetTagKind(tag, on ? (tag == 3 ? 6 : 7) : 0);
        }
        // The value is read from the table and not from the record, so the table has to be up to
        // date: block 12 gives "12:" followed by the text of its cell.
        if (workflow)
            plot->SetCaption(2, QString::number(v.Index) + QLatin1Char(':') + sgSORes->item(v.Row, v.Column)->text(),
                             clYellow, 8);
        else
            plot->SetCaption(2, QString(), clYellow, 8);
    }
    for (TGraph2D *plot : {grLP, grRP})
        plot->SetCaption(5, TranslateText(QStringLiteral("1 sec/div")) + QLatin1Char(' '), clWhite, 8);
}

// Marks the record as changed without comparing, unlike btnRestoreClick. The curve, table and
// saccade views are then redrawn from the smoothed values.
void TfmEOG::btnSmoothClick()
{
    TEOGData &record = *Record();
    record.SmoothOnce();
    MarkChanged(record);
    ShowSOTable();
    RedrawSOCurves(record.BlockCount);
    ShowSaccades();
}

// Recomputes the curves and redraws tables, curves and saccades. BeginResultMarking and the filter
// box use it as well, so it has to work without a click.
void TfmEOG::btnRestoreClick()
{
    TEOGData &record = *Record();
    // The tuple holds copies of results and curves. With references, both sides of the comparison
    // below would be the same data and a change would go unnoticed.
    const auto values = [&record] {
        return std::tuple(record.ResultRight, record.ResultLeft, record.BlockAmpRight, record.BlockAmpLeft);
    };
    const auto before = values();
    record.ComputeSOCurves();
    if (values() != before) MarkChanged(record);
    ShowSOTable();
    ShowFOTable();
    RedrawSOCurves(record.BlockCount);
    RedrawFOCurves(record.FOTickCount);
    ShowSaccades();
}

// One box switches both filters. An empty record only stores the choice, as it has no curves to
// recompute yet.
void TfmEOG::cbNRFilterClick()
{
    TEOGData &record = *Record();
    record.NRFilter = record.SpikeFilter = cbNRFilter->isChecked();
    if (!record.Empty) btnRestoreClick();
}

// Accepts 0 to 20. Anything else, such as "abc", -1 or 21, becomes 0 and not the nearest limit.
// The field is rewritten, so it shows what the record holds. The curves are not recomputed here.
void TfmEOG::edAutoSmoothsExit()
{
    bool ok = false;
    int n = edAutoSmooths->text().trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 20) n = 0;
    edAutoSmooths->setText(QString::number(n));
    Record()->AutoSmooth = n;
}

// Serves both check boxes, and the sender decides which setting is written. Called without a
// sender it writes nothing and only redraws the views.
void TfmEOG::cbSaccAmplClick()
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (TExtInifile *ini = GeneralData().ProgIni) {
        if (box == cbSaccAmpl)
            ini->WriteBool(QStringLiteral("Controls"), QStringLiteral("SaccAmpl"), cbSaccAmpl->isChecked());
        else if (box == cbShowMedTags)
            ini->WriteBool(QStringLiteral("Controls"), QStringLiteral("MedianTags"), cbShowMedTags->isChecked());
    }
    ShowSaccades();
}

// The text reaches the record only when the field is left. Comparing first keeps a mere visit to
// the field from marking the examination as changed.
void TfmEOG::mmResExit()
{
    TEOGData &record = *Record();
    const QString text = mmRes->toPlainText();
    if (text == record.Diagnosis) return;
    record.Diagnosis = text;
    MarkChanged(record);
}

// Answering yes leads to the patient data and ends there, so printing has to be started again
// afterwards. Answering no prints without a patient.
void TfmEOG::btnPrintClick()
{
    if (Record()->IsPatientEmpty() &&
        MessageDlg(TranslateText(QStringLiteral("Patient still empty - fill data first and then retry?")),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
        btnPatientClick();
        return;
    }
    RunPrintDialog();
}
