/*
 * Stores the stimulation computer's current values in a record; screen sizes are narrowed to 16
 * bits, device flags left out.
 */
#include "fullfield/recording/core/stim_values.h"

#include "fullfield/model/record/port_data.h"

void CopyStimValuesToRecord(const TStimPCValues &Values, TPortData &Record)
{
    Record.SetFrameFrequency(Values.FrameFrequency);
    Record.DeviceVersion = Values.Version;
    Record.MonResX = uint16_t(Values.ScreenWidth);
    Record.MonResY = uint16_t(Values.ScreenHeight);
    Record.DeviceName = Values.ScreenKind;
}
