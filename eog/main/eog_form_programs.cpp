// The programs and the examination controls of the EOG main window; the program handling
// follows with the program lists.

#include "eog/main/eog_form.h"

#include "common/ini/ext_inifile.h"
#include "records/db/dm1.h"

#include <QTabWidget>

void TfmEOG::ApplyExamControls() {}

void TfmEOG::ApplyEasyMode()
{
    pcEOG->setTabVisible(pcEOG->indexOf(tsControls), !m_session->EasyMode);
    if (m_session->EasyMode && m_forms.DM1) m_forms.DM1->SetVeterinaryMode(false, true);
}

void TfmEOG::RefreshProgramLists() {}
void TfmEOG::btnEasyDilClick() {}
void TfmEOG::btnEasyNDilClick() {}
void TfmEOG::btnLoadProgClick(int) {}
void TfmEOG::btnSaveUPClick() {}
void TfmEOG::btnLoadUPClick() {}
void TfmEOG::btnDelUPClick() {}
void TfmEOG::cbFreeProgsChange() {}
void TfmEOG::btnSaveStdProgClick() {}
void TfmEOG::cbDilatedClick() {}
void TfmEOG::cbVPerDegClick() {}
void TfmEOG::edAltDuratExit() {}
void TfmEOG::cbSOPauseChange() {}
void TfmEOG::edLPTimeExit() {}
void TfmEOG::cbSOEnblClick() {}
void TfmEOG::cbFOEnblClick() {}
void TfmEOG::btnPatParamsClick() {}
void TfmEOG::btnExamParamsClick() {}

void TfmEOG::pcEOGChange(int)
{
    LayoutResultPanels();
}
