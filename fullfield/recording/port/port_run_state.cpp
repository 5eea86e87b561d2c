#include "fullfield/recording/port/port_form.h"

#include "common/log/debug_log.h"

void TfmPort::SetRunState(uint8_t State)
{
    WriteDebugLine(0x10000, QStringLiteral("Change status to %1").arg(State));
    FRunState = State;
}

void TfmPort::UpdateRunButtons() {}

void TfmPort::DisableRunButtons() {}

void TfmPort::InitProgramAndStatus() {}

void TfmPort::StopAcquisition() {}
