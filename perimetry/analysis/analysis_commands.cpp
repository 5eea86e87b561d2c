// The commands that move whole examinations: record in the acquisition window, load, store,
// start anew, edit the patient, open the database services, print, export and close.

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_form.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/windows/printing/print_form.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/measure/measure_form.h"
#include "perimetry/record/scan_data.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"
#include "records/patient/patient_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace perimetry {

namespace {

TExtInifile &Ini()
{
    return *GeneralData().ProgIni;
}

// Puts the channel-1 name back however the store ends.
class TChannelNameKeeper
{
public:
    TChannelNameKeeper(TScanRawData &Raw) : m_raw(Raw), m_name(Raw.GetChannelRecord(1).Name) {}
    ~TChannelNameKeeper() { m_raw.SetChannelName(1, m_name); }
    TChannelNameKeeper(const TChannelNameKeeper &) = delete;
    TChannelNameKeeper &operator=(const TChannelNameKeeper &) = delete;

private:
    TScanRawData &m_raw;
    QString m_name;
};

} // namespace

bool TfmAnalysis::ConfirmDespiteErrors()
{
    if (!GeneralData().ErrorFlag) return true;
    const QString text = TranslateText(QStringLiteral(
        "There were ignored errors! The system may be instable.\rTo prevent any damages to the database it is "
        "strongly recommended to cancel this function!"));
    return MessageDlg(text, TMsgDlgType::mtWarning, mbCancel | mbIgnore) == mrIgnore;
}

void TfmAnalysis::CommitFocusedEdit()
{
    QWidget *field = QApplication::focusWidget();
    if (field && FExitHandlers.contains(field)) FExitHandlers.value(field)(field);
}

void TfmAnalysis::edDescTestResultExit(QObject *)
{
    if (!FData || FData->Empty) return;
    const QString text = edDescTestResult->toPlainText();
    if (text == FData->Diagnosis) return;
    FData->Diagnosis = text;
    FData->Modified = true;
}

bool TfmAnalysis::AskSaveChanges()
{
    if (!FData->Modified) return false;
    const int answer = MessageDlg(TranslateText(QStringLiteral("Data changed!.\rSave first?")), TMsgDlgType::mtWarning,
                                  mbYes | mbNo | mbCancel);
    if (answer == mrNo) return false;
    if (answer == mrYes) return !StoreExam();
    return true;
}

bool TfmAnalysis::StoreExam()
{
    if (!FForms.DM1) return false;
    TScanRawData &raw = FData->RawData();
    bool stored = false;
    {
        const TChannelNameKeeper keeper(raw);
        raw.SetChannelName(1, MarkedChannelName(raw.GetChannelRecord(1).Name));
        stored = FForms.DM1->WriteExamInDB(*FData);
    }
    if (!stored) return false;
    ShowTranslatedMessage(QStringLiteral("Examination saved ok."));
    FData->Modified = false;
    return true;
}

void TfmAnalysis::btnMeasClick(QObject *Sender)
{
    FStartState = 2;
    // A stored record is cleared for a new check once confirmed.
    if (FData->Stored) {
        if (ConfirmOkCancel(QStringLiteral("Run new check?")) != mrOk) return;
        Clear1Click(nullptr);
        // New was stopped: a recording taken into the stored examination would replace it.
        if (FData->Stored) return;
    }
    // A patient is asked for when there is none.
    if (FData->GetPatNo() <= 0) LoadPatient1Click(nullptr);
    // Only a patient's record can be recorded.
    if (FData->GetPatNo() > 0)
        RunMeasurement(Sender != nullptr && Sender == btnMeasParam);
    else
        ShowTranslatedMessage(QStringLiteral("Please load or fill in patient data first!"));
}

void TfmAnalysis::RunMeasurement(bool SameParameters)
{
    // Ignored errors and a pending edit come first.
    if (!ConfirmDespiteErrors()) return;
    CommitFocusedEdit();
    // The next recording continues from the record the preview was taken for.
    if (FPreview) {
        if (FKeptData) FData = std::move(FKeptData);
        FPreview = false;
    } else if (!FData->Empty && AskSaveChanges())
        return;
    if (!FForms.Measure) return;
    // "Same parameters" hands the window the settings of the record shown.
    if (SameParameters) {
        setEnabled(false);
        {
            // Without a parent: a child of the disabled window would be shown greyed out.
            TfmWait wait;
            wait.ShowNow();
            FForms.Measure->ApplyExamSettings(*FData);
        }
        setEnabled(true);
    }
    const int result = FForms.Measure->ShowModal();
    ShowApplicationHint(QString());
    // Nothing recorded: the record stays as it was.
    if (result == TfmMeasure::kNothing) {
        ShowRecord(false);
        return;
    }
    // A preview take goes into a new record; the old one is kept.
    if (result == TfmMeasure::kPreview) {
        auto preview = std::make_unique<TScanData>();
        preview->AssignPatient(*FData);
        FKeptData = std::move(FData);
        FData = std::move(preview);
        FPreview = true;
    } else
        FPreview = false;
    // The takes become the record's raw data.
    FData->AssignRawData(FForms.Measure->GetRawData());
    FData->RawData().Update();
    // A recording not yet stored is a change: leaving it must ask.
    if (!FData->Empty) FData->Modified = true;
    ShowRecord(true);
    if (!FData->Empty) {
        {
            const QSignalBlocker quiet(pcView);
            pcView->setCurrentWidget(tsPlots);
        }
        pcViewChange(pcView);
    }
}

void TfmAnalysis::SetRecord(std::unique_ptr<TScanData> Record)
{
    FKeptData.reset();
    FPreview = false;
    FData = std::move(Record);
}

void TfmAnalysis::Load1Click(QObject *)
{
    // Unsaved changes are asked about first.
    FStartState = 2;
    CommitFocusedEdit();
    if (AskSaveChanges() || !FForms.DM1) return;
    auto loaded = std::make_unique<TScanData>();
    if (!FForms.DM1->ReadFromDB(*loaded)) return;
    // Only perimetry records load.
    TScanRawData &raw = loaded->RawData();
    const std::optional<QString> name = UnmarkedChannelName(raw.GetChannelRecord(1).Name);
    if (!name) {
        ShowTranslatedMessage(QStringLiteral("Examination is not a mfVEP record, cannot load."));
        return;
    }
    raw.SetChannelName(1, *name);
    raw.UpdateChannelList();
    loaded->Modified = false;
    // The loaded record shown, with the best-of analysis when automatic.
    SetRecord(std::move(loaded));
    ShowRecord(false);
    miAutoBestOf->setChecked(Ini().ReadBool(QStringLiteral("Controls"), QStringLiteral("AutoBestOf"), false));
    if (miAutoBestOf->isChecked()) miBestOfAnalyzerClick(nullptr);
}

void TfmAnalysis::Save1Click(QObject *)
{
    if (!ConfirmDespiteErrors()) return;
    CommitFocusedEdit();
    if (StoreExam()) ShowHeader();
}

void TfmAnalysis::Clear1Click(QObject *)
{
    CommitFocusedEdit();
    if (AskSaveChanges()) return;
    FData->Clear();
    ShowRecord(true);
}

void TfmAnalysis::Database1Click(QObject *)
{
    CommitFocusedEdit();
    if (AskSaveChanges()) return;
    FData->Clear();
    ShowRecord(true);
    if (FForms.DM1) (void)FForms.DM1->ExecuteDBService(std::make_unique<TScanData>());
}

void TfmAnalysis::LoadPatient1Click(QObject *)
{
    if (!FForms.DM1) return;
    TfmPatient form(*FForms.DM1, this);
    form.Record = FData.get();
    form.SetVeterinaryMode(false);
    form.ShowModal();
    ShowHeader();
}

void TfmAnalysis::Print1Click(QObject *)
{
    // Without the program's printout the dialog offers its choices without outputs.
    const std::unique_ptr<TScanPrintout> printout = MakePrintout(*this);
    mfwindows::TfmPrint dialog(*this, printout.get(), this);
    dialog.cbColored->setChecked(Ini().ReadBool(QStringLiteral("Printer"), QStringLiteral("Color"), true));
    dialog.SetPerimetryMode();
    dialog.SetProgramName(GetAppTitle());
    RunModal(dialog);
    Ini().WriteBool(QStringLiteral("Printer"), QStringLiteral("Color"), dialog.cbColored->isChecked());
}

void TfmAnalysis::btnExpCSVClick(QObject *)
{
    CommitFocusedEdit();
    ExportCsv();
}

void TfmAnalysis::btnExtraPlotsClick(QObject *)
{
    const int source = FData->GetDataSource();
    // The source selected before comes back however the view ends.
    struct TRestore
    {
        TfmAnalysis &Window;
        int Source;
        ~TRestore()
        {
            {
                const QSignalBlocker quiet(Window.cbCheckType);
                Window.cbCheckType->setCurrentIndex(Source);
            }
            Window.FData->SelectDataSource(Source);
            Window.RefreshViews();
        }
    } restore{*this, source};
    ShowCombinedView();
}

void TfmAnalysis::Exit1Click(QObject *)
{
    close();
}

} // namespace perimetry
