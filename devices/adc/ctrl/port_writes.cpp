/*
 * Plays port writes in order and tells the hook of each attempt, the failed one included; starting
 * from port -1 makes the first write select its port.
 */
#include "devices/adc/ctrl/port_writes.h"

#include "devices/adc/ctrl/adc_drivers.h"

bool PlayPortWrites(TPciBoardDriver &Board, const TPortWrites &Writes, const TPortWriteHook &Written)
{
    int port = -1;
    for (const TPortWrite &write : Writes) {
        if (write.Port != port) Board.SelectOutputPort(port = write.Port);
        const bool failed = Board.WriteDigitalPort(write.Value, write.Settle);
        if (Written) Written(write, failed);
        if (failed) return false;
    }
    return true;
}
