// Small controls of the analysis window: the channel-name field, the baseline box, the
// electrode button and the patient pictures of "Images...".

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "records/db/dm1.h"
#include "records/patient/db_picts_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace mfwindows {

void TfmAnalysis::ConnectSmallControls()
{
    connect(edChanName, &QLineEdit::textEdited, this, [this] { edChanNameChange(edChanName); });
    SetExitHandler(edChanName, [this](QObject *Sender) { edChanNameExit(Sender); });
    connect(cbShowBaseLine, &QCheckBox::clicked, this, [this] { cbShowBaseLineClick(cbShowBaseLine); });
    connect(btnShowECFG, &QPushButton::clicked, this, [this] { btnShowECFGClick(btnShowECFG); });
}

void TfmAnalysis::edChanNameEnter(QObject *)
{
    FChanNameKept = edChanName->text();
}

void TfmAnalysis::edChanNameChange(QObject *)
{
    if (FData->Empty || ReferenceShown() || cbChanSelect->currentIndex() < 0) return;
    const int channel = cbChanSelect->currentData().toInt();
    FData->RawData().SetChannelName(channel, edChanName->text());
    // The name lives in the record's raw data: the record must be stored to keep it.
    MarkRecordChanged();
    FillParameterPage();
}

void TfmAnalysis::edChanNameExit(QObject *)
{
    if (edChanName->text() != FChanNameKept) {
        FChanNameKept = edChanName->text();
        ShowMessageText(QStringLiteral("Store check to save new channel name!"));
    }
}

void TfmAnalysis::cbShowBaseLineClick(QObject *)
{
    GeneralData().ProgIni->WriteBool(QStringLiteral("Controls"), QStringLiteral("ShowBaseLine"),
                                     cbShowBaseLine->isChecked());
    RefreshResults();
}

void TfmAnalysis::btnShowECFGClick(QObject *)
{
    // The electrode geometry stored with the check: its name, then one line per electrode.
    const TElecConfig &config = FData->RawData().ElecConfig;
    QStringList lines{TranslateText(QStringLiteral("Electrode Data")) + QStringLiteral(": ") + config.GetConfigName()};
    for (int n = 1; n <= config.GetElectrodeCount(); ++n)
        lines << QStringLiteral("%1  %2  X %3  Y %4  Z %5")
                     .arg(n)
                     .arg(config.GetElectrodeName(n))
                     .arg(config.GetElectrodeX(n))
                     .arg(config.GetElectrodeY(n))
                     .arg(config.GetElectrodeZ(n));
    ShowMessageText(lines.join(QLatin1Char('\n')));
}

void TfmAnalysis::miDBPictsClick(QObject *)
{
    if (FData->Patient.PatNo <= 0 || !FForms.DM1) {
        LoadPatient1Click(nullptr);
        return;
    }
    TfmDBPicts pictures(*FForms.DM1, this);
    pictures.ShowPatientPictures(*FData);
}

} // namespace mfwindows
