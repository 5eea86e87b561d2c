// The "Save Examination" button, the storing and loading of the examination record, and the
// patient form on the record.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/port/port_form.h"
#include "records/db/dm1.h"
#include "records/patient/patient_form.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

// A missing ini file reads as false, like a missing entry.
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
    // Comes first so that a value still being edited is taken over before the record is checked
    // and stored.
    CommitActiveEdit();
    if (!Record()) return;
    // A missing name, or a missing pupil size when it is enforced, opens the patient form once.
    // Afterwards only the names are checked again, so an empty pupil size prompts but does not
    // stop the save.
    if (!HasName(*Record()) ||
        (cbForcePupilSize->isChecked() && Record()->GetPatParamValue(QStringLiteral("Pupilsize")).isEmpty()))
        btnShowPatClick();
    if (!HasName(*Record())) {
        ShowTranslatedMessage(QStringLiteral("Patient data not filled, cannot save..."));
        return;
    }
    (void)m_session->StoreExamination();
    UpdateCaption();
}

void TfmPort::LoadExamination()
{
    std::unique_ptr<TPortData> loaded = m_session->LoadExaminationFromDB(FDBProgramDir);
    // With nothing loaded, the present record and page stay as they are.
    if (!loaded) return;
    m_session->ReplaceRecord(std::move(loaded));
    // A loaded examination is for evaluation, so the Recording tab is hidden before the page
    // changes.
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
    // The form works on the open record, so caption and grid are refreshed however it was closed.
    UpdateCaption();
    FillPatParamGrid();
}
