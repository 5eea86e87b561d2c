/*
 * Answers what printing asks of the analysis window: its record, channel texts, the page shown,
 * the normal mode and the lists for user-defined pages. NormalModeItems alone fixes the order of
 * the modes, so the numbers from NormalMode, those taken by ApplyNormalMode and the names in
 * UserPageLists agree. A mode is applied through its menu item, so the window follows as it does
 * for a click.
 */
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/printing/scan_print.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>

#include <array>

namespace mfwindows {

namespace {
// The normal-mode items in mode order 0 .. 4.
std::array<QAction *, 5> NormalModeItems(const TfmAnalysis &Form)
{
    return {Form.miNormalRefOff, Form.miRelNormal, Form.miLimitCheck, Form.miDiffNormal, Form.miNormalOnly};
}
} // namespace

TSIROdata &TfmAnalysis::PrintRecord()
{
    return *FData;
}

QString TfmAnalysis::GetEyeText(int Channel)
{
    return TScanData::GetEyeText(FData->RawData(), Channel);
}

bool TfmAnalysis::IsVepRecording()
{
    return !FData->IsNonVepMode();
}

int TfmAnalysis::ShownPageKind() const
{
    const QWidget *page = pcView->currentWidget();
    if (page == tsPlots) return 0;
    if (page == ts2D) return 4;
    if (page == ts3D) return 5;
    // The groups page has no number of its own: its inner sheet decides, and an unknown sheet
    // falls through to -1.
    if (page == tsGrps) {
        const QWidget *sheet = pcBlocks->currentWidget();
        if (sheet == tsSegments) return 6;
        if (sheet == tsRings) return 7;
        if (sheet == tsQuadrants) return 8;
        if (sheet == tsUserGroups) return 9;
    }
    return -1;
}

int TfmAnalysis::NormalMode() const
{
    const auto items = NormalModeItems(*this);
    for (size_t mode = 0; mode < items.size(); ++mode)
        if (items[mode]->isChecked()) return int(mode);
    return -1;
}

void TfmAnalysis::ApplyNormalMode(int Mode)
{
    const auto items = NormalModeItems(*this);
    // The -1 that NormalMode returns for no choice is ignored here, so its result can be passed
    // back unchanged.
    if (Mode < 0 || Mode >= int(items.size())) return;
    QAction *item = items[size_t(Mode)];
    // As a click on the item: its own signal, which the items' group hands to miRelToNormClick.
    item->setChecked(true);
    emit item->triggered(true);
}

TUserPageLists TfmAnalysis::UserPageLists() const
{
    TUserPageLists lists;
    lists.ViewKinds = PrintViewKinds;
    for (int i = 0; i < cbPlotsViewType->count(); ++i)
        lists.PlotViewTypes << cbPlotsViewType->itemText(i);
    // Kinds run from 0 to 19, the same range FormatKindValue clamps to.
    for (int kind = 0; kind < 20; ++kind)
        lists.AnalysisNames << AnalysisKindName(kind);
    for (const QAction *item : NormalModeItems(*this))
        lists.NormalModes << item->text();
    return lists;
}

} // namespace mfwindows
