/*
 * Builds in-memory examinations with known curves and writes them to the database for tests.
 * MakeSyntheticScan fills a raw record first, with one take and the average rebuilt from it, then
 * assigns it to a TScanData and puts the same curves straight into its combined records. A bit
 * mask of the named channels steers both passes. StoreSyntheticScan takes such a record and a
 * patient and hands them to the database module.
 */
#include "mfcommon/windows/testkit/stored_scans.h"

#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_data.h"
#include "records/db/dm1.h"

namespace mfwindowstest {

namespace {

// 2 samples per frame at 60 Hz over 50 ms: 6 samples, the period 1/120 s.
TMfMode SyntheticMode(uint32_t Code)
{
    TMfMode mode;
    mode.Name = QStringLiteral("Synthetic");
    mode.Code = Code;
    mode.SamplesPerFrame = 2;
    mode.RunSteps = 10;
    mode.SamplesPerStep = 4;
    mode.RepCount = 1;
    mode.StimBlockLen = 5;
    return mode;
}

void FillCurve(std::span<float> Curve, double Amplitude)
{
    std::fill(Curve.begin(), Curve.end(), 0.0f);
    // A curve shorter than 6 samples stays zero instead of getting half a wave.
    if (Curve.size() < size_t(kSyntheticCurveLength)) return;
    Curve[1] = float(-Amplitude / 2);
    Curve[3] = float(Amplitude / 2);
}

} // namespace

std::unique_ptr<TScanData> MakeSyntheticScan(const TSyntheticScan &Scan)
{
    TScanRawData raw;
    raw.SetResolution(Scan.Resolution);
    raw.SetCTime(0.05f);
    raw.SetModeRecord(SyntheticMode(Scan.ModeCode));
    uint32_t mask = 0;
    // Names after the sixth are ignored and an empty name leaves its channel out: {"OS", "", "OD"}
    // gives the mask 101 in binary.
    for (int c = 1; c <= int(Scan.Channels.size()) && c <= 6; ++c) {
        if (Scan.Channels[c - 1].isEmpty()) continue;
        raw.SetChannelName(c, Scan.Channels[c - 1]);
        raw.SetChannelSettings(c, 1e-4f, 5, 100);
        mask |= 1u << (c - 1);
    }
    raw.SetChannelMask(mask);
    raw.StimBlock.SetDevice(Scan.Device);
    raw.StimBlock.SetViewAngle(Scan.ViewAngle);
    raw.StimBlock.SetDistortion(Scan.Distortion);
    const int segments = raw.GetSegmentCount();
    // Without a named channel the record gets no take and no rebuilt average.
    if (mask != 0) {
        TScanTake &take = raw.GetTake(raw.AddTake());
        for (int c = 1; c <= 6; ++c) {
            if (!(mask & (1u << (c - 1)))) continue;
            for (int s = 1; s <= segments; ++s)
                FillCurve(take.Segments[size_t(c - 1)][size_t(s - 1)], Scan.Amplitude(c, s));
        }
        take.Valid = true;
        raw.RebuildAverage();
    }

    auto data = std::make_unique<TScanData>();
    data->AssignRawData(raw);
    for (int c = 1; c <= 6; ++c) {
        if (!(mask & (1u << (c - 1)))) continue;
        for (int s = 1; s <= segments; ++s)
            FillCurve(data->CombRecord(c, s).Curve, Scan.Amplitude(c, s));
        data->MarkChannelDirty(c);
    }
    // Whole milliseconds: the check row keeps the third window's bounds as whole milliseconds
    // beside the first's (1000 x StartC + StartA). Samples 1..3, 3..5 and 5..6 of 1/120 s.
    data->SetSearchRanges(0, 0.017f, 0.017f, 0.033f, 0.033f, 0.042f, 0);
    data->CreationDate = Scan.CreationDate;
    return data;
}

bool StoreSyntheticScan(TDM1 &Module, TScanData &Data, TPatient &Patient, QString *Error)
{
    // Data works on a copy of the patient, so the number has to be copied back after the write.
    // When the write fails, Patient stays as it was.
    Data.Patient = Patient;
    Data.CheckNo = 0;
    Data.Stored = false;
    const bool stored = Module.WriteInDB(Data, 1);
    if (stored)
        Patient.PatNo = Data.Patient.PatNo;
    else if (Error)
        *Error = Data.LastError;
    return stored;
}

} // namespace mfwindowstest
