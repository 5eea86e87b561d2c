// The box "Filters" of the analysis window: the processing-step tree, the menu "&Filters" that
// mirrors it, the DSP filters and the hidden normal generation.

#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dsp/dsp_filters.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/filters/dsp_filter_names.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/filter_controls.h"
#include "mfcommon/windows/normals/norm_gen_form.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace mfwindows {

namespace {

// Steps that act when values are shown; applying them only counts them.
bool CountedOnly(int Step)
{
    // btnFilterRunClick raises the channel's counter itself for these two step numbers; any other
    // valid step goes to ApplyProcessing.
    return Step == 7 || Step == 8;
}

// Together 0x4800. btnDSPFltClick tests the mode code with != 0, so either bit alone is enough to
// have the curves filtered as cyclic.
constexpr uint32_t kCyclicCodeBits = 0x800 | 0x4000;

} // namespace

// Runs from ConnectControls, after the frame has been created. The filter tree is not connected
// here: its clicks and keys arrive through eventFilter.
void TfmAnalysis::ConnectFilters()
{
    connect(btnResetAll, &QPushButton::clicked, this, [this] { btnFilterResetClick(btnResetAll); });
    // Both DSP buttons share one handler, which tells them apart by the sender pointer, so each
    // must pass itself.
    connect(btnApplyDSP, &QPushButton::clicked, this, [this] { btnDSPFltClick(btnApplyDSP); });
    connect(btnDefineDSP, &QPushButton::clicked, this, [this] { btnDSPFltClick(btnDefineDSP); });
    connect(btnGenNormals, &QPushButton::clicked, this, [this] { btnGenNormalsClick(btnGenNormals); });
    connect(miNormalGeneration, &QAction::triggered, this, [this] { miNormalGenerationClick(miNormalGeneration); });
    connect(mnFilters, &QMenu::aboutToShow, this, [this] { Filters1Click(mnFilters); });
    // One connection serves the whole menu, so the items that Filters1Click has mirrored into it
    // at opening need no connection of their own.
    connect(mnFilters, &QMenu::triggered, this, [this](QAction *Item) { FilterClick(Item); });
}

void TfmAnalysis::btnFilterRunClick(int Step)
{
    // The tree, the keyboard and the menu all end here, so the range of the step is checked once,
    // before it is used as an index.
    if (FData->Empty || Step < 0 || Step >= kProcessingSteps) return;
    const int c = FData->CurrentChannel;
    if (c < 1 || c > 6) return;
    if (CountedOnly(Step)) {
        // Channels count from 1 but the counter rows from 0: channel 3 uses row 2.
        uint8_t &count = FData->ProcessingCounters[size_t(c - 1)][size_t(Step)];
        // The counter stops at 255. Wrapping to 0 would make Filters1Click report the step as not
        // applied.
        if (count < 255) ++count;
    } else {
        FData->ApplyProcessing(Step);
    }
    UpdateFilterTree();
    RefreshResults();
}

void TfmAnalysis::btnFilterResetClick(QObject *)
{
    SelectedDspFilter = -1;
    // Setting the index from code does not emit activated, so SelectedDspFilter is cleared by hand
    // above. Without a current text, btnDSPFltClick asks for a filter before applying one.
    cbDSPFilters->setCurrentIndex(-1);
    if (FData->Empty) return;
    FData->RecalculateCurves();
    UpdateFilterTree();
    RefreshResults();
}

void TfmAnalysis::tvFiltersClick(const QPoint &Pos)
{
    QTreeWidgetItem *node = tvFilters->itemAt(Pos);
    // The application-wide filter also sees mouse events of disabled widgets, so the enabled state
    // has to be tested here; a locked study disables the tree.
    if (!node || !tvFilters->isEnabled()) return;
    // The clicked node becomes the current one, so that Space or Enter afterwards repeats the same
    // step.
    if (tvFilters->currentItem() != node) tvFilters->setCurrentItem(node);
    btnFilterRunClick(FilterNodeStep(*node));
}

void TfmAnalysis::tvFiltersKeyPress(int)
{
    QTreeWidgetItem *node = tvFilters->currentItem();
    if (!node || !tvFilters->isEnabled()) return;
    btnFilterRunClick(FilterNodeStep(*node));
}

void TfmAnalysis::Filters1Click(QObject *)
{
    const int c = FData->CurrentChannel;
    MirrorFilterTree(
        *mnFilters, *tvFilters,
        [&](int Step) {
            // The channel and record tests come first, so the row index is valid when it is used;
            // the clamp keeps the step index inside the row.
            return c >= 1 && c <= 6 && !FData->Empty &&
                   FData->ProcessingCounters[size_t(c - 1)][size_t(std::clamp(Step, 0, kProcessingSteps - 1))] != 0;
        },
        [](int Step) { return ProcessingDescription(Step); });
}

void TfmAnalysis::FilterClick(QAction *Item)
{
    // An item without data would convert to 0 and run step 0, hence the validity test.
    if (!Item || Item->isSeparator() || !Item->data().isValid()) return;
    const int tag = Item->data().toInt();
    if (tag == -1)
        btnFilterResetClick(Item);
    else
        btnFilterRunClick(tag);
}

void TfmAnalysis::btnDSPFltClick(QObject *Sender)
{
    const bool define = Sender == btnDefineDSP;
    // Defining a filter may start without a selection; applying one may not.
    if (!define && cbDSPFilters->currentText().isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("Select DSP filter first!"));
        return;
    }
    if (FData->Empty) return;
    const int c = FData->CurrentChannel;
    if (c < 1 || c > 6 || !FData->RawData().IsChannelSelected(c)) return;
    const int segments = FData->RawData().GetSegmentCount();
    std::vector<float *> curves;
    int length = 0;
    for (int s = 1; s <= segments; ++s) {
        const std::span<float> curve = FData->GetCombCurve(c, s);
        curves.push_back(curve.data());
        // The filter gets one length for all curves, so the shortest decides: sizes 500, 480 and
        // 490 give 480. The first curve sets the value, since the initial 0 would win every
        // minimum.
        length = s == 1 ? int(curve.size()) : std::min(length, int(curve.size()));
    }
    if (curves.empty() || length <= 0) return;
    const bool cyclic = (FData->RawData().GetModeCode() & kCyclicCodeBits) != 0;
    const float period = FData->RawData().GetSamplePeriod();
    // A sample period of 0.5 gives a rate of 2; a period of zero or less gives 0 instead of a
    // division by zero.
    const float rate = period > 0 ? 1.0f / period : 0.0f;
    // The pointers refer to curves obtained from the current record, which must stay in place
    // until this call returns. On false nothing is recalculated or redrawn.
    if (!RunBoxDspFilter(*cbDSPFilters, define, curves.data(), int(curves.size()), length, cyclic, rate)) return;
    FData->RecalculateAll();
    RefreshResults();
}

void TfmAnalysis::btnGenNormalsClick(QObject *)
{
    // The dialog takes the database module by reference, so without a module there is nothing to
    // open.
    if (!FForms.DM1) return;
    TfmDlgNormGen dialog(*FForms.DM1, this);
    RunModal(dialog);
}

void TfmAnalysis::miNormalGenerationClick(QObject *Sender)
{
    // The menu item of the normal-collection study reaches the same dialog as "Gen Norm".
    btnGenNormalsClick(Sender);
}

} // namespace mfwindows
