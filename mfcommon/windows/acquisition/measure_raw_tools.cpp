// The operator's tools on the recorded bio signals: export and import of the raw signals,
// viewing and re-filtering them in the filter box, and the filter batch applied after each take.

#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/plot/graph2d.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/filters/filter_batch.h"
#include "mfcommon/windows/acquisition/core/raw_bio_file.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/measure_host.h"
#include "mfcommon/windows/filters/dlg_filters_form.h"
#include "mfcommon/windows/filters/filter_box_form.h"
#include "platform/delphi/abort.h"
#include "platform/delphi/delphi_math.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace mfwindows {

namespace {
constexpr int kStepsPerWindow = 10;
constexpr int kBatchValue = 5;
const QString kControls = QStringLiteral("Controls");
} // namespace

void TfmMeasure::cbManualBioClick(QObject *Sender)
{
    if (Sender) {
        if (TExtInifile *ini = GeneralData().ProgIni)
            ini->WriteBool(kControls, QStringLiteral("ExtractBio"), cbManualBio->isChecked());
    } else {
        const QSignalBlocker blocker(cbManualBio);
        cbManualBio->setChecked(SettingsSource().ReadOrAddBool(kControls, QStringLiteral("ExtractBio"), false));
    }
    for (QPushButton *button : {btnExportBio, btnImportBio, btnShowBio})
        button->setVisible(cbManualBio->isChecked());
}

void TfmMeasure::btnExportBioClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    TScanData none;
    TScanData *record = FHost && FHost->CurrentData() ? FHost->CurrentData() : &none;
    if (ExportRawBio(*record, *FRawData)) ShowTranslatedMessage(QStringLiteral("done."));
}

void TfmMeasure::btnImportBioClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    TRawBioImport result = ImportRawBio(*FRawData);
    if (!result.Data) return;
    TScanRawData &imported = *result.Data;
    // A file of a stimulator program this window refuses would end the program in the alive
    // answer below: such a file is not taken.
    // The stimulator as the file recorded it, until it answers itself again. The frame rate in
    // hundredths of a Hz, so 59.94 Hz goes as 59 and 94.
    const uint16_t version = imported.StimBlock.Version();
    const uint16_t devices = imported.StimBlock.Device();
    const int rate = int(Round(double(imported.GetSyncFreq()) * 100.0));
    const uint8_t alive[] = {uint8_t(rate / 100),          uint8_t(rate % 100),     uint8_t(version & 0xFF),
                             uint8_t(version >> 8 & 0xFF), uint8_t(devices & 0xFF), uint8_t(devices >> 8 & 0xFF)};
    // A file of a stimulator program the window refuses would end the program with that answer.
    const TStimAlive parsed = ParseStimAlive(alive, int(sizeof alive));
    if (EffectiveStimVersion(parsed.Version, parsed.DevFlags) < kMinStimVersion) {
        ShowTranslatedMessage(QStringLiteral("Incompatible Stimulator S/W Version"));
        return;
    }
    imported.RestoreRawBio();
    StimMessage(nullptr, StimCmd::Alive, alive, int(sizeof alive));
    imported.Fixation = FRawData->Fixation;
    LoadChannelSettings();
    imported.SetChannelRecords(FRawData->GetChannelRecords());
    try {
        ApplyCheckSettings(imported, true);
    } catch (const EAbort &) {
        return;
    }
    // The takes survive the next programming.
    FDataLost = false;
    if (result.Data.get() != FRawData.get()) FRawData = std::move(result.Data);
    // The file carries no artifact level: the recording has the window's.
    FRawData->ArtifactLvl = tbArtLvlMax->value() + tbArtLvlMin->value();
    // The examination keeps the time the file was recorded at.
    FRawData->RecordedAt = result.ExamTime;
    if (FHost && FHost->CurrentData()) FHost->CurrentData()->CreationDate = result.ExamTime;
    MScope->ClearAll();
    ClearOnlineAverage();
    ExtractTakeResponses(-1);
    FRawData->RebuildAverage();
    WriteDebugLine(kLogWorkflow,
                   QStringLiteral("Raw bio imported, takes: ") + QString::number(FRawData->CountValidTakes()));
}

// "Show Raw Biodata": every valid take of a channel in the filter box, and what it did taken
// over into the responses.
void TfmMeasure::btnSigFilterClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (FRawData->CountValidTakes() <= 0) return;
    const TMfMode &mode = FRawData->GetModeRecord();
    const double period = FRawData->GetSamplePeriod();
    bool delivered = false;
    // The box counts its channels from 1 in the order of the list, not by channel number.
    QStringList names;
    QList<int> numbers;
    for (const TScanChannelEntry &entry : FRawData->GetChannelList()) {
        names << entry.Name;
        numbers << entry.Channel;
    }
    const TFilterBoxProvider provider = [this, &delivered, numbers](int Index, TFilterBoxSignals &Signals) {
        GetSegmentTakes(Index >= 1 && Index <= numbers.size() ? numbers.at(Index - 1) : 0, Signals);
        delivered = true;
    };
    // The box runs its batches at the sample rate the takes are filtered with after a take.
    const QString batch =
        ShowFilterBox(names, FRawData->GetBioLength(), mode.SamplesPerStep, kStepsPerWindow, kBatchValue,
                      FRawData->GetMaxChannelVoltage(), period > 0 ? float(1.0 / period) : 0.0f,
                      float(mode.StepDuration), provider, QStringLiteral("M-Step"), this);
    if (!delivered) return;
    bool taken = false;
    if (batch.isEmpty()) {
        if (ConfirmYesNo(QStringLiteral("Take over non-filtered raw signals?")) == mrYes) {
            FRawData->RestoreRawBio();
            taken = true;
        }
    } else if (ConfirmYesNo(QStringLiteral("Take over filtered result?")) == mrYes) {
        FRawData->GenerateFilteredBio(batch);
        taken = true;
    }
    if (!taken) return;
    ExtractTakeResponses(-1);
    FRawData->RebuildAverage();
}

void TfmMeasure::GetSegmentTakes(int Channel, TFilterBoxSignals &Signals)
{
    Signals = TFilterBoxSignals{};
    FProviderSources.clear();
    FProviderFiltered.clear();
    FProviderResult.clear();
    if (!FRawData->IsChannelSelected(Channel)) return;
    for (int t = 0; t < FRawData->GetTakeCount(); ++t) {
        const TScanTake &take = FRawData->GetTake(t);
        if (!take.Valid) continue;
        FProviderSources.push_back(take.RawBio[size_t(Channel - 1)]);
        FProviderFiltered.push_back(take.WorkBio[size_t(Channel - 1)]);
    }
    const int length = std::max(FRawData->GetBioLength(), 0);
    for (std::vector<float> &signal : FProviderSources)
        signal.resize(size_t(length));
    for (std::vector<float> &signal : FProviderFiltered)
        signal.resize(size_t(length));
    FProviderResult = FProviderFiltered.empty() ? std::vector<float>(size_t(length)) : FProviderFiltered.front();
    for (std::vector<float> &signal : FProviderSources)
        Signals.Sources.push_back(signal.data());
    for (std::vector<float> &signal : FProviderFiltered)
        Signals.Filtered.push_back(signal.data());
    Signals.Result = FProviderResult.data();
    Signals.Count = int(FProviderSources.size());
}

void TfmMeasure::cbFilterBatchesChange(QObject *Sender)
{
    if (Sender) {
        WriteProgIniString(FModeSection, QStringLiteral("AutoPreFilter"), cbFilterBatches->currentText());
        return;
    }
    QStringList names;
    GetFilterBatchNames(names);
    const QSignalBlocker blocker(cbFilterBatches);
    cbFilterBatches->clear();
    cbFilterBatches->addItems(names);
    const QString stored = SettingsSource().ReadOrAddString(FModeSection, QStringLiteral("AutoPreFilter"), QString());
    cbFilterBatches->setCurrentIndex(stored.isEmpty() ? -1 : cbFilterBatches->findText(stored));
}

void TfmMeasure::Button1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    {
        TfmDlgFilters dialog(this);
        RunModal(dialog);
    }
    cbFilterBatchesChange(nullptr);
}

} // namespace mfwindows
