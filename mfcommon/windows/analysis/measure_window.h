#pragma once

class TScanData;
class TScanRawData;

namespace mfwindows {

// What the analysis window needs of the acquisition window: run it modally for a recording,
// take its raw data, clear its takes and hand it the settings of a stored check.
class TMeasureWindow
{
public:
    virtual ~TMeasureWindow() = default;

    // The modal result: 2 nothing to analyse, 9 preview of one take, 10 data to take over.
    virtual int ShowModal() = 0;
    virtual TScanRawData &RawData() = 0;
    // Drops the collected takes without asking.
    virtual void ClearTakes() = 0;
    virtual void AdoptCheckSettings(const TScanData &Check) = 0;
};

} // namespace mfwindows
