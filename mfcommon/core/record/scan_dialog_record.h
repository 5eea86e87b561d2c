#pragma once

#include "mfcommon/core/record/scan_search_ranges.h"

#include <cstdint>
#include <memory>
#include <span>

// What the shared dialogs of the analysis windows (the search windows of the automatic markers,
// the combined view of two response types) call on the examination they are opened for. The
// multifocal and the perimetry scan records each implement it over their own recording.
class TScanDialogRecord
{
public:
    virtual ~TScanDialogRecord() = default;

    virtual TScanSearchRanges GetSearchRanges() const = 0;
    // A change marks every channel for recomputation.
    virtual void SetSearchRanges(const TScanSearchRanges &Ranges) = 0;

    // The recording: its mode code word, the response window and the sample period in seconds,
    // the samples of a curve, and the field's resolution index and segment count.
    virtual uint32_t RecordingModeCode() const = 0;
    virtual float RecordingCTime() const = 0;
    virtual float RecordingSamplePeriod() const = 0;
    virtual int RecordingPlotLen() const = 0;
    virtual int RecordingResolution() const = 0;
    virtual int RecordingSegmentCount() const = 0;

    // A record of its own holding this one's recording: switching its data source leaves this
    // record, its curves and the operator's processing of them as they are.
    [[nodiscard]] virtual std::unique_ptr<TScanDialogRecord> CopyRecording() const = 0;
    virtual void SelectDataSource(int Index) = 0;
    // Segment 1..segment count of channel 1..6 from the selected data source.
    virtual std::span<const float> SegmentCurve(int Channel, int Segment) = 0;
};
