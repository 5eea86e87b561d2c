#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/stimpc/sync_msg_io.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <exception>

namespace {
constexpr int kLogCMD = 0x8000;
constexpr int kLogCDT = 0x10000;
} // namespace

void TfmPort::SetRunState(uint8_t State)
{
    WriteDebugLine(kLogCDT, QStringLiteral("Change status to %1").arg(State));
    FRunState = State;
}

void TfmPort::UpdateRunButtons()
{
    btnBioOn->setEnabled(FRunState != rsAcquiring || FBioMode);
    btnClear->setEnabled(FRunState == rsIdle || FBioMode);
    btnNext->setEnabled(btnClear->isEnabled());
    clbTests->setEnabled(btnClear->isEnabled());
    SetStatusText(2, TranslateText(FRunState == rsIdle ? QStringLiteral("Idle") : QStringLiteral("Busy")));
}

void TfmPort::DisableRunButtons()
{
    for (QWidget *button :
         {static_cast<QWidget *>(btnBioOn), static_cast<QWidget *>(btnClear), static_cast<QWidget *>(btnNext),
          static_cast<QWidget *>(clbTests), static_cast<QWidget *>(btnStart)})
        button->setEnabled(false);
}

void TfmPort::SetAduTimeout(bool On)
{
    AduTout->stop();
    if (!On) AduTout->setInterval(500);
    SetStatusText(2, QString());
}

// The stop of a run as far as this window knows it; the step's own stimulators are stopped
// by the run side.
void TfmPort::StopAcquisition()
{
    const uint8_t before = FRunState;
    SetRunState(rsStopping);
    SetAduTimeout(false);
    if (m_devCtrl) {
        m_devCtrl->SetOnTaskDone(nullptr);
        m_devCtrl->StopADU();
        WriteDebugLine(kLogCDT, QStringLiteral("aqst: disable ad trg & CTC"));
        m_devCtrl->TrigIn = 0;
        m_devCtrl->ProgramTrigger();
        (void)m_devCtrl->StopInternalTrigger();
    }
    if (GeneralData().StimulatorPC) {
        WriteDebugLine(kLogCDT, QStringLiteral("aqst: send break to sbc"));
        SendBreak();
    }
    FBioWanted = false;
    if (before == rsIdle) {
        SetRunState(rsIdle);
        WriteDebugLine(kLogCDT, QStringLiteral("aqst: alrdy stopped, exit"));
        return;
    }
    SetStatusText(2, TranslateText(QStringLiteral("Idle")));
    WriteDebugLine(kLogCDT, QStringLiteral("aqst: stopped, now prog ampl"));
    ProgramAmplifier();
    if (!IsStimOffline()) SetStatusText(3, QString());
    WriteDebugLine(kLogCDT, QStringLiteral("aqst: status=idle"));
    SetRunState(rsIdle);
    UpdateRunButtons();
}
