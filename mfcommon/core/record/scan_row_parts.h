#pragma once

// Fields and blobs of the Scan.db row that the multifocal and the perimetry scan records write
// and read alike: channel field names, curve, record and member-set blobs, the fixation, filter
// and search-range fields, and the summary of a check row.

#include "mfcommon/core/record/scan_search_ranges.h"
#include "records/exam/blob_stream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class TCombSet;
class TDataSet;
struct TScanFixation;
struct TScanStimBlock;

namespace ScanStore {

// The row field of channel 1..6: "C", the channel and Name ("VMax", "FLow", ...).
QString ChannelField(int Channel, const char *Name);
// The text of a caught exception.
QString ErrorText(const std::exception &E);

// Curves of exactly Count samples, padded with zeros or cut, so that every blob divides by its
// channels and segments.
void WriteCurve(TBlobWriter &W, const std::vector<float> &Curve, int Count);

// One blob of every recorded channel's Count items in order; Position names the item being
// written: Label, then channel "/" item.
using TCurveOf = std::function<const std::vector<float> &(int Channel, int Item)>;
QByteArray CurvesBlob(const std::vector<int> &Channels, int Count, int Length, const QString &Label, QString &Position,
                      const TCurveOf &CurveOf);
using TMembersOf = std::function<const TCombSet &(int Channel, int Group)>;
QByteArray MembersBlob(const std::vector<int> &Channels, int Count, const QString &Label, QString &Position,
                       const TMembersOf &MembersOf);
// RecordOf(channel, item) gives a record with kByteSize and WriteTo.
template <class TRecordOf>
QByteArray RecordsBlob(const std::vector<int> &Channels, int Count, const QString &Label, QString &Position,
                       TRecordOf &&RecordOf)
{
    using TRecord = std::decay_t<decltype(RecordOf(0, 0))>;
    TBlobWriter w;
    w.Reserve(qsizetype(Channels.size()) * Count * TRecord::kByteSize);
    std::array<uint8_t, TRecord::kByteSize> bytes{};
    for (int c : Channels)
        for (int i = 1; i <= Count; ++i) {
            Position = Label + QStringLiteral("%1/%2").arg(c).arg(i);
            RecordOf(c, i).WriteTo(bytes);
            w.Bytes(bytes.data(), qsizetype(bytes.size()));
        }
    return w.Bytes();
}

// The distortion and view angle a row gave the stimulus block (its fields or its Bio chunks),
// bounded so that their thousandths, which the exports and headers write as integers, always
// fit: not a number gives 1 and 0, a larger magnitude the bound.
inline constexpr double kStimulusValueBound = 1e6;
void BoundStimulusValues(TScanStimBlock &Block);

// FixRGB as 3 raw bytes, FixType, FixSize and FixPos. Reading takes FixRGB only when the field
// holds bytes.
void WriteFixation(TDataSet &Checks, const TScanFixation &Fixation);
void ReadFixation(TDataSet &Checks, TScanFixation &Fixation);

// The processing counts the row keeps of the first recorded channel: Filter50Cnt,
// Filter100Cnt, SmoothCnt and Inverted, in that order.
using TRowCounts = std::array<uint8_t, 4>;
void WriteFilterSettings(TDataSet &Checks, const TRowCounts &Counts, float PowerFreq);
TRowCounts ReadRowCounts(TDataSet &Checks);

// SrchSta and SrchSea pack windows c and a, SrchStb, SrchSeb and SrchSd hold the rest.
void WriteSearchRanges(TDataSet &Checks, const TScanSearchRanges &Ranges);
void ReadSearchRanges(TDataSet &Checks, TScanSearchRanges &Ranges);

// The summary of a check row: the mode text of Mode (ModeMask applied) and StimName, then
// "Parameter: " Res " Segments, Channels: " and what ChannelsAndStimulator gives for ChanCtrl
// and StimDevice. "Check contains no valid data!" alone for ChanCtrl 0. A failing field read
// sets LastError to "Extract check infos: " and its text, and leaves only "Extracting check
// infos: Could not read from database".
using TChannelsAndStimulator = std::function<QString(TDataSet &Checks, uint32_t Mask, uint16_t Device)>;
bool CheckInfo(TDataSet &Checks, QStringList &MemoLines, QString &LastError, uint32_t ModeMask,
               const TChannelsAndStimulator &ChannelsAndStimulator);

} // namespace ScanStore
