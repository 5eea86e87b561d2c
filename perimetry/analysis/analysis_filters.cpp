// The box "Filters" of the analysis window: the processing-step tree and the "&Filters" menu
// that mirrors it, the named DSP filters and the DSP form, the automatic processing of a new
// recording, the channel formulas, the DFT result text and the best-of channel.

#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "mfcommon/core/signals/curve_signals.h"
#include "mfcommon/windows/analysis/ed_chan_form.h"
#include "mfcommon/windows/analysis/edit_nl_form.h"
#include "mfcommon/windows/analysis/filter_controls.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/record/scan_data.h"
#include "platform/delphi/exceptions.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace perimetry {

namespace {

// Either bit is enough: the tests against this mask ask for a non-zero result, so a cyclic and a
// flicker recording both switch the DSP code to cyclic.
constexpr uint32_t kCyclicBits = kModeCyclic | kModeFlicker;
// Upper limit of the curves RunDsp hands to the form. A record with more segments is shown in
// part, while the filter itself is applied by the record.
constexpr int kDspCurves = 58;
// The pass counts are uint8_t, so 255 is the last value before an increment would wrap to 0, which
// is read everywhere here as "step not applied".
constexpr int kMaxPasses = 255;
const QString kAutoFiltering = QStringLiteral("AutoFiltering");

QString T(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

// The rate is the reciprocal of the sample period: 0.002 gives 500. A period of zero or less gives
// 0 instead of a division by zero.
float SampleRateOf(const TScanData &Data)
{
    const float period = Data.RawData().GetSamplePeriod();
    return period > 0 ? 1.0f / period : 0.0f;
}

} // namespace

// Runs after the controls and the scope popup exist. It also replaces the first captions of the
// group box and the reset button, and adds the menu items that belong to the filters.
void TfmAnalysis::ConnectFilterControls()
{
    gbFilters->setTitle(T("Filters"));
    btnFilterReset->setText(T("&Reset All"));
    btnFilterReset->setToolTip(T("Restore orignal measurement curves."));
    btnFilterReset->setStatusTip(btnFilterReset->toolTip());
    mnFilters->addSeparator();
    FilterReset1 = NamedAction(mnFilters, "FilterReset1", T("&Reset"));
    // The filter items carry their step number as data, and steps start at 0, so -1 can't collide
    // with one. FilterClick tells the reset by it.
    FilterReset1->setData(-1);
    ScopePopup->addSeparator();
    ZRunDSP1 = NamedAction(ScopePopup, "ZRunDSP1", T("Run DSP"));
    tvFilters->setRootIsDecorated(false);

    connect(btnFilterReset, &QPushButton::clicked, this, [this] { btnFilterResetClick(btnFilterReset); });
    connect(btnDSPFlt, &QPushButton::clicked, this, [this] { btnDSPFltClick(btnDSPFlt); });
    connect(btnDefDSP, &QPushButton::clicked, this, [this] { btnDSPFltClick(btnDefDSP); });
    connect(mnFilters, &QMenu::aboutToShow, this, [this] { Filters1Click(mnFilters); });
    // One connection on the menu serves its items, also those that are filled in later; the
    // action's data says which step is meant.
    connect(mnFilters, &QMenu::triggered, this, [this](QAction *Item) { FilterClick(Item); });
    connect(ZRunDSP1, &QAction::triggered, this, [this] { ZRunDSP1Click(ZRunDSP1); });
    connect(ChannelsFormula1, &QAction::triggered, this, [this] { ChannelsFormula1Click(ChannelsFormula1); });
    connect(ViewDFT1, &QAction::triggered, this, [this] { ViewDFT1Click(ViewDFT1); });
}

// Called from eventFilter with events of the whole application, so each branch first checks the
// receiver. Mouse events arrive at the tree's viewport, key events at the tree itself.
bool TfmAnalysis::FilterTreeEvent(QObject *Watched, QEvent *Event)
{
    if (Watched == tvFilters->viewport() && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
        tvFiltersClick(static_cast<QMouseEvent *>(Event)->position().toPoint());
        // False lets the tree handle the release too; the key branch below returns true, so the
        // tree never sees those keys.
        return false;
    }
    if (Watched == tvFilters && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            tvFiltersKeyPress(key);
            return true;
        }
    }
    return false;
}

void TfmAnalysis::tvFiltersClick(const QPoint &Pos)
{
    QTreeWidgetItem *node = tvFilters->itemAt(Pos);
    // An event filter on the application also sees mouse events for disabled widgets, so the
    // enabled state has to be tested here.
    if (!node || !tvFilters->isEnabled()) return;
    if (tvFilters->currentItem() != node) tvFilters->setCurrentItem(node);
    btnFilterRunClick(mfwindows::FilterNodeStep(*node));
}

// The key itself doesn't matter: FilterTreeEvent has already picked out Space, Return and Enter,
// which all run the current node.
void TfmAnalysis::tvFiltersKeyPress(int)
{
    QTreeWidgetItem *node = tvFilters->currentItem();
    if (!node || !tvFilters->isEnabled()) return;
    btnFilterRunClick(mfwindows::FilterNodeStep(*node));
}

// Common end of the tree and the menu. A step outside the range, a cancelled DSP form or an empty
// record returns before the record is marked as modified.
void TfmAnalysis::btnFilterRunClick(int Step)
{
    TScanData &d = *FData;
    if (d.Empty || Step < 0 || Step >= kProcessingSteps) return;
    const int c = CurrentChannel();
    switch (Step) {
    case kStepSmooth: d.SmoothCurves(); break;
    case kStepMains: d.FilterMains(); break;
    case kStepMainsHarmonic: d.FilterMainsHarmonic(); break;
    case kStepDsp:
        if (!RunDsp()) return;
        break;
    case kStepInvert: d.InvertCurves(); break;
    case kStepMarkLow:
    case kStepCheckPeaks:
        // These two steps touch no curve here; they only count for the current channel. Channels
        // are numbered from 1 and the counts from 0, hence c - 1. At 255 the count stays put.
        if (c >= 1 && c <= kChannels) {
            uint8_t &count = d.ProcessingCounts[size_t(c - 1)][size_t(Step)];
            if (count < kMaxPasses) ++count;
        }
        break;
    default: d.ApplyProcessing(Step); break;
    }
    // The steps are stored with the record: a processed record asks to be saved.
    d.Modified = true;
    RefreshFilterTree();
    RefreshViews();
}

// Shows the counts of the current channel only, so it must run again after a step and after a
// change of channel. Without a valid channel the tree keeps its last state.
void TfmAnalysis::RefreshFilterTree()
{
    const int c = CurrentChannel();
    if (c < 1 || c > kChannels) return;
    const auto &counts = FData->ProcessingCounts[size_t(c - 1)];
    for (int i = 0; i < tvFilters->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = tvFilters->topLevelItem(i);
        const int step = mfwindows::FilterNodeStep(*node);
        if (step < 0 || step >= kProcessingSteps) continue;
        const int count = counts[size_t(step)];
        // Only smoothing shows its number of passes: 0 or 1 gives the plain name, 3 gives
        // "3*Smooth".
        if (step == kStepSmooth)
            node->setText(0, count < 2 ? ProcessingStepName(step) : QStringLiteral("%1*Smooth").arg(count));
        mfwindows::MarkFilterNode(*node, count != 0, kFilterImageRole);
    }
    tvFilters->viewport()->update();
    lbInfoFilters->setText(PrintProcessingText(c));
}

// Runs each time the menu is about to open, so its marks follow the counts without being kept up
// to date in between. The first lambda holds references to locals and may be used only during this
// call.
void TfmAnalysis::Filters1Click(QObject *)
{
    const int c = CurrentChannel();
    mfwindows::MirrorFilterTree(
        *mnFilters, *tvFilters,
        [&](int Step) {
            return !FData->Empty && c >= 1 && c <= kChannels && Step >= 0 && Step < kProcessingSteps &&
                   FData->ProcessingCounts[size_t(c - 1)][size_t(Step)] != 0;
        },
        [](int Step) { return TranslateText(ProcessingStepHint(Step)); });
}

void TfmAnalysis::FilterClick(QAction *Item)
{
    // An action without data has to be dropped here, since toInt() of an invalid value gives 0 and
    // would run step 0.
    if (!Item || Item->isSeparator() || !Item->data().isValid()) return;
    const int tag = Item->data().toInt();
    if (tag == -1)
        btnFilterResetClick(Item);
    else
        btnFilterRunClick(tag);
}

void TfmAnalysis::btnFilterResetClick(QObject *)
{
    if (FData->Empty) return;
    // The recorded curves come back in place of the processed ones that may have been stored.
    const auto applied = [](const auto &Counts) {
        return std::any_of(Counts.begin(), Counts.end(), [](uint8_t Count) { return Count != 0; });
    };
    // One non-zero count in any channel is enough. The counts are looked at before RestoreCurves,
    // while they still describe the curves being replaced; a record without processing isn't
    // marked as modified.
    if (std::any_of(FData->ProcessingCounts.begin(), FData->ProcessingCounts.end(), applied)) FData->Modified = true;
    FData->RestoreCurves();
    RefreshFilterTree();
    RefreshViews();
}

// Applies the steps chosen in the program ini: smoothing first, then mains, harmonic and
// inversion. It refreshes the tree but neither the views nor the Modified flag, which
// btnFilterRunClick does for a step run by hand.
void TfmAnalysis::AutoProcess()
{
    TScanData &d = *FData;
    if (d.Empty) return;
    // These values serve three times: without an ini, as the content of a new section, and as
    // defaults for single keys missing from an existing one.
    int smooth = 2;
    bool mains = true, harmonic = false, inversion = false;
    if (TExtInifile *ini = GeneralData().ProgIni) {
        // The section is written only when it is missing altogether, so the keys can be found and
        // edited in the file and settings already made stay as they are.
        if (!ini->SectionExists(kAutoFiltering)) {
            GuardedWriteInteger(*ini, kAutoFiltering, QStringLiteral("Smooth"), smooth);
            GuardedIniAccess(*ini, [&] {
                ini->WriteBool(kAutoFiltering, QStringLiteral("Mains"), mains);
                ini->WriteBool(kAutoFiltering, QStringLiteral("1stHarmonic"), harmonic);
                ini->WriteBool(kAutoFiltering, QStringLiteral("Inversion"), inversion);
            });
        }
        // Every pass runs over all curves: a value beyond what the counts hold is no more passes.
        smooth = std::clamp(ini->ReadInteger(kAutoFiltering, QStringLiteral("Smooth"), smooth), 0, kMaxPasses);
        mains = ini->ReadBool(kAutoFiltering, QStringLiteral("Mains"), mains);
        harmonic = ini->ReadBool(kAutoFiltering, QStringLiteral("1stHarmonic"), harmonic);
        inversion = ini->ReadBool(kAutoFiltering, QStringLiteral("Inversion"), inversion);
    }
    for (int i = 0; i < smooth; ++i)
        d.SmoothCurves();
    if (mains) d.FilterMains();
    if (harmonic) d.FilterMainsHarmonic();
    if (inversion) d.InvertCurves();
    RefreshFilterTree();
}

// Returns true only when the filter was applied. Cancel, an unselected channel or an exception
// gives false, and btnFilterRunClick then leaves the record unmarked.
bool TfmAnalysis::RunDsp()
{
    TScanData &d = *FData;
    const int c = CurrentChannel();
    if (d.Empty || c < 1 || c > kChannels || !d.RawData().IsChannelSelected(c)) return false;
    TfmDspProz form(this);
    form.Cyclic = (d.RawData().GetModeCode() & kCyclicBits) != 0;
    // The form looks at copies; the record filters its own curves with the design.
    std::vector<std::vector<float>> copies;
    const int segments = std::min(kDspCurves, d.RawData().GetSegmentCount());
    copies.reserve(size_t(segments));
    for (int s = 1; s <= segments; ++s) {
        std::vector<float> &copy = copies.emplace_back(d.GetCombCurve(c, s));
        form.AddCurve(copy.data(), int(copy.size()), (QStringLiteral("Comb ") + QString::number(s)).left(10));
    }
    // The curve shown first is the segment of the plots page, held within what was added: segment
    // 70 with 58 curves gives 58. The inner maximum keeps the upper bound at 1 when there are no
    // segments, as std::clamp needs low <= high.
    form.CurrentCurve = std::clamp(FPlotsSegment, 1, std::max(segments, 1));
    form.SampleRate = SampleRateOf(d);
    if (form.ShowModal() != mrOk) return false;
    try {
        const std::vector<double> &taps = form.Taps();
        // The design has to be set before ApplyDspResult, which takes no coefficients as
        // arguments.
        FirInit(taps.data(), int(taps.size()));
        QCoreApplication::processEvents();
        d.ApplyDspResult();
    } catch (const Exception &e) {
        ShowMessageText(e.Message());
        return false;
    }
    return true;
}

// Serves both buttons; the sender decides between defining a filter and applying the chosen one.
// Unlike RunDsp it passes the record's own curves, so the filter works in place.
void TfmAnalysis::btnDSPFltClick(QObject *Sender)
{
    TScanData &d = *FData;
    const bool define = Sender == btnDefDSP;
    const int c = CurrentChannel();
    std::vector<float *> curves;
    int length = 0;
    if (!d.Empty && c >= 1 && c <= kChannels && d.RawData().IsChannelSelected(c)) {
        const int segments = d.RawData().GetSegmentCount();
        for (int s = 1; s <= segments; ++s) {
            std::vector<float> &curve = d.CombRecord(c, s).Curve;
            curves.push_back(curve.data());
            // The shortest curve sets the common length, so no curve is read past its end: 512,
            // 500 and 512 samples give 500. The first curve seeds the value, because a minimum
            // against the initial 0 would stay 0.
            length = s == 1 ? int(curve.size()) : std::min(length, int(curve.size()));
        }
    }
    if (curves.empty() || length <= 0) {
        if (!define && cbDSPFilters->currentText().isEmpty())
            ShowTranslatedMessage(QStringLiteral("Select DSP filter first!"));
        return;
    }
    try {
        if (!mfwindows::RunBoxDspFilter(*cbDSPFilters, define, curves.data(), int(curves.size()), length,
                                        (d.RawData().GetModeCode() & kCyclicBits) != 0, SampleRateOf(d)))
            return;
    } catch (const Exception &e) {
        // After an error the code goes on to the recalculation, so that the derived values match
        // the curves in whatever state they were left.
        ShowMessageText(e.Message());
    }
    d.RecalculateAll();
    RefreshViews();
}

// Opens the DSP form on the curves of a plot for viewing. It works on copies and ignores the
// form's result, so the record stays unchanged.
void TfmAnalysis::ZRunDSP1Click(QObject *)
{
    TScanData &d = *FData;
    if (d.Empty) return;
    // The plot the popup was opened on comes first; without one the visible page decides, the
    // groups plot on its own page and the scope plot on the others.
    TGraph2D *plot = FPopupPlot ? FPopupPlot : pcView->currentWidget() == tsGroups ? scGrps : scPlots;
    const bool groups = plot == scGrps;
    TfmDspProz form(this);
    std::vector<std::vector<float>> copies;
    const int rows = mfwindows::AddVisiblePlotRows(form, *plot, copies, [groups](int Row) {
        return groups     ? QStringLiteral("Group ") + QString::number(Row)
               : Row == 2 ? QStringLiteral("Sum")
                          : QStringLiteral("Curve");
    });
    if (rows > 0) {
        form.SampleRate = SampleRateOf(d);
        form.ExitOnly = true;
        form.Cyclic = (d.RawData().GetModeCode() & kCyclicBits) != 0;
        form.ShowModal();
    }
    // The copies are declared after the form and so are destroyed before it; the form has to let
    // go of its curves first.
    form.ClearCurves();
}

void TfmAnalysis::ChannelsFormula1Click(QObject *)
{
    if (FData->Empty || FPreview) return;
    mfwindows::TfmEdChan dialog(this);
    const int result = dialog.Execute(*FData);
    // Names and computed channels belong to the record: storing must be offered for them.
    if (dialog.Changed) FData->Modified = true;
    if (result != mrOk) return;
    ShowRecord(false);
    // Looked up only after ShowRecord has run. No channel chosen in the dialog, or one that isn't
    // in the list, gives -1 and leaves the selection alone.
    const int entry = dialog.Channel > 0 ? cbChanSelect->findData(dialog.Channel) : -1;
    if (entry < 0) {
        RefreshViews();
        return;
    }
    // Setting the index from code doesn't emit activated, the signal ChangeChannel is connected
    // to, so the change has to be carried out by hand below.
    cbChanSelect->setCurrentIndex(entry);
    if (dialog.Channel == CurrentChannel())
        RefreshViews();
    else
        ChangeChannel(cbChanSelect);
}

void TfmAnalysis::ViewDFT1Click(QObject *)
{
    QString text;
    FData->GetResultText(text);
    mfwindows::TfmEditNL view(this);
    view.SetText(text);
    RunModal(view);
}

// Either reason for asking leads to the same request to the record.
bool TfmAnalysis::ComputeBestOf(bool Automatic, bool Analyser)
{
    return FData->ComputeBestOf(Automatic || Analyser);
}

} // namespace perimetry
