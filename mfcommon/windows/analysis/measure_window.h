#pragma once

class TScanData;
class TScanRawData;

namespace mfwindows {

// How a recording in the acquisition window ended: its modal result.
enum TMeasureResult : int {
    kNothingToAnalyse = 2, // closed without takes
    kPreviewTake = 9,      // one take to look at before the recording goes on
    kTakeOver = 10,        // the takes go to the analysis
};

// What the analysis window needs of the acquisition window: run it modally for a recording,
// take its raw data, clear its takes and hand it the settings of a stored check.
class TMeasureWindow
{
public:
    virtual ~TMeasureWindow() = default;

    // Returns a TMeasureResult.
    virtual int ShowModal() = 0;
    virtual TScanRawData &RawData() = 0;
    // Drops the collected takes without asking.
    virtual void ClearTakes() = 0;
    virtual void AdoptCheckSettings(const TScanData &Check) = 0;
};

} // namespace mfwindows
