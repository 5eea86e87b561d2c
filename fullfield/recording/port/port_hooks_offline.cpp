#include "common/log/debug_log.h"
#include "fullfield/recording/port/port_form.h"

// The offline averaging window, until it is built here.

bool TfmPort::RunOfflineAverager(TTestSet &, int)
{
    WriteDebugLine(0x8000, QStringLiteral("Offline averaging window missing"));
    return false;
}
