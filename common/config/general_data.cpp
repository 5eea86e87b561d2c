/*
 * Holds the process-wide configuration and filter mask, created on first use.
 */
#include "common/config/general_data.h"

TGeneralData &GeneralData()
{
    static TGeneralData data;
    return data;
}

uint32_t &StimDevFilterMask()
{
    static uint32_t mask = 0;
    return mask;
}
