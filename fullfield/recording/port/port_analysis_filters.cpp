// The curve filters of the Analysis page: smoothing, blink-artifact removal, restoring,
// deleting, baseline correction, inversion and the DSP filters of dsp_filt.ini.

#include "common/dialogs/message_routines.h"
#include "common/dsp/dsp_filters.h"
#include "common/math/smoothing.h"
#include "common/plot/graph2d.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/analysis_layout.h"
#include "fullfield/recording/core/analysis_tables.h"
#include "fullfield/recording/port/port_form.h"
#include "mfcommon/display/filters/dsp_filter_names.h"
#include "platform/delphi/exceptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

namespace {
// The values are the row numbers of lbFilters, so the order here has to match the order of the
// entries in that list.
enum TFilterItem {
    fiSmoothStep = 0,
    fiSmoothGroup,
    fiBlinkArtifact,
    fiRestoreStep,
    fiRestoreGroup,
    fiDeleteCurve,
    fiBaseline,
    fiInvert
};
constexpr int kMrOk = 1;

// Defining runs the form on the channel's displayed curve; applying runs the named filter on
// every active channel of the step.
void RunDspFilters(TTestSet &Step, int Channel, const QString &Filter, bool Define)
{
    for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
        // Defining passes for the given channel alone, even if it is not active; applying skips
        // the inactive channels.
        if (Define ? c != Channel : !Step.IsChannelActive(c)) continue;
        if (float *curve = Step.Curve(c))
            (void)RunDspFilterOnCurve(curve, Step.SampleCount(), Step.AmplChannel[size_t(c - 1)].Name,
                                      Step.GetSampleRate(), Filter, Define);
    }
}
} // namespace

// Applies the chosen entry to the selected curve, its step or the whole group, then refreshes the
// page and selects a curve again. A cancelled deletion or an unknown entry returns before anything
// is marked or refreshed.
void TfmPort::lbFiltersClick()
{
    TPortData *record = Record();
    const int item = lbFilters->currentRow();
    const int selected = rgSelChan->currentRow();
    int channel = 0;
    TTestSet *step = nullptr;
    if (!record || item < 0 || !record->GetCurve(SelectedCurve(), channel, step) || !step) return;
    // May be null, so the cases that work on the samples directly test it first.
    float *curve = step->Curve(channel);
    const auto eachGroupStep = [record](auto Action) {
        for (int k = 1; k <= record->GetGroupStepCount(); ++k)
            if (TTestSet *member = record->GetGroupStep(k)) Action(*member);
    };
    switch (item) {
    case fiSmoothStep: step->SmoothAverages(FSmoothPoints); break;
    case fiSmoothGroup: eachGroupStep([this](TTestSet &Member) { Member.SmoothAverages(FSmoothPoints); }); break;
    case fiBlinkArtifact:
        // The first use shows the marker, the second flattens the tail behind it and hides it.
        if (cbZTM->isChecked() && curve) {
            const int marker = spEval->GetTagIndex(EvalTagZeroTail);
            // The number of samples behind the marker: with 500 samples and the marker at 400, the
            // last 100 are flattened. A marker at or beyond the end leaves the curve alone.
            const int n = step->SampleCount() - marker;
            if (marker >= 1 && n > 0) FlattenTail(curve, step->SampleCount(), n);
        }
        // setChecked does not emit clicked, so the handler that follows the check box is called
        // directly.
        cbZTM->setChecked(!cbZTM->isChecked());
        cbZTMClick();
        break;
    case fiRestoreStep: step->ApplyAutoFilters(0); break;
    case fiRestoreGroup: eachGroupStep([](TTestSet &Member) { Member.ApplyAutoFilters(0); }); break;
    case fiDeleteCurve:
        if (ConfirmOkCancel(QStringLiteral("Really want do delete the selected curve from result?")) != kMrOk) return;
        step->ClearChannelCurve(channel);
        // Moves on while the list still has its old entries; if no other curve has data, the
        // selection stays where it is.
        btnNextEPlotClick();
        break;
    case fiBaseline:
        if (curve)
            RemoveTrend(curve, step->SampleCount(), StimulusPeriodSamples(step->GetSampleRate(), step->StimRate()));
        break;
    case fiInvert: step->InvertChannel(channel); break;
    default: return;
    }
    step->ValuesOutOfDate = true;
    // After a deletion the row just moved to is kept, otherwise the row selected when the filter
    // was clicked.
    const int keep = item == fiDeleteCurve ? rgSelChan->currentRow() : selected;
    UpdateAnalysisPage(0);
    if (keep >= 0 && keep < rgSelChan->count()) {
        rgSelChan->setCurrentRow(keep);
        rgSelChanClick();
    }
}

// Serves both defining and applying a filter; the sender decides which. Only applying needs a
// filter name, so the check below spares btnDefDSP.
void TfmPort::btnDefDSPClick(QObject *Sender)
{
    TPortData *record = Record();
    int channel = 0;
    TTestSet *step = nullptr;
    if (!record || !record->GetCurve(SelectedCurve(), channel, step) || !step) return;
    const QString filter = cbDSPFilters->currentText();
    if (Sender != btnDefDSP && filter.isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("Select DSP filter first!"));
        return;
    }
    // A library error ends the filtering; the curves filtered before stay filtered.
    try {
        RunDspFilters(*step, channel, filter, Sender == btnDefDSP);
    } catch (const Exception &Error) {
        ShowMessageText(Error.Message());
    }
    step->ValuesOutOfDate = true;
    // Defining may have changed the set of filters, so the names are read again and the last one
    // used is selected. If its name is not found, findText gives -1 and the box shows no
    // selection.
    if (DspFiltersChanged()) {
        QStringList names;
        ReadDspFilterNames(names);
        cbDSPFilters->clear();
        cbDSPFilters->addItems(names);
        cbDSPFilters->setCurrentIndex(cbDSPFilters->findText(LastDspFilterName()));
    }
    // Read before the refresh, which may rebuild the list and lose the selection.
    const int keep = rgSelChan->currentRow();
    UpdateAnalysisPage(0);
    if (keep >= 0 && keep < rgSelChan->count()) {
        rgSelChan->setCurrentRow(keep);
        rgSelChanClick();
    }
}
