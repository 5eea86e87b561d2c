// The command buttons of the Analysis page: print, spectrum, offline averaging, calculated
// curves, next group, examination parameters and the return to the main menu.

#include "common/dialogs/handler_guard.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "fullfield/model/dialogs/calc_plots_form.h"
#include "fullfield/model/dialogs/dlg_pat_params_form.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/prog_settings.h"
#include "fullfield/recording/offline/offl_avg_form.h"
#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/print_query_form.h"
#include "fullfield/recording/spectrum/spectrum_form.h"
#include "platform/delphi/exceptions.h"
#include "records/print/preview_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

namespace {
// Compared with the answer of ConfirmYesNo; with any other answer the printout is dropped without
// opening the patient data.
constexpr int kMrYes = 6;

} // namespace

void TfmPort::btnPrintClick()
{
    TPortData *record = Record();
    if (!record) return;
    // The printout makes each printed group current in turn.
    const int group = record->CurrentGroup;
    const bool split = cbSplit->isChecked();
    // In other analysis modes no dialog opens, yet the lines below still run; they then put back
    // the same state.
    if (record->AnalyseMode == 0) OpenPrintDialog();
    record->SetCurrentGroup(group);
    // setChecked does not emit clicked, the signal cbSplitClick is connected to, so the page has
    // to be refreshed explicitly afterwards.
    cbSplit->setChecked(split);
    UpdateAnalysisPage(0);
}

// Checks the patient data, then runs the print dialog modally. A failed check returns after the
// message, so the user has to press the print button again once the data is filled in.
void TfmPort::OpenPrintDialog()
{
    TPortData *record = Record();
    if (!record) return;
    if (record->IsPatientEmpty()) {
        if (ConfirmYesNo(QStringLiteral("Patient still empty - fill data first and then retry?")) == kMrYes)
            btnShowPatClick();
        return;
    }
    if (cbForcePupilSize->isChecked() && record->GetPatParamValue(QStringLiteral("Pupilsize")).isEmpty()) {
        ShowTranslatedMessage(QStringLiteral("Fill in pupil size first!"));
        btnShowPatClick();
        return;
    }
    const QString tab = pcTabs->currentWidget() ? pcTabs->currentWidget()->objectName() : QString();
    const TEvalGrp *group = record->GetCurrentGroup();
    const QString logo = ProgString(QStringLiteral("Information"), QStringLiteral("OEMLogo"), QString());
    try {
        // The dialog holds on to the preview, so the preview is declared first: locals are
        // destroyed in reverse order and the dialog goes before it.
        TfmPreview preview(this);
        TfmPrintQuery dialog(*record, this, preview, this);
        dialog.PortPrint->PrintMode = tab == QLatin1String("tsAcuity")   ? pmAcuity
                                      : tab == QLatin1String("tsImages") ? pmFundusOverlay
                                                                         : pmNormal;
        // Without a current group the grid style is mapped from 0.
        dialog.PortPrint->GridStyle = TPortPrint::MappedPrintGrid(group ? group->PrintGrid : 0);
        dialog.PortPrint->OEMLogo = logo;
        dialog.PortPrint->ShowOEMLogo = !logo.isEmpty();
        RunModal(dialog);
    } catch (const Exception &Error) {
        // The error ends here as a message, so btnPrintClick still gets to restore the group and
        // the split state.
        ShowMessageText(Error.Message());
    }
}

// Shows the spectrum window with the plots unsplit, then returns to the split view and the row
// selected before.
void TfmPort::btnFreqSpecClick()
{
    RunGuarded(kLogWorkflow, QStringLiteral("btnFreqSpecClick"), [this] {
        TPortData *record = Record();
        if (!record) return;
        // The spectrum window numbers the curves as the unsplit selector does.
        const bool split = cbSplit->isChecked();
        const int selected = rgSelChan->currentRow();
        // Selecting a row in code does not emit itemClicked, so rgSelChanClick is called by hand.
        // The range check covers both no selection (-1) and a list that became shorter.
        const auto refresh = [this, selected] {
            UpdateAnalysisPage(0);
            if (selected < 0 || selected >= rgSelChan->count()) return;
            rgSelChan->setCurrentRow(selected);
            rgSelChanClick();
        };
        if (split) {
            cbSplit->setChecked(false);
            refresh();
        }
        // The split selector comes back whatever the window did.
        RunGuarded(kLogWorkflow, QStringLiteral("fmSpec"), [this, record] {
            // The holder owns the radio buttons, as the button group does not. It is declared
            // first and so outlives both the group and the form that uses it.
            QWidget holder;
            QButtonGroup selector;
            for (int i = 0; i < rgSelChan->count(); ++i) {
                auto *button = new QRadioButton(rgSelChan->item(i)->text(), &holder);
                // The button id is the zero-based list row, so id 0 stands for curve 1.
                selector.addButton(button, i);
                button->setChecked(i == rgSelChan->currentRow());
            }
            TfmSpec form(this);
            form.SetRecord(record, &selector);
            RunModal(form);
        });
        if (split) {
            cbSplit->setChecked(true);
            refresh();
        }
    });
}

void TfmPort::btnGoOfflAvgClick()
{
    TPortData *record = Record();
    int channel = 0;
    TTestSet *step = nullptr;
    const int selected = rgSelChan->currentRow();
    if (!record || !record->GetCurve(SelectedCurve(), channel, step) || !step || !step->HasAverages()) return;
    // The page is refreshed only if the averager reports true; the selection is applied again in
    // both cases.
    if (RunOfflineAverager(*step, channel)) UpdateAnalysisPage(0);
    if (selected >= 0 && selected < rgSelChan->count()) {
        rgSelChan->setCurrentRow(selected);
        rgSelChanClick();
    }
}

bool TfmPort::RunOfflineAverager(TTestSet &Step, int Channel)
{
    // The averager gets the selector by pointer, so this local has to live until Execute returns.
    // Its callback runs rgSelChanClick, which keeps the Analysis page in step with a curve chosen
    // there.
    TListCurveSelector selector(rgSelChan, [this] { rgSelChanClick(); });
    TOfflAvgCurve curve;
    curve.Record = Record();
    curve.Step = &Step;
    curve.Channel = Channel;
    curve.XGridStep = spEval->GridSizeX();
    curve.GridStyle = spEval->GridStyle();
    curve.GridColor = spEval->GridColor();
    curve.Selector = &selector;
    return TfmOfflAvg::Execute(this, curve);
}

void TfmPort::btnCalcPlotsClick()
{
    if (TPortData *record = Record()) ShowCalcPlotsDialog(*record);
    UpdateAnalysisPage(0);
}

// Goes round the groups from the current one and stops at the next that has steps. With 3 groups
// and group 3 current, 3 % 3 + 1 gives 1. Coming back to the start means no other group has steps,
// and the view stays as it is.
void TfmPort::btnNextGrpClick()
{
    TPortData *record = Record();
    const int count = record ? record->GetGroupCount() : 0;
    if (count < 1) return;
    // A current group outside 1 to count would break the end condition of the loop, which waits
    // for g to meet start again.
    const int start = std::clamp(record->CurrentGroup, 1, count);
    int g = start;
    do {
        g = g % count + 1;
        const TEvalGrp *group = record->GetGroup(g);
        if (group && group->StepCount > 0) break;
    } while (g != start);
    if (g == start) return;
    record->SetCurrentGroup(g);
    RefreshAnalysisView(0);
    UpdateCaption();
}

void TfmPort::btnExamParamsClick()
{
    // The grid is refilled whatever the dialog returns, so the result is dropped.
    if (TPortData *record = Record()) (void)EditPatientParams(*record);
    FillPatParamGrid();
}

void TfmPort::btnLeaveProgClick()
{
    close();
}
