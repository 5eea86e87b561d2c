#pragma once

// A scan record of one recorded channel with curves written by the test, on the scan
// fixture's configuration, and a fixed clock for the computation time.

#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/tests/scan_fixture.h"
#include "platform/clock/clock.h"

#include <optional>
#include <ostream>
#include <vector>

inline bool operator==(const TCombMarker &A, const TCombMarker &B)
{
    return A.Value == B.Value && A.Position == B.Position;
}

inline void PrintTo(const TCombMarker &M, std::ostream *Os)
{
    *Os << "{" << M.Value << ", " << M.Position << "}";
}

class ScanAnalysisFixture : public ScanFixture
{
protected:
    void SetUp() override
    {
        ScanFixture::SetUp();
        m_clockScope.emplace(m_clock);
    }
    void TearDown() override
    {
        m_clockScope.reset();
        ScanFixture::TearDown();
    }

    // Channel 1 recorded in the mode at SyncFreq x SamplesPerFrame samples per second, its
    // curves CTime long, analysis reset.
    static void Setup(TScanData &Data, uint32_t Code, int Resolution, float SyncFreq, int SamplesPerFrame, float CTime,
                      uint8_t RepCount = 1)
    {
        TScanRawData &raw = Data.RawData();
        raw.SetResolution(Resolution);
        TMfMode mode = Mode(Code, SamplesPerFrame);
        mode.RepCount = RepCount;
        raw.SetModeRecord(mode);
        raw.SetSyncFreq(SyncFreq);
        raw.SetCTime(CTime);
        raw.SetChannelMask(1);
        Data.ResetAnalysis();
        Data.SelectDataSource(-1);
    }

    // The curve of every segment of channel 1, the channel marked dirty.
    static void SetCurves(TScanData &Data, const std::vector<float> &Curve)
    {
        for (int s = 1; s <= Data.RawData().GetSegmentCount(); ++s)
            Data.CombRecord(1, s).Curve = Curve;
        Data.MarkChannelDirty(1);
    }

    // The raw buffer of channel 1, segment s in the average.
    static std::vector<float> &RawBuffer(TScanData &Data, int Segment)
    {
        return Data.RawData().GetAverage()[0][size_t(Segment - 1)];
    }

    TTestClock m_clock{EncodeDate(2024, 5, 17)};
    std::optional<TScopedClock> m_clockScope;
};
