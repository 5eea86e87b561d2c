/*
 * Moves the shared parts of a scan row between dataset fields and plain structs, and packs
 * per-channel curves and member sets into blobs. The writers need a row already in edit and call
 * neither Edit nor Post; TScanData::WriteCheck does both around them. The blob builders only
 * return bytes, updating the caller's Position as they go, so the caller's handler can tell which
 * item failed. CheckInfo alone catches exceptions; the other functions let them pass to the
 * caller.
 */
#include "mfcommon/core/record/scan_row_parts.h"

#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_blob_parts.h"
#include "mfcommon/core/record/scan_stim_block.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/delphi/exceptions.h"

#include <algorithm>
#include <cmath>

namespace ScanStore {

// Channel 3 with "FLow" gives "C3FLow". The number is not checked against the channels a row has.
QString ChannelField(int Channel, const char *Name)
{
    return QStringLiteral("C%1").arg(Channel) + QLatin1String(Name);
}

QString ErrorText(const std::exception &E)
{
    // The platform's own exceptions carry their text as a QString, so it is taken directly; for
    // others the bytes of what() are read as UTF-8.
    if (const auto *e = dynamic_cast<const Exception *>(&E)) return e->Message();
    return QString::fromUtf8(E.what());
}

// With Count 100, a curve of 80 samples gives 80 floats and 20 * 4 = 80 zero bytes, and one of 120
// samples loses its last 20. Count must not be negative.
void WriteCurve(TBlobWriter &W, const std::vector<float> &Curve, int Count)
{
    const int have = std::min(int(Curve.size()), Count);
    W.Floats(Curve.data(), have);
    W.Zeros(qsizetype(Count - have) * 4);
}

// No channel number is stored, so a reader needs the same channel list in the same order. Item i
// of the k-th listed channel, k from 0, starts at byte (k * Count + i - 1) * Length * 4: with
// channels {2, 5}, Count 7 and Length 100, channel 5 starts at 2800.
QByteArray CurvesBlob(const std::vector<int> &Channels, int Count, int Length, const QString &Label, QString &Position,
                      const TCurveOf &CurveOf)
{
    TBlobWriter w;
    // The first factor is widened so that the whole product is computed in qsizetype, not int.
    w.Reserve(qsizetype(Channels.size()) * Count * Length * 4);
    for (int c : Channels)
        for (int i = 1; i <= Count; ++i) {
            // Set before CurveOf runs, so an exception from the callback is also reported against
            // this item. Channels and items are both counted from 1.
            Position = Label + QStringLiteral("%1/%2").arg(c).arg(i);
            WriteCurve(w, CurveOf(c, i), Length);
        }
    return w.Bytes();
}

QByteArray MembersBlob(const std::vector<int> &Channels, int Count, const QString &Label, QString &Position,
                       const TMembersOf &MembersOf)
{
    TBlobWriter w;
    for (int c : Channels)
        for (int g = 1; g <= Count; ++g) {
            Position = Label + QStringLiteral("%1/%2").arg(c).arg(g);
            // Kept in a local because the writer takes a pointer into it on the next line.
            const auto bytes = MembersOf(c, g).ToBytes();
            w.Bytes(bytes.data(), qsizetype(bytes.size()));
        }
    return w.Bytes();
}

void BoundStimulusValues(TScanStimBlock &Block)
{
    // The NaN test must come first: NaN compares false with both bounds, so clamp would hand it
    // back unchanged. Infinities end at the bound. At 1e6 the thousandths reach 1e9, which still
    // fits a signed 32-bit integer.
    const auto bounded = [](double Stored, float Default) {
        if (std::isnan(Stored)) return Default;
        return float(std::clamp(Stored, -kStimulusValueBound, kStimulusValueBound));
    };
    Block.SetDistortion(bounded(Block.Distortion(), 1.0f));
    Block.SetViewAngle(bounded(Block.ViewAngle(), 0.0f));
}

void WriteFixation(TDataSet &Checks, const TScanFixation &Fixation)
{
    Checks.FieldByName(QStringLiteral("FixRGB"))
        ->SetAsBlob(QByteArray(reinterpret_cast<const char *>(Fixation.FixRGB.data()), 3));
    Checks.FieldByName(QStringLiteral("FixType"))->SetAsInteger(Fixation.FixType);
    Checks.FieldByName(QStringLiteral("FixSize"))->SetAsInteger(Fixation.FixSize);
    Checks.FieldByName(QStringLiteral("FixPos"))->SetAsInteger(Fixation.FixPos);
}

void ReadFixation(TDataSet &Checks, TScanFixation &Fixation)
{
    // At most 3 bytes are copied, since a longer blob would overrun the array. A shorter or empty
    // one leaves the remaining colours as they were, which is 0 after ReadRowHeader has reset the
    // fixation.
    const QByteArray rgb = Checks.FieldByName(QStringLiteral("FixRGB"))->AsBlob();
    if (!rgb.isEmpty()) std::copy_n(rgb.constData(), std::min<qsizetype>(rgb.size(), 3), Fixation.FixRGB.begin());
    Fixation.FixType = uint8_t(Checks.FieldByName(QStringLiteral("FixType"))->AsInteger());
    Fixation.FixSize = uint8_t(Checks.FieldByName(QStringLiteral("FixSize"))->AsInteger());
    Fixation.FixPos = uint8_t(Checks.FieldByName(QStringLiteral("FixPos"))->AsInteger());
}

// The indexes of Counts must stay in step with ReadRowCounts and with the order WriteCheck passes.
// PowerFreq is written here but not returned by ReadRowCounts.
void WriteFilterSettings(TDataSet &Checks, const TRowCounts &Counts, float PowerFreq)
{
    Checks.FieldByName(QStringLiteral("Filter50Cnt"))->SetAsInteger(Counts[0]);
    Checks.FieldByName(QStringLiteral("Filter100Cnt"))->SetAsInteger(Counts[1]);
    Checks.FieldByName(QStringLiteral("PowerFreq"))->SetAsFloat(PowerFreq);
    Checks.FieldByName(QStringLiteral("SmoothCnt"))->SetAsInteger(Counts[2]);
    Checks.FieldByName(QStringLiteral("Inverted"))->SetAsInteger(Counts[3]);
}

TRowCounts ReadRowCounts(TDataSet &Checks)
{
    return {uint8_t(Checks.FieldByName(QStringLiteral("Filter50Cnt"))->AsInteger()),
            uint8_t(Checks.FieldByName(QStringLiteral("Filter100Cnt"))->AsInteger()),
            uint8_t(Checks.FieldByName(QStringLiteral("SmoothCnt"))->AsInteger()),
            uint8_t(Checks.FieldByName(QStringLiteral("Inverted"))->AsInteger())};
}

void WriteSearchRanges(TDataSet &Checks, const TScanSearchRanges &Ranges)
{
    // Packing takes window c before a, while unpacking hands back a before c. All of them are
    // floats, so a swapped pair would compile and silently exchange the windows.
    Checks.FieldByName(QStringLiteral("SrchSta"))->SetAsFloat(PackSearchTimes(Ranges.StartC, Ranges.StartA));
    Checks.FieldByName(QStringLiteral("SrchSea"))->SetAsFloat(PackSearchTimes(Ranges.EndC, Ranges.EndA));
    Checks.FieldByName(QStringLiteral("SrchStb"))->SetAsFloat(Ranges.StartB);
    Checks.FieldByName(QStringLiteral("SrchSeb"))->SetAsFloat(Ranges.EndB);
    Checks.FieldByName(QStringLiteral("SrchSd"))->SetAsFloat(Ranges.Delta);
}

void ReadSearchRanges(TDataSet &Checks, TScanSearchRanges &Ranges)
{
    UnpackSearchTimes(Checks.FieldByName(QStringLiteral("SrchSta"))->AsFloat(), Ranges.StartA, Ranges.StartC);
    UnpackSearchTimes(Checks.FieldByName(QStringLiteral("SrchSea"))->AsFloat(), Ranges.EndA, Ranges.EndC);
    Ranges.StartB = float(Checks.FieldByName(QStringLiteral("SrchStb"))->AsFloat());
    Ranges.EndB = float(Checks.FieldByName(QStringLiteral("SrchSeb"))->AsFloat());
    Ranges.Delta = float(Checks.FieldByName(QStringLiteral("SrchSd"))->AsFloat());
}

bool CheckInfo(TDataSet &Checks, QStringList &MemoLines, QString &LastError, uint32_t ModeMask,
               const TChannelsAndStimulator &ChannelsAndStimulator)
{
    // LastError is not cleared here, so a caller must go by the return value, not by whether the
    // text is empty.
    MemoLines.clear();
    try {
        const auto field = [&](const QString &Name) { return Checks.FieldByName(Name); };
        const uint32_t mask = uint32_t(field(QStringLiteral("ChanCtrl"))->AsInteger());
        if (mask == 0) {
            MemoLines << QStringLiteral("Check contains no valid data!");
            // An empty check counts as a successful read; only a failed one returns false.
            return true;
        }
        const uint16_t device = uint16_t(field(QStringLiteral("StimDevice"))->AsInteger());
        MemoLines << QStringLiteral("Parameter: ") + field(QStringLiteral("Res"))->AsString() +
                         QStringLiteral(" Segments, ") + QStringLiteral("Channels: ") +
                         ChannelsAndStimulator(Checks, mask, device);
        const uint32_t code = uint32_t(field(QStringLiteral("Mode"))->AsInteger()) & ModeMask;
        // The mode text is made last but goes in front of the parameter line.
        MemoLines.insert(0, ModeGen().ModeCodeToText(code, field(QStringLiteral("StimName"))->AsString()));
    } catch (const std::exception &e) {
        LastError = QStringLiteral("Extract check infos: ") + ErrorText(e);
        // Assigned, not appended, so no half-built summary is left when a later field fails.
        MemoLines = {QStringLiteral("Extracting check infos: Could not read from database")};
        return false;
    }
    return true;
}

} // namespace ScanStore
