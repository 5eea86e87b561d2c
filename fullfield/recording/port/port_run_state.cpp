/*
 * Switches the run controls on or off from the session's run state and biosignal mode, and shows
 * Idle or Busy in status panel 2.
 */
#include "fullfield/recording/port/port_form.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"

#include <QListWidget>
#include <QPushButton>

void TfmPort::UpdateRunButtons()
{
    // While a biosignal runs its button stays enabled, as the same button stops it.
    btnBioOn->setEnabled(m_session->FRunState != rsAcquiring || m_session->FBioMode);
    btnClear->setEnabled(m_session->FRunState == rsIdle || m_session->FBioMode);
    btnNext->setEnabled(btnClear->isEnabled());
    clbTests->setEnabled(btnClear->isEnabled());
    SetStatusText(2, TranslateText(m_session->FRunState == rsIdle ? QStringLiteral("Idle") : QStringLiteral("Busy")));
}

// Also locks btnStart, which UpdateRunButtons does not enable again.
void TfmPort::DisableRunButtons()
{
    for (QWidget *button :
         {static_cast<QWidget *>(btnBioOn), static_cast<QWidget *>(btnClear), static_cast<QWidget *>(btnNext),
          static_cast<QWidget *>(clbTests), static_cast<QWidget *>(btnStart)})
        button->setEnabled(false);
}
