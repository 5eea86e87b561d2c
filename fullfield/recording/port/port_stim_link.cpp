/*
 * Gives fixed answers for the stimulus link: commands return false without sending, the link never
 * counts as offline, and messages are ignored.
 */
#include "fullfield/recording/port/port_form.h"

#include "devices/stimpc/as_msg_io.h"
#include "devices/stimpc/sync_msg_io.h"

bool TfmPort::SendStimCommand(uint8_t, uint8_t, int, int, const uint8_t *)
{
    return false;
}

void TfmPort::SendBreak() {}

bool TfmPort::IsStimOffline() const
{
    return false;
}

int TfmPort::GetStimMessageCount() const
{
    return 0;
}

void TfmPort::HandleStimMessage(uint8_t, const uint8_t *, int) {}
