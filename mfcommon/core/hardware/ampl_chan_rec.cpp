/*
 * Resets every record in full, so earlier names, selections and limits are lost.
 */
#include "mfcommon/core/hardware/ampl_chan_rec.h"

void InitAmplChannels(TAmplChanRecs &Records, float VMax, float FLow, float FHigh)
{
    for (size_t i = 0; i < Records.size(); ++i)
        Records[i] = TAmplChanRec{QStringLiteral("C") + QString::number(i + 1), 0, VMax, FLow, FHigh, 0};
}
