// The Ganzfeld's dark illumination box.

#include "fullfield/recording/port/port_form.h"

#include <QCheckBox>

void TfmPort::cbGFIlluminClick()
{
    // A refusal sets the box back through the session's report.
    (void)m_session->SetGFIllumination(cbGFIllumin->isChecked());
}
