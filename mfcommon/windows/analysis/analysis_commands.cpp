// The commands that move whole examinations: record in the acquisition window, load, load a
// reference, edit the patient, store, start anew, open the database services, print and close.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_form.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "mfcommon/windows/analysis/measure_window.h"
#include "mfcommon/windows/printing/print_form.h"
#include "mfcommon/windows/printing/scan_print.h"
#include "platform/delphi/abort.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"
#include "records/patient/patient_form.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace mfwindows {

namespace {

TExtInifile &Ini()
{
    return *GeneralData().ProgIni;
}

} // namespace

bool TfmAnalysis::ConfirmIgnoredErrors()
{
    if (!GeneralData().ErrorFlag) return true;
    const QString text = TranslateText(QStringLiteral("Errors occured - the system may be instable.")) +
                         QStringLiteral("\r") +
                         TranslateText(QStringLiteral("It is strongly recommended to cancel this function!"));
    return MessageDlg(text, TMsgDlgType::mtWarning, mbCancel | mbIgnore) == mrIgnore;
}

void TfmAnalysis::SetExitHandler(QWidget *Field, std::function<void(QObject *)> Handler)
{
    FExitHandlers.insert(Field, std::move(Handler));
}

void TfmAnalysis::CommitPendingEdit()
{
    QWidget *field = focusWidget();
    if (field && FExitHandlers.contains(field)) FExitHandlers.value(field)(field);
}

bool TfmAnalysis::AskSaveChanged()
{
    // While the reference record is shown, the changes in question are those of the record behind it.
    TScanData &current = ReferenceShown() ? *FShownRefKept : *FData;
    if (!current.Modified || current.Empty) return false;
    const int answer = MessageDlg(TranslateText(QStringLiteral("Data has been changed!.\rSave first?")),
                                  TMsgDlgType::mtWarning, mbYes | mbNo | mbCancel);
    if (answer == mrCancel) return true;
    if (answer == mrYes) {
        if (!FForms.DM1 || !FForms.DM1->WriteExamInDB(current)) return true;
        ShowMessageText(QStringLiteral("Examination saved."));
    }
    return false;
}

void TfmAnalysis::DropReferenceRecord()
{
    SetRefData(nullptr);
}

void TfmAnalysis::btnMeasClick(QObject *Sender)
{
    StartSelectorState = 2;
    if (!FData->Stored && FData->Patient.PatNo <= 0) LoadPatient1Click(nullptr);
    if (FData->Patient.PatNo <= 0) {
        ShowTranslatedMessage(QStringLiteral("Please load or fill in patient data first!"));
        return;
    }
    if (FData->Stored) {
        const int answer = ConfirmOkCancel(QStringLiteral("Hit \"OK\" to run new examination or \"Cancel\""));
        if (answer == mrCancel) return;
        if (answer == mrOk) {
            Clear1Click(nullptr);
            // New was stopped: a recording taken into the stored check would replace it when stored.
            if (FData->Stored) return;
            if (FForms.Measure) FForms.Measure->ClearTakes();
        }
    }
    RunMeasurement(Sender != nullptr && Sender == btnMeasParam);
}

void TfmAnalysis::RunMeasurement(bool SameParameters)
{
    // Ignored errors and a pending edit come first.
    if (!ConfirmIgnoredErrors()) return;
    CommitPendingEdit();
    // The next recording continues from the record the preview was taken for.
    if (PreviewMode) {
        if (FKeptData) SetData(std::move(FKeptData));
        PreviewMode = false;
    } else if (!FData->Empty && AskSaveChanged())
        return;
    if (!FForms.Measure) return;
    // "Same parameters" hands the window the settings of the record shown.
    if (SameParameters) {
        setEnabled(false);
        try {
            // Without a parent: a child of the disabled window would be shown greyed out.
            TfmWait wait;
            wait.ShowNow();
            if (!FData->Empty) FForms.Measure->AdoptCheckSettings(*FData);
        } catch (const EAbort &) {
            // The take-over has told the operator why; the recording is not started.
            setEnabled(true);
            return;
        }
        setEnabled(true);
    }
    // Status tips reach this window's hint handler through the application event filter;
    // the status line starts afresh (with the warning while errors were ignored).
    const int result = FForms.Measure->ShowModal();
    ShowApplicationHint(QString());
    // A preview take is shown beside the record it was taken for.
    PreviewMode = result == kPreviewTake;
    // Takes replace the raw data of the record (of a new one for a preview).
    const bool taken = result != kNothingToAnalyse;
    if (taken) {
        if (result == kPreviewTake) {
            auto preview = std::make_unique<TScanData>();
            preview->AssignPatient(*FData);
            SetKeptData(std::move(FData));
            FData = std::move(preview);
        }
        FData->AssignRawData(FForms.Measure->RawData());
        FData->RawData().AdjustCyclicMode();
    }
    DisplayCheck(taken);
    // A recording opens on its images or its plots.
    if (taken && !FData->Empty) {
        QWidget *page = pcView->isTabVisible(pcView->indexOf(tsImages)) ? tsImages : tsPlots;
        {
            const QSignalBlocker quiet(pcView);
            pcView->setCurrentWidget(page);
        }
        pcViewChange(nullptr);
    }
}

void TfmAnalysis::Load1Click(QObject *)
{
    StartSelectorState = 2;
    CommitPendingEdit();
    if (AskSaveChanged() || !FForms.DM1) return;
    auto loaded = std::make_unique<TScanData>();
    if (!FForms.DM1->ReadFromDB(*loaded)) return;
    SetKeptData(nullptr);
    PreviewMode = false;
    SetData(std::move(loaded));
    DropReferenceRecord();
    DisplayCheck(false);
    {
        const QSignalBlocker quiet(pcView);
        pcView->setCurrentWidget(tsPlots);
    }
    pcViewChange(nullptr);
}

void TfmAnalysis::miLoadRefClick(QObject *)
{
    if (FData->Empty || PreviewMode || !FForms.DM1) return;
    auto reference = std::make_unique<TScanData>();
    // Nothing loaded or another kind of examination: no reference, and the views and the
    // normal-reference mode must learn that it is gone.
    if (!FForms.DM1->ReadFromDB(*reference))
        DropReferenceRecord();
    else if (!reference->HasSameExamCode(FData.get())) {
        ShowTranslatedMessage(QStringLiteral("Reference record settings do not match current check."));
        DropReferenceRecord();
    } else
        SetRefData(std::move(reference));
    SetDataChannel(FData->CurrentChannel);
    RefreshResults();
}

void TfmAnalysis::miDelRefClick(QObject *)
{
    DropReferenceRecord();
    SetDataChannel(FData->CurrentChannel);
    RefreshResults();
}

void TfmAnalysis::LoadPatient1Click(QObject *)
{
    if (!FForms.DM1) return;
    TfmPatient form(*FForms.DM1, this);
    form.Record = FData.get();
    form.SetVeterinaryMode(false);
    if (MfSwitches().IsStudyMode()) {
        if (FData->IsPatientEmpty()) SetStudyPatientDefaults();
        form.OnNewPatient = [this](TfmPatient &) { SetStudyPatientDefaults(); };
    }
    form.ShowModal();
    UpdateHeader();
}

void TfmAnalysis::Save1Click(QObject *)
{
    if (!ConfirmIgnoredErrors()) return;
    CommitPendingEdit();
    if (!FForms.DM1) return;
    TScanData &d = *FData;
    const bool firstStore = !d.Stored;
    if (!FForms.DM1->WriteExamInDB(d)) return;
    const QString folder = d.RawData().SloImageFolder;
    if (firstStore && !folder.isEmpty() && QDir(folder).exists()) {
        FForms.DM1->AddExamPictures(d.Patient.PatNo, d.CheckNo, folder, d.RawData().GetChannelNamesText(),
                                    QStringLiteral("ZIVIzud fundus image"));
        FForms.DM1->ListExamPictures(d.Patient.PatNo, d.CheckNo, d.Pictures);
    }
    ShowTranslatedMessage(QStringLiteral("Examination saved ok."));
    UpdateHeader();
}

void TfmAnalysis::Clear1Click(QObject *)
{
    CommitPendingEdit();
    if (AskSaveChanged()) return;
    FData->ResetAnalysis();
    DisplayCheck(true);
    LoadPatient1Click(nullptr);
}

void TfmAnalysis::Database1Click(QObject *)
{
    CommitPendingEdit();
    if (AskSaveChanged()) return;
    FData->Clear();
    DisplayCheck(true);
    if (FForms.DM1) (void)FForms.DM1->ExecuteDBService(std::make_unique<TScanData>());
    UpdateWindowCaption();
}

void TfmAnalysis::Print1Click(QObject *)
{
    TScanPrintout printout;
    TfmPrint dialog(*this, &printout, this);
    dialog.cbColored->setChecked(Ini().ReadBool(QStringLiteral("Printer"), QStringLiteral("Color"), true));
    RunModal(dialog);
    Ini().WriteBool(QStringLiteral("Printer"), QStringLiteral("Color"), dialog.cbColored->isChecked());
}

void TfmAnalysis::Exit1Click(QObject *)
{
    close();
}

QString TfmAnalysis::PatientName() const
{
    return FData->GetPatientName(false);
}

float TfmAnalysis::AmplitudeRange() const
{
    return cvPlots->PlotMax() - cvPlots->PlotMin();
}

} // namespace mfwindows
