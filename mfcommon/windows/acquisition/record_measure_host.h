#pragma once

#include "mfcommon/windows/acquisition/measure_host.h"

namespace mfwindows {

// Stands in for the analysis window over the program's record until that window exists: the
// record and its patient; no placement, menu, labels or redisplay of its own.
class TRecordMeasureHost : public TMeasureHost
{
public:
    explicit TRecordMeasureHost(TScanData &Record) : m_record(Record) {}

    TScanData *CurrentData() override { return &m_record; }
    QString PatientName() const override;
    bool IsMaximised() const override { return false; }
    QRect Geometry() const override { return {}; }
    void EnableValidate(bool) override {}
    void SetOrientationLabels(TCombView &, const TScanRawData &, int) override {}
    float AmplitudeRange() const override { return 0; }
    void Redisplay() override {}

private:
    TScanData &m_record;
};

} // namespace mfwindows
