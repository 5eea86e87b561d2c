// The recording run of the EOG main window: start, pause, finish and abort, the run timer, and
// storing and loading the examination. The run itself follows with the acquisition.

#include "eog/main/eog_form.h"

#include "common/dialogs/message_routines.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "eog/record/eog_data.h"
#include "records/db/dm1.h"

#include <QPushButton>
#include <QTimer>

void TfmEOG::btnMCtrlClick()
{
    if (m_session->RunState == esBiosignal) {
        ShowTranslatedMessage(QStringLiteral("Stop biosignal first!"));
        return;
    }
    if (m_session->RunState == esRunning) {
        m_session->RunState = esPaused;
        btnMCtrl->setText(TranslateText(QStringLiteral("Continue")));
        SampleClk->stop();
        SetStatusText(0, TranslateText(QStringLiteral("Test stopped!")));
        return;
    }
    if (m_session->RunState == esPaused) {
        m_session->RunState = esRunning;
        btnMCtrl->setText(TranslateText(QStringLiteral("Pause")));
        SetStatusText(0, TranslateText(QStringLiteral("Test running!")));
        SampleClk->start();
    }
}

void TfmEOG::btnMEndClick() {}

void TfmEOG::btnAbortClick()
{
    if (sender() == btnAbort) SetStatusText(0, TranslateText(QStringLiteral("Test aborted")));
    StopRun();
    ClearExamination();
}

void TfmEOG::GoTimerEvnt() {}

void TfmEOG::StopRun()
{
    m_session->RunPhase = 3;
    SampleClk->stop();
    if (TDevCtrl *dev = m_session->DevCtrl()) dev->StopADU();
    if (TG380Ctrl *g380 = m_session->G380()) (void)g380->ResetDevice();
    btnPatient->setEnabled(true);
    btnAbort->setEnabled(false);
    btnMEnd->setEnabled(false);
    btnMCtrl->setText(TranslateText(QStringLiteral("&Start")));
    m_session->RunState = esIdle;
    SetLightPhase(0);
    SetFixationTarget(0);
}

void TfmEOG::ClearExamination()
{
    Record()->ClearExamData();
    ShowRecord();
}

void TfmEOG::btnDBSaveClick()
{
    if (m_forms.DM1 && m_forms.DM1->WriteExamInDB(*Record())) ShowMessageText(QStringLiteral("Examination saved."));
}

void TfmEOG::btnDBLoadClick() {}

void TfmEOG::btnDBServiceClick() {}
