#pragma once

#include <QString>

#include <cstdint>

// What the channel editor reads and changes on the scan record it is opened for: the names,
// formulas and background channels of channels 1..6. The multifocal and the perimetry scan
// records each implement it over their own recording.
class TChannelFormulaRecord
{
public:
    virtual ~TChannelFormulaRecord() = default;

    virtual QString FormulaChannelName(int Channel) const = 0;
    // The name is cut to what the record keeps.
    virtual void SetFormulaChannelName(int Channel, const QString &Name) = 0;
    virtual bool FormulaChannelRecorded(int Channel) const = 0;
    virtual void RemoveFormulaChannel(int Channel) = 0;
    // The formula that computed the channel, empty for a recorded one.
    virtual QString &ChannelFormulaText(int Channel) = 0;
    // Bit k-1 for every channel k drawn behind the channel.
    virtual uint16_t &ChannelBackground(int Channel) = 0;
    // Computes channel Target from the formula over recorded channels; false when it cannot.
    virtual bool AddFormulaChannel(int Target, const QString &Formula) = 0;
};
