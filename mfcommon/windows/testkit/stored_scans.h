#pragma once

// Synthetic multifocal examinations made through the scan record and stored through the
// database module, so that what reads them back meets examinations as the program stores them.

#include "platform/delphi/datetime.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TDM1;
class TScanData;
struct TPatient;

namespace mfwindowstest {

// The curves have 6 samples, 1/120 s apart: 0, -A/2, 0, A/2, 0, 0 for the P1 amplitude A of
// the segment, so the search windows of the record find N1 at sample 2 and P1 at sample 4, and
// the absolute P1 amplitude is A. They are free of a mean, as the scalar product leaves every
// curve it computes, so what is stored is what was made.
struct TSyntheticScan
{
    int Resolution = 1; // index 0..6: 7 segments
    uint32_t ModeCode = 0x1101;
    uint16_t Device = 0x000F;
    float ViewAngle = 30;
    float Distortion = 4;
    // The name of channel c at index c - 1; a channel with a name is recorded.
    QStringList Channels{QStringLiteral("OS")};
    TDateTime CreationDate = EncodeDate(2021, 3, 5) + EncodeTime(9, 30, 0, 0);
    // The P1 amplitude of a channel's segment in volts.
    std::function<double(int Channel, int Segment)> Amplitude = [](int, int Segment) { return 1e-7 * Segment; };
};

inline constexpr int kSyntheticCurveLength = 6;
inline constexpr double kSyntheticSamplePeriod = 1.0 / 120;

std::unique_ptr<TScanData> MakeSyntheticScan(const TSyntheticScan &Scan);

// Stores Data as an examination of Patient (a new patient when its PatNo is 0; the number is set
// then). An examination of the patient with the same creation time is replaced, as the module
// does. False with the module's error text in Error.
bool StoreSyntheticScan(TDM1 &Module, TScanData &Data, TPatient &Patient, QString *Error = nullptr);

} // namespace mfwindowstest
