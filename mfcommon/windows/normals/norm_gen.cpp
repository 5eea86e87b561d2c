/*
 * Works out normal values from collected examination records and supplies the keys and matching
 * rules for the rows they go into. ComputeNormGenStats reduces the records to four vectors per
 * kind in left-eye orientation, and MirrorNormGenStats rearranges such a result for the right eye.
 * The other functions look up the stored kinds, compare devices, recognise left eyes and build key
 * texts. They share nothing but constant tables.
 */
#include "mfcommon/windows/normals/norm_gen.h"

#include "mfcommon/display/fieldmap/comb_types.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mfwindows {

namespace {

// The N2 amplitude and peak time have no value type of their own here and are not stored.
constexpr TNormGenKind kKinds[] = {
    {0, 1, "V"}, {1, 2, "V"}, {3, 10, "s"}, {4, 11, "s"}, {6, 20, "V"}, {7, 30, "V"}, {10, 31, "V"}, {13, 32, "V"},
};

// Indexed by value definition minus 1.
const char *const kValDefNames[] = {"Mean", "Min", "Max", "SDev"};

// The horizontal mirror of the segment view.
constexpr int kMirrorHorizontal = 0;

} // namespace

void ComputeNormGenStats(std::span<const TNormGenRecord> Records, int Kind, int SegCount, int CenterSeg,
                         bool MinMaxViaSDev, TNormGenStats &Stats)
{
    // The extremes are reset before the test for an empty list, so without records they read as
    // none while the four vectors keep their contents.
    Stats.MinRecord = -1;
    Stats.MaxRecord = -1;
    Stats.MinValue = 0;
    Stats.MaxValue = 0;
    const size_t n = Records.size();
    if (n == 0) return;
    SegCount = std::clamp(SegCount, 0, kNormGenSegments);
    for (int s = 1; s <= SegCount; ++s) {
        const size_t i = size_t(s - 1);
        float min = std::numeric_limits<float>::infinity();
        float max = 0;
        int minRecord = -1, maxRecord = -1;
        double sum = 0;
        for (size_t r = 0; r < n; ++r) {
            const float v = Records[r].Value(s, Kind);
            if (v < min) {
                min = v;
                minRecord = int(r);
            }
            if (v > max) {
                max = v;
                maxRecord = int(r);
            }
            sum += v;
        }
        const double mean = sum / double(n);
        double squares = 0;
        for (size_t r = 0; r < n; ++r) {
            const double d = double(Records[r].Value(s, Kind)) - mean;
            squares += d * d;
        }
        // Divides by n, not n - 1, so a single record gives 0.
        const double sdev = std::sqrt(squares / double(n));
        if (s == CenterSeg) {
            Stats.MinRecord = minRecord;
            Stats.MaxRecord = maxRecord;
            // Without a record below infinity, min would still be infinite, so 0 is reported.
            Stats.MinValue = minRecord >= 0 ? min : 0.0f;
            Stats.MaxValue = max;
        }
        Stats.Mean[i] = float(mean);
        Stats.SDev[i] = float(sdev);
        // For the values 1 and 5 the mean is 3 and the deviation 2, so the limits become -1 and 7
        // instead of 1 and 5.
        if (MinMaxViaSDev) {
            Stats.Min[i] = float(mean - 2 * sdev);
            Stats.Max[i] = float(mean + 2 * sdev);
        } else {
            Stats.Min[i] = min;
            Stats.Max[i] = max;
        }
    }
}

// Left and Right have to be different objects, since a mirror in place would overwrite segments
// not yet read. Only the four vectors are carried over; the extremes and their records in Right
// stay untouched.
void MirrorNormGenStats(const TNormGenStats &Left, int Res, int SegCount, TNormGenStats &Right)
{
    SegCount = std::clamp(SegCount, 0, kNormGenSegments);
    const TRes res = TRes(std::clamp(Res, 0, int(Res241)));
    for (int s = 1; s <= SegCount; ++s) {
        const int m = MirroredCombOf(res, kMirrorHorizontal, s);
        // A mirror number outside the vectors is skipped, as it would index past their ends.
        if (m < 1 || m > kNormGenSegments) continue;
        const size_t from = size_t(s - 1), to = size_t(m - 1);
        Right.Min[to] = Left.Min[from];
        Right.Max[to] = Left.Max[from];
        Right.Mean[to] = Left.Mean[from];
        Right.SDev[to] = Left.SDev[from];
    }
}

std::span<const TNormGenKind> NormGenKinds()
{
    return kKinds;
}

const TNormGenKind *NormGenKindOf(int Kind)
{
    // The result points into the constant table, so it stays valid and the caller must not free
    // it.
    for (const TNormGenKind &k : kKinds)
        if (k.Kind == Kind) return &k;
    return nullptr;
}

bool NormGenIsLeftEye(const QString &ChannelName)
{
    return ChannelName == QLatin1String("OS") || ChannelName.startsWith(u'L');
}

bool NormGenDevicesMatch(int A, int B)
{
    // Codes 3 and 7 match, 16 and 32 do not.
    return (A < 16 && B < 16) || A == B;
}

QString NormGenRowId(int SegCount, const QString &Eye, int ValDef)
{
    // Another value definition leaves the name empty, so the id ends in "_".
    const QString name = ValDef >= 1 && ValDef <= 4 ? QLatin1String(kValDefNames[ValDef - 1]) : QString();
    return QStringLiteral("Mon") + QString::number(SegCount) + u'_' + Eye + u'_' + name;
}

QString NormGenFreeKey(const QString &Text, int RecordCount, int FieldSize)
{
    const QString suffix = QStringLiteral(" NC:") + QString::number(RecordCount);
    if (FieldSize <= 0) return Text + suffix;
    // Text gives way so that the count survives: with 20 characters and 12 records the suffix
    // takes 6 and Text keeps at most 14.
    return Text.left(std::max<qsizetype>(FieldSize - suffix.size(), 0)) + suffix;
}

} // namespace mfwindows
