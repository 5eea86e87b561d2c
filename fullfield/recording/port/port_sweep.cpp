// The electrical stimulator's current keys, passed to the session, and the alarm timer of a step.

#include "fullfield/recording/port/port_form.h"

#include "common/sound/alarm_timer_form.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"

#include <QPushButton>
#include <QTabWidget>

void TfmPort::ChangeSEPCurrent(int Direction)
{
    m_session->ChangeSEPCurrent(Direction);
}

void TfmPort::RunAlarmTimer()
{
    const TTestSet *step = Record() ? Record()->GetCurrentStep() : nullptr;
    if (!step) return;
    if (DevCtrl()) DevCtrl()->SetFlashButtonNotify(nullptr);
    TfmAlrmTimer alarm(this);
    // Its "Impedance" runs the page's own impedance test.
    (void)alarm.Execute(step->AlarmMinutes * 60, true, FDarkRoom, btnCalImp);
    if (DevCtrl() && pcPort->currentWidget() == tsTest) DevCtrl()->SetFlashButtonNotify(FlashButtonWindow(step));
}
