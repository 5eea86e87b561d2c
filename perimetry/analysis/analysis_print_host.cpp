/*
 * Lets a printout query the analysis window and drive it. The queries read the record in FData and
 * the state of the widgets, so they need FData to be set. The Print setters use the same
 * SetAnalyse, page and reference routines as the screen, so the visible window changes with them.
 * PrintControls hands over the window's own widgets and actions as plain pointers.
 */
#include "common/translate/translate.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/record/scan_data.h"
#include "perimetry/startup/program_switches.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>

namespace perimetry {

TSIROdata &TfmAnalysis::PrintRecord()
{
    return *FData;
}

QString TfmAnalysis::GetEyeText(int)
{
    // Every channel looks at the one eye the examination is made of.
    return FRightEye ? QStringLiteral("R") : QStringLiteral("L");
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
    if (page == tsGroups) {
        const QWidget *sheet = pcBlocks->currentWidget();
        if (sheet == tsSegments) return 6;
        if (sheet == tsRings) return 7;
        if (sheet == tsQuads) return 8;
        if (sheet == tsUsers) return 9;
    }
    return -1;
}

mfwindows::TUserPageLists TfmAnalysis::UserPageLists() const
{
    // The panel kinds and 2D references come with the printout.
    if (const std::unique_ptr<TScanPrintout> printout = MakePrintout(const_cast<TfmAnalysis &>(*this)))
        return printout->UserPageLists();
    mfwindows::TUserPageLists lists;
    for (int i = 0; i < cbAnalyse->count(); ++i)
        lists.AnalysisNames << cbAnalyse->itemText(i);
    return lists;
}

// Returns the highest occupied position, not the number of occupied groups: with First 7, Count 4
// and members in groups 7 and 9 only, the result is 3, so the gap at 8 still counts.
int TfmAnalysis::UsedGroupCount(int First, int Count) const
{
    if (FData->Empty) return 0;
    const int c = CurrentChannel();
    int used = 0;
    for (int i = 1; i <= Count; ++i)
        if (FData->GetGroupCombCount(c, First + i - 1) > 0) used = i;
    return used;
}

QString TfmAnalysis::PrintProcessingText(int Channel) const
{
    // The steps applied to that channel's curves, as the record stores them.
    if (FData->Empty || Channel < 1 || Channel > kChannels) return QString();
    return FData->GetProcessingText(Channel);
}

bool TfmAnalysis::PrintOemBranding() const
{
    return ProgramSwitches().OemBranding;
}

void TfmAnalysis::PrintAnalyse(int Kind)
{
    {
        const QSignalBlocker quiet(cbAnalyse);
        // With nothing selected, SetAnalyse falls back to the first entry for a Kind that is not
        // offered; with a selection it would return without refreshing.
        cbAnalyse->setCurrentIndex(-1);
    }
    SetAnalyse(Kind, true);
}

void TfmAnalysis::PrintPlotsViewType(const QString &Entry)
{
    const int at = cbPlotsViewType->findText(TranslateText(Entry));
    if (at >= 0) {
        const QSignalBlocker quiet(cbPlotsViewType);
        cbPlotsViewType->setCurrentIndex(at);
    }
    PlotsCombFlagsChange(nullptr);
    ShowPlotsPage();
}

void TfmAnalysis::PrintReference(int Reference)
{
    // Reference is an index into this order, and PrintControls lists its References in the same
    // order, so change both together.
    const std::array<QAction *, prReferences> items{mi2D3DAbsolute, miRelToNorm, mi2D3Dfitview, mi2D3DDiffView,
                                                    miShowNormal};
    if (Reference < 0 || Reference >= prReferences || !mi2D3Dfitview->isEnabled()) return;
    miRelToNormClick(items[size_t(Reference)]);
}

void TfmAnalysis::PrintShowPage(bool TwoD)
{
    pcView->setCurrentWidget(TwoD ? ts2D : tsPlots);
}

TPrintControls TfmAnalysis::PrintControls()
{
    // The pointers stay owned by the window, so the structure is usable only while the window
    // lives.
    TPrintControls c;
    c.Owner = this;
    c.dvPlots = dvPlots;
    c.dv2D = dv2D;
    c.cl2D = cl2D;
    c.rlPlotsVolt = rlPlotsVolt;
    c.rlPlotsTime = rlPlotsTime;
    c.scGrps = scGrps;
    c.cbAnalyse = cbAnalyse;
    c.cbPlotsViewType = cbPlotsViewType;
    c.imgOEMLogo = imgOEMLogo;
    c.stSum = stSum;
    c.lbPlotsVals = lbPlotsVals;
    c.miPlotsRel = miPlotsRel;
    c.References = {mi2D3DAbsolute, miRelToNorm, mi2D3Dfitview, mi2D3DDiffView, miShowNormal};
    return c;
}

} // namespace perimetry
