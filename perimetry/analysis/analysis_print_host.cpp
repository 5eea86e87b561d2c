#include "perimetry/analysis/analysis_form.h"
#include "perimetry/record/scan_data.h"

#include <QComboBox>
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
    // The panel kinds of the perimetry pages come with its printout; so far only the analysis
    // kinds are known here.
    mfwindows::TUserPageLists lists;
    for (int i = 0; i < cbAnalyse->count(); ++i)
        lists.AnalysisNames << cbAnalyse->itemText(i);
    return lists;
}

} // namespace perimetry
