// The "Save Examination" button, the storing and loading of the examination record, and the
// patient form on the record.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/core/exam_storage.h"
#include "fullfield/recording/port/port_form.h"
#include "records/db/dm1.h"
#include "records/patient/patient_form.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

bool ProgIniBool(const char *Key)
{
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini && ini->ReadBool(QStringLiteral("Controls"), QLatin1String(Key), false);
}

bool HasName(const TPortData &Record)
{
    return !Record.Patient.Name.isEmpty() && !Record.Patient.CName.isEmpty();
}

} // namespace

void TfmPort::btnDBClick()
{
    CommitActiveEdit();
    if (!Record()) return;
    if (!HasName(*Record()) ||
        (cbForcePupilSize->isChecked() && Record()->GetPatParamValue(QStringLiteral("Pupilsize")).isEmpty()))
        btnShowPatClick();
    if (!HasName(*Record())) {
        ShowTranslatedMessage(QStringLiteral("Patient data not filled, cannot save..."));
        return;
    }
    (void)StoreExamination();
    UpdateCaption();
}

bool TfmPort::StoreExamination()
{
    if (!Record() || !m_forms.DM1) return false;
    // A stored record is a new examination for the run control's question again.
    if (::StoreExamination(*m_forms.DM1, *Record(), ProgIniBool("SaveRaw"))) m_session->FAskNewExam = true;
    return Record()->Stored;
}

std::unique_ptr<TPortData> TfmPort::LoadExaminationFromDB()
{
    if (!m_forms.DM1) return nullptr;
    TExamLoadContext context;
    context.CalcExpress = m_session->CalcExpress();
    context.GanzfeldCtrl = G380();
    context.DBProgramDir = FDBProgramDir;
    context.FrameFrequency = m_session->FStimValues.FrameFrequency;
    if (GeneralData().ProgIni)
        context.ForceOfflineAveraging =
            GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("ForceOA"), false);
    return ::LoadExamination(*m_forms.DM1, context);
}

void TfmPort::LoadExamination()
{
    std::unique_ptr<TPortData> loaded = LoadExaminationFromDB();
    if (!loaded) return;
    m_session->ReplaceRecord(std::move(loaded));
    pcPort->setTabVisible(pcPort->indexOf(tsTest), false);
    (void)ChangeToPage(tsEval);
    btnNewTest->setEnabled(true);
    ShowOperatorAndSteps();
}

void TfmPort::btnShowPatClick()
{
    if (!Record() || !m_forms.DM1) return;
    TfmPatient form(*m_forms.DM1, this);
    form.Record = Record();
    form.SetVeterinaryMode(ProgIniBool("Animals"));
    form.ShowModal();
    UpdateCaption();
    FillPatParamGrid();
}
