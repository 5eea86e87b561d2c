#pragma once

#include "mfcommon/display/fieldmap/comb_types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <span>

class TSIROdata;
class TScanData;

namespace mfwindows {

// One entry of the recording's channel list: the name the operator gave and the channel number.
struct TExportChannel
{
    QString Name;
    int Channel = 0;
};

struct TExportAmplifier
{
    float VMax = 0; // input range in volts
    float FLow = 0;
    float FHigh = 0;
};

// The recording's settings the CSV export writes into its header lines.
struct TExportRecording
{
    QList<TExportChannel> Channels;
    int SegmentCount = 0;
    uint16_t StimDevice = 0;
    QString ModeName;
    float Distortion = 1;
    float ViewAngle = 0;
    float SyncFreq = 0;
    int FramesPerMStep = 0; // RepCount x StimBlockLen of the mode
    float SamplePeriod = 0;
    int PlotLen = 0;
    int ValidTakes = 0;
    int32_t ArtifactLvl = 0;
    int32_t ArtifactCount = 0; // -1: unknown
    int32_t Electrode = 0;
    float MainsFreq = 0;
    std::array<TExportAmplifier, 6> Amplifiers{}; // channel c at index c - 1
};

// A group of the record as the export writes it: its number, its name in the file, and whether
// its members are emptied first (a group the window makes for itself, not the operator's).
struct TExportGroup
{
    int Group = 0;
    QString Name;
    bool Blanked = false;
};

// What the CSV export of an examination reads and switches: the scan record's own operations
// and, for the values against normals, the analysis window that shows it. Every program with a
// record of this kind offers its export through this interface.
class TScanExportRecord
{
public:
    virtual ~TScanExportRecord() = default;

    // The patient and examination texts.
    virtual const TSIROdata &Examination() const = 0;
    virtual TExportRecording Recording() const = 0;
    // The name the printouts propose for the examination's files.
    virtual QString PrintFileName() const = 0;

    // The record's groups in the order of the file, and the long names, display units and
    // display factors of its analysis kinds.
    virtual QList<TExportGroup> ExportGroups() const = 0;
    virtual QString KindName(int Kind) const = 0;
    virtual QString KindUnit(int Kind, bool Normalised) const = 0;
    virtual double KindFactor(int Kind, bool Normalised) const = 0;

    virtual QStringList GetDataSources() const = 0;
    virtual int GetDataSource() const = 0;
    virtual void SelectDataSource(int Index) = 0;
    virtual int GetAnalyseKind() const = 0;
    virtual void SetAnalyseKind(int Kind) = 0;
    virtual bool GetNormalized() const = 0;
    virtual float GetGroupValue(int Channel, int Group) = 0;
    virtual float GetCombValue(int Channel, int Segment) = 0;
    virtual float GetGroupResult(int Channel, int Group) = 0;
    virtual float GetCombResult(int Channel, int Segment) = 0;
    virtual float GetGroupWaveValue(int Channel, int Group, int Type) = 0;
    virtual float GetCombWaveValue(int Channel, int Segment, int Type) = 0;
    virtual std::span<const float> GetGroupCurve(int Channel, int Group) = 0;
    virtual std::span<const float> GetCombCurve(int Channel, int Segment) = 0;
    virtual TCombSet GetGroupCombs(int Channel, int Group) const = 0;
    virtual void SetGroupCombs(int Channel, int Group, const TCombSet &Combs) = 0;

    // The window's side: its switch of the analysis kind for the exported channel, whether the
    // export compares with normals (the normals database, in the study modes that collect or
    // check them), and the normal mean and standard deviation of a segment for the window's
    // current kind in display units.
    virtual void SwitchAnalysis(int Channel, int Kind) = 0;
    virtual bool ZScoresWanted() = 0;
    virtual double NormalMean(int Segment) = 0;
    virtual double NormalSDev(int Segment) = 0;
};

// The record side over a scan record; the window side switches the record's kind and compares
// with nothing, until a window overrides it.
class TScanDataExportRecord : public TScanExportRecord
{
public:
    explicit TScanDataExportRecord(TScanData &Data) : FData(Data) {}

    const TSIROdata &Examination() const override;
    TExportRecording Recording() const override;
    QString PrintFileName() const override;
    QList<TExportGroup> ExportGroups() const override;
    QString KindName(int Kind) const override;
    QString KindUnit(int Kind, bool Normalised) const override;
    double KindFactor(int Kind, bool Normalised) const override;
    QStringList GetDataSources() const override;
    int GetDataSource() const override;
    void SelectDataSource(int Index) override;
    int GetAnalyseKind() const override;
    void SetAnalyseKind(int Kind) override;
    bool GetNormalized() const override;
    float GetGroupValue(int Channel, int Group) override;
    float GetCombValue(int Channel, int Segment) override;
    float GetGroupResult(int Channel, int Group) override;
    float GetCombResult(int Channel, int Segment) override;
    float GetGroupWaveValue(int Channel, int Group, int Type) override;
    float GetCombWaveValue(int Channel, int Segment, int Type) override;
    std::span<const float> GetGroupCurve(int Channel, int Group) override;
    std::span<const float> GetCombCurve(int Channel, int Segment) override;
    TCombSet GetGroupCombs(int Channel, int Group) const override;
    void SetGroupCombs(int Channel, int Group, const TCombSet &Combs) override;
    void SwitchAnalysis(int Channel, int Kind) override;
    bool ZScoresWanted() override { return false; }
    double NormalMean(int) override { return 0; }
    double NormalSDev(int) override { return 0; }

protected:
    TScanData &FData;
};

} // namespace mfwindows
