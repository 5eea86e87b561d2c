// The menu "Relative Views" of the analysis window: the plots relative to the normals, the
// seven views of the maps, the search restrictions of the normals database and its overview.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/fieldmap/legend_colors.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/normals/norm_db_overview_form.h"
#include "platform/delphi/exceptions.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QTabWidget>

namespace mfwindows {

void TfmAnalysis::miPlotsRelClick(QObject *Sender)
{
    if (FData->Empty) return;
    // The menu item toggles itself; the box of the plots page toggles itself and the item with it.
    if (Sender == cbPlotsRelToNorm) miPlotsRelative->setChecked(cbPlotsRelToNorm->isChecked());
    {
        const QSignalBlocker quiet(cbPlotsRelToNorm);
        cbPlotsRelToNorm->setChecked(miPlotsRelative->isChecked());
    }
    ShowPlotsPage(*cvPlots);
    if (pcView->isTabVisible(pcView->indexOf(tsImages)) && pcView->currentWidget() == tsImages) UpdateImageOverlay();
    UpdateWindowCaption();
}

void TfmAnalysis::miRelToNormClick(QAction *Item)
{
    if (FData->Empty) return;
    // The views are one radio group: a click on the chosen one leaves it chosen.
    if (!Item->isChecked()) {
        Item->setChecked(true);
        return;
    }
    // A limit check takes the default legend ranges, the rest the program ini's.
    ReadColorLegendRanges(Item == miLimitCheck ? nullptr : GeneralData().ProgIni);
    // The reference record, or the current one again.
    if (Item == miReferenceOnly && FRefData && !ReferenceShown())
        ShowReferenceRecord();
    else if (Item != miReferenceOnly)
        ShowCurrentRecordAgain();
    // The page shown is redrawn for the channel.
    SetDataChannel(GetCurrentChannel());
    QWidget *page = pcView->currentWidget();
    if (page == ts2D)
        Update2DView();
    else if (page == ts3D)
        Update3DView();
    else
        RefreshResults();
    UpdateWindowCaption();
}

void TfmAnalysis::miNdbFitsClick(QObject *)
{
    SetDataChannel(FData->CurrentChannel);
}

void TfmAnalysis::NormalDBOverview1Click(QObject *)
{
    TfmNormDbOverview overview(this);
    try {
        overview.Execute();
    } catch (const Exception &e) {
        ShowErrorMessage(TranslateText(QStringLiteral("Normal DB Overview")), e.Message());
    }
}

} // namespace mfwindows
