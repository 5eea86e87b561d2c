// The menus "&Analysis Method" and "&Setup" of the analysis window.

#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/ed_chan_form.h"
#include "mfcommon/windows/analysis/edit_nl_form.h"
#include "mfcommon/windows/normals/normals_form.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>

namespace mfwindows {

// The kinds and the relative views are connected through their action groups, so items that
// AnalysisMethod1Click adds later need no connection of their own, and ApplyNormalMode reaches
// miRelToNormClick the same way.
void TfmAnalysis::ConnectMenuCommands()
{
    // aboutToShow comes before the menu is drawn, which leaves time to match its items to the
    // analysis box.
    connect(mnAnalysis, &QMenu::aboutToShow, this, [this] { AnalysisMethod1Click(mnAnalysis); });
    connect(agKinds, &QActionGroup::triggered, this, [this](QAction *Item) { Amplitudeab1Click(Item); });
    connect(miNormalValues, &QAction::triggered, this, [this] { NormalValues1Click(miNormalValues); });
    connect(miChannelsFormula, &QAction::triggered, this, [this] { ChannelsFormula1Click(miChannelsFormula); });
    connect(miAutoMarkAll, &QAction::triggered, this, [this] { AutoMarkAll1Click(miAutoMarkAll); });
    connect(miTwoWave, &QAction::triggered, this, [this] { TwoWaveDisplayClick(miTwoWave); });
    connect(miViewDFT, &QAction::triggered, this, [this] { ViewDFT1Click(miViewDFT); });
    connect(miSaveTypical, &QAction::triggered, this, [this] { miSaveTypicalClick(miSaveTypical); });
    connect(miUseTypical, &QAction::triggered, this, [this] { miUseTypicalClick(miUseTypical); });
    connect(agRelative, &QActionGroup::triggered, this, [this](QAction *Item) { miRelToNormClick(Item); });
    connect(miPlotsRelative, &QAction::triggered, this, [this] { miPlotsRelClick(miPlotsRelative); });
    for (QAction *item : {miRestrictAge, miRestrictSex, miRestrictAngle})
        connect(item, &QAction::triggered, this, [this, item] { miNdbFitsClick(item); });
    connect(miNormDBOverview, &QAction::triggered, this, [this] { NormalDBOverview1Click(miNormDBOverview); });
    connect(miUsingWindows, &QAction::triggered, this, [this] { UsingWindows1Click(miUsingWindows); });
    connect(miManual, &QAction::triggered, this, [this] { Manual1Click(miManual); });
    connect(miWhatsNew, &QAction::triggered, this, [this] { Whatsnew1Click(miWhatsNew); });
    connect(miCalculator, &QAction::triggered, this, [this] { Calculator1Click(miCalculator); });
    connect(miImages, &QAction::triggered, this, [this] { miDBPictsClick(miImages); });
}

void TfmAnalysis::AnalysisMethod1Click(QObject *)
{
    // One radio item per entry of the analysis box, tagged with the entry's index.
    QList<QAction *> items = agKinds->actions();
    // Existing items are reused and only missing ones created. items is the list from before the
    // loop, so new actions do not appear in it.
    for (int i = 0; i < cbAnalyse->count(); ++i) {
        QAction *item = i < items.size() ? items[i] : nullptr;
        if (!item) {
            item = mnAnalysis->addAction(QString());
            item->setObjectName(QStringLiteral("miKind%1").arg(i));
            item->setCheckable(true);
            agKinds->addAction(item);
        }
        item->setText(TranslateText(cbAnalyse->itemText(i)));
        item->setData(i);
        item->setChecked(i == cbAnalyse->currentIndex());
    }
    // Surplus items go when the box has shrunk: with 5 entries and 7 items, items 5 and 6 are
    // deleted, which also takes them out of menu and group.
    for (int i = cbAnalyse->count(); i < items.size(); ++i)
        delete items[i];
}

// The tag set by AnalysisMethod1Click is the index in the box. It is checked again because the box
// may have changed since the menu was built.
void TfmAnalysis::Amplitudeab1Click(QAction *Item)
{
    const int index = Item->data().toInt();
    if (index < 0 || index >= cbAnalyse->count()) return;
    cbAnalyse->setCurrentIndex(index);
    AnalysisChange(Item);
}

void TfmAnalysis::NormalValues1Click(QObject *)
{
    TfmNormals dialog(this);
    dialog.Execute(DeviceKey(), FData->RawData().GetResolution(), QString());
    // The dialog's result is not asked, so the normals are reloaded even after a cancel. This
    // comes before the two redraws, which would otherwise still use the old values.
    ReloadInternalNormals();
    RefreshResults();
    FillParameterPage();
}

// There are three ways out: a cancel without changes does nothing more, a cancel after applied
// rows refreshes the display but keeps the channel, and OK also moves to the channel chosen in the
// dialog.
void TfmAnalysis::ChannelsFormula1Click(QObject *)
{
    if (FData->Empty || ReferenceShown()) return;
    TfmEdChan dialog(this);
    const int result = dialog.Execute(*FData);
    // Names, formulas and backgrounds are part of the record: it must be stored to keep them.
    // A dialog left after a rejected formula keeps the rows it applied before it.
    if (dialog.Changed) MarkRecordChanged();
    if (result != mrOk && !dialog.Changed) return;
    DisplayCheck(false);
    if (result != mrOk || dialog.Channel <= 0) return;
    const int entry = cbChanSelect->findData(dialog.Channel);
    if (entry < 0) return;
    cbChanSelect->setCurrentIndex(entry);
    // If the box's own signal has already switched the channel, this call finds it current and
    // returns at once.
    ChangeChannel(cbChanSelect);
}

// Asks before anything is discarded, then clears the manual mark of each segment and of groups 1
// to 21 for the current channel; other channels keep theirs.
void TfmAnalysis::AutoMarkAll1Click(QObject *)
{
    const QString question =
        TranslateText(QStringLiteral("\"Auto-marking\" discards all your manual modified peak times.\rContinue?"));
    if (MessageDlg(question, TMsgDlgType::mtWarning, mbOK | mbCancel) != mrOk) return;
    TScanData &d = *FData;
    const int c = d.CurrentChannel;
    if (d.Empty || c < 1 || c > 6) return;
    for (int s = 1; s <= d.RawData().GetSegmentCount(); ++s)
        d.SetCombMarkersManual(c, s, false);
    for (int g = 1; g <= 21; ++g)
        d.SetGroupMarkersManual(c, g, false);
    RefreshResults();
}

void TfmAnalysis::TwoWaveDisplayClick(QObject *)
{
    if (FData->Empty) return;
    // The scale is in seconds and the label in milliseconds, so 0.05 is shown as 50.0ms.
    const double time = rlPlotsTime->FitScale(cvPlots->SegmentWidthFor(cvPlots->rect()), FData->RawData().GetCTime());
    rlPlotsTime->SetText(FormatFloat(QStringLiteral("0.0"), time * 1000) + QStringLiteral("ms"));
}

// The window shows a text made for this call and nothing is read back from it, so edits there do
// not reach the record.
void TfmAnalysis::ViewDFT1Click(QObject *)
{
    QString text;
    FData->GetResultText(text);
    TfmEditNL view(this);
    view.SetText(text);
    RunModal(view);
}

void TfmAnalysis::miGenNormalsClick(QObject *) {}

void TfmAnalysis::miSaveTypicalClick(QObject *)
{
    const int c = FData->CurrentChannel;
    // Channels run from 1 to 6, so 0 for no channel is turned away before the record is asked to
    // save.
    if (FData->Empty || c < 1 || c > 6) return;
    FData->SaveTypicalCurves(c);
}

void TfmAnalysis::miUseTypicalClick(QObject *)
{
    // The choice is not stored here; the handler only has the results shown anew.
    RefreshResults();
}

} // namespace mfwindows
