#include "fullfield/recording/port/port_form.h"

#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "fullfield/recording/core/log_levels.h"

#include <QListWidget>
#include <QPushButton>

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
