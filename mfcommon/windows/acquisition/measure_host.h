#pragma once

#include <QRect>
#include <QString>

class TDM1;
class TScanData;
class TCombView;
class TScanRawData;

namespace mfwindows {

// What the acquisition window asks of the analysis window: its current record and patient,
// its placement, the "Validate" entry, the orientation labels, the amplitude range and a
// redisplay. The window works without one (nullptr).
class TMeasureHost
{
public:
    virtual ~TMeasureHost() = default;

    // The current record; the window copies its raw data into it for the scanning-laser overlay.
    virtual TScanData *CurrentData() = 0;
    virtual QString PatientName() const = 0;
    virtual bool IsMaximised() const = 0;
    // Position and size for the acquisition window while the host is not maximised.
    virtual QRect Geometry() const = 0;
    virtual void EnableValidate(bool On) = 0;
    virtual void SetOrientationLabels(TCombView &View, const TScanRawData &Raw, int Channel) = 0;
    virtual float AmplitudeRange() const = 0;
    virtual void Redisplay() = 0;
    // The database module for the fundus frames and the patient pictures; none without one.
    virtual TDM1 *Module() const { return nullptr; }
};

} // namespace mfwindows
