/*
 * Keeps one program-wide trigger source, 0 at first, which callers change through the returned
 * reference.
 */
#include "fullfield/recording/core/run_states.h"

uint8_t &GTriggerSource()
{
    static uint8_t source = 0;
    return source;
}
