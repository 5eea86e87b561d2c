/*
 * Turns a recorded signal into one response curve per segment, either from kernel sums or by
 * folding a cyclic stimulus over its period. The kernel-sum routes check the lengths first, then
 * run AssembleResponse on a scratch curve to learn which sums it asks for, and compare the samples
 * those sums read with the recording. Segments that pass are assembled from real sums; a refused
 * one returns 0, and its curve, if it has one, is zeroed. FoldCycles stands apart from this: it
 * averages the signal cycle by cycle and raises an exception when its arguments break its rules.
 */
#include "mfcommon/core/modes/response_extraction.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/math/array_ops.h"
#include "mfcommon/core/modes/m_transform.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "platform/delphi/exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {
bool FirstOrder(const TMfMode &Mode)
{
    // A pattern or flicker flag makes a mode first order whatever its kernel bits say, so a single
    // sum serves it.
    return (Mode.Code & MfCode::KernelMask) == MfCode::KernelFirst || (Mode.Code & (MfCode::Pattern | MfCode::Flicker));
}

uint32_t Kind(const TMfMode &Mode)
{
    return Mode.Code & MfCode::KernelMask;
}

void Refuse(float *Curve, int CurveLen, const QString &Why, QStringList *Refusals = nullptr)
{
    // Cleared so that values from an earlier extraction cannot pass for a response; a null curve
    // or a length of zero only gets the message.
    if (Curve && CurveLen > 0) std::fill(Curve, Curve + CurveLen, 0.0f);
    const QString line = QStringLiteral("ExtractResponse refused: ") + Why;
    if (Refusals)
        Refusals->append(line);
    else
        WriteDebugLine(kLogADU, line);
}

// Why a segment's extraction cannot be served, or an empty text.
QString LengthProblem(const TMfMode &Mode, int Segment, int RespLen, int CurveLen, const float *Curve)
{
    // RequestsOf may run only on a mode and lengths that passed these checks, since it assembles
    // into a scratch curve of CurveLen values.
    if (Segment < 1 || size_t(Segment) > Mode.Shifts.size())
        return QStringLiteral("segment %1 outside 1..%2").arg(Segment).arg(Mode.Shifts.size());
    if (Mode.SeqLen < 1 || Mode.SeqLen > kSeqCapacity)
        return QStringLiteral("sequence length %1 outside 1..%2").arg(Mode.SeqLen).arg(kSeqCapacity);
    if (Mode.SamplesPerFrame < 1 || Mode.SamplesPerStep < 1)
        return QStringLiteral("samples per frame %1 and per step %2 must be positive")
            .arg(Mode.SamplesPerFrame)
            .arg(Mode.SamplesPerStep);
    if (!Curve || RespLen < 1 || CurveLen < RespLen)
        return QStringLiteral("response length %1 does not fit a curve of %2").arg(RespLen).arg(CurveLen);
    const uint32_t kind = Kind(Mode);
    // These kinds write two parts of RespLen values each, so a response length of 100 needs a
    // curve of at least 200.
    if (!FirstOrder(Mode) && (kind == MfCode::KernelSecond || kind == MfCode::KernelSokMc) && CurveLen < 2 * RespLen)
        return QStringLiteral("second-order curve of %1 shorter than twice the response length %2")
            .arg(CurveLen)
            .arg(RespLen);
    return QString();
}

// The sums a segment's assembly asks for, found on a scratch curve.
std::vector<TKernelRequest> RequestsOf(const TMfMode &Mode, int RespLen, int CurveLen)
{
    // Running the same AssembleResponse as the real extraction keeps this list in step with what
    // will be read. Neither segment nor offset enters, so one list serves a whole batch.
    TRecordingKernelSums recorder;
    std::vector<float> scratch(size_t(CurveLen), 0.0f);
    AssembleResponse(Mode, recorder, RespLen, CurveLen, scratch.data());
    return recorder.Requests();
}

// Why the sums would read outside the recording, or an empty text.
QString ReadProblem(const TMfMode &Mode, int Segment, int Offset, const std::vector<TKernelRequest> &Requests,
                    size_t DataLen)
{
    for (const TKernelRequest &request : Requests) {
        const TSampleRange range = KernelReadRange(Mode, Offset, request.C, request.Len);
        // An empty range reads nothing, so it cannot leave the recording.
        if (range.Last < range.First) continue;
        if (range.First < 0 || range.Last >= (long long)DataLen)
            return QStringLiteral("segment %1 at offset %2 reads samples %3..%4 of a recording of %5")
                .arg(Segment)
                .arg(Offset)
                .arg(range.First)
                .arg(range.Last)
                .arg(DataLen);
    }
    return QString();
}

void CheckFold(bool Holds, const char *Condition)
{
    // Broken arguments are raised, whereas a recording too short for the fold is answered with a
    // zeroed curve and 0.
    if (!Holds) throw EAssertionFailed(QStringLiteral("Assertion failed: %1 (Modegen)").arg(QLatin1String(Condition)));
}
} // namespace

// In a curve of 2 x len, the second-order kinds put the second-order part in the first half and
// the first-order part in the second half.
void AssembleResponse(const TMfMode &Mode, TKernelSums &Sums, int RespLen, int CurveLen, float *Curve)
{
    const int len = RespLen;
    const int total = CurveLen;
    const uint32_t kind = Kind(Mode);
    if (FirstOrder(Mode)) {
        Sums.Kernel(0, 0, len, Curve);
    } else if (kind == MfCode::KernelSecond) {
        const int e = Mode.SamplesPerFrame;
        // Both raw sums are fetched first; the shifted one is then replaced in place by half the
        // difference between the first-order value and the shifted sum one frame later.
        Sums.Kernel(0, 0, len, Curve + len);
        Sums.Kernel(-Mode.SokShift, Mode.SokFrameIdx * e, len, Curve);
        // Rising order: each value reads a later one not yet overwritten.
        for (int i = 0; i < len - e; ++i)
            Curve[i] = (Curve[len + i] - Curve[e + i]) / 2;
        // The last e values have no partner one frame later, so they repeat the last computed one:
        // with len 50 and e 13, indexes 37 to 49 take the value at 36.
        if (e > 0 && len - e - 1 >= 0) std::fill(Curve + len - e, Curve + len, Curve[len - e - 1]);
    } else if (kind == MfCode::KernelSokMc) {
        std::vector<float> kept;
        const std::vector<float> tree = TModeGen::CorrelateKernelTree(Mode, Sums, len, 0, 1, &kept);
        std::copy(tree.begin(), tree.begin() + std::min<size_t>(tree.size(), size_t(len)), Curve + total - len);
        if (kept.size() >= size_t(len)) {
            // The kept sub-kernel becomes the second-order half and is also added, unshifted, to
            // the first-order half.
            std::copy(kept.begin(), kept.begin() + len, Curve);
            for (int i = 0; i < len; ++i)
                Curve[len + i] += Curve[i];
        } else {
            // Without a kept sub-kernel the first half holds no second-order part.
            std::fill(Curve, Curve + len, 0.0f);
        }
    }
    // A sequence of 511 steps gives d = 256. With d at zero the sums are left unscaled rather than
    // divided by it.
    const int d = (Mode.SeqLen + 1) / 2;
    if (d == 0) return;
    for (int i = total - len; i < total; ++i)
        Curve[i] = float(double(Curve[i]) / d);
    if (len != total) {
        for (int i = 0; i < len; ++i)
            Curve[i] = float(double(Curve[i]) * 2 / d);
    }
}

// Adds the kernels linked through Mode.KernRows to the sum for Key: a row holds a key and the key
// of its child, and a child is added s samples later than its parent. With RespLen 100 and s 30,
// the root and its child cover 100 samples, the levels below 70, 40 and 10. A branch ends at a key
// without a row or child, or when the rest is no longer than one step.
std::vector<float> TModeGen::CorrelateKernelTree(const TMfMode &Mode, TKernelSums &Sums, int RespLen, int Key,
                                                 int Depth, std::vector<float> *KeptSubKernel)
{
    const int s = Mode.SamplesPerStep;
    const int n = RespLen - (Depth - 1) * s;
    if (n < 1) return {};
    // Two levels mean that n exceeds one step; with n and s both 30, a child shifted by s would
    // have no sample to land on.
    const int levels = s > 0 ? std::min(2, (n + s - 1) / s) : 1;
    int row = -1;
    if (Key == 0) {
        row = 0;
    } else {
        // The search runs to the end, so of several rows with this key the last one counts.
        for (int r = 0; r < int(Mode.KernRows.size()); ++r)
            if (Mode.KernRows[size_t(r)][0] == Key) row = r;
    }
    std::vector<float> values(static_cast<size_t>(n));
    Sums.Kernel(Key, 0, n, values.data());
    if (row < 0 || levels != 2) return values;
    const int child = Mode.KernRows[size_t(row)][1];
    if (child <= 0) return values;
    const bool root = row == 0;
    // The root hands on depth 1 so that its child has the full length AssembleResponse needs for
    // the second-order half; deeper levels lose s samples each, which the shift would push past
    // the end anyway.
    std::vector<float> sub = CorrelateKernelTree(Mode, Sums, RespLen, child, root ? 1 : Depth + 1);
    for (int j = 0; j + s < n && j < int(sub.size()); ++j)
        values[size_t(s + j)] += sub[size_t(j)];
    // Moved out only after the loop above has added it, since sub can no longer be relied on
    // afterwards.
    if (root && KeptSubKernel) *KeptSubKernel = std::move(sub);
    return values;
}

int TModeGen::ExtractResponse(int Segment, int Offset, int RespLen, int CurveLen, float *Curve,
                              std::span<const float> Data) const
{
    return ExtractResponse(CurrentMode(), Segment, Offset, RespLen, CurveLen, Curve, Data);
}

int TModeGen::ExtractResponse(const TMfMode &Mode, int Segment, int Offset, int RespLen, int CurveLen, float *Curve,
                              std::span<const float> Data)
{
    QString problem = LengthProblem(Mode, Segment, RespLen, CurveLen, Curve);
    // The read check needs the list from RequestsOf, which in turn needs lengths that fit, so the
    // order of the two checks matters.
    if (problem.isEmpty())
        problem = ReadProblem(Mode, Segment, Offset, RequestsOf(Mode, RespLen, CurveLen), Data.size());
    if (!problem.isEmpty()) {
        Refuse(Curve, CurveLen, problem);
        return 0;
    }
    TDirectKernelSums sums(Mode, Segment, Offset, Data);
    AssembleResponse(Mode, sums, RespLen, CurveLen, Curve);
    return CurveLen;
}

std::vector<int> TModeGen::ExtractResponses(const TResponseBatch &Batch) const
{
    return ExtractResponses(CurrentMode(), Batch);
}

// Works in three passes: decide which segments can be served, hand their sums to the fast
// transform, then assemble. A refused segment does not stop the others; its result stays 0, while
// a served one gets CurveLen.
std::vector<int> TModeGen::ExtractResponses(const TMfMode &Mode, const TResponseBatch &Batch)
{
    const int count = int(std::min(Mode.Shifts.size(), Batch.Curves.size()));
    std::vector<int> results(static_cast<size_t>(count), 0);
    auto offsetOf = [&](int segment) {
        return size_t(segment - 1) < Batch.Offsets.size() ? Batch.Offsets[size_t(segment - 1)] : 0;
    };
    // Every segment asks for the same sums, at its own shift and offset; found once the
    // lengths are known to fit.
    std::vector<TKernelRequest> requests;
    bool found = false;
    std::vector<bool> served(static_cast<size_t>(count), false);
    for (int segment = 1; segment <= count; ++segment) {
        float *curve = Batch.Curves[size_t(segment - 1)];
        QString problem = LengthProblem(Mode, segment, Batch.RespLen, Batch.CurveLen, curve);
        if (problem.isEmpty()) {
            if (!found) requests = RequestsOf(Mode, Batch.RespLen, Batch.CurveLen);
            found = true;
            problem = ReadProblem(Mode, segment, offsetOf(segment), requests, Batch.Data.size());
        }
        if (problem.isEmpty())
            served[size_t(segment - 1)] = true;
        else
            Refuse(curve, Batch.CurveLen, problem, Batch.Refusals);
    }

    std::unique_ptr<TMTransformSums> fast;
    if (Batch.Path == TKernelPath::Fast) {
        // The transform receives the requests of all served segments before Compute, and Compute
        // runs before any assembly. If it is not usable, the pointer is reset and assembly goes on
        // without it.
        fast = std::make_unique<TMTransformSums>(Mode, Batch.Data);
        if (fast->Usable()) {
            for (int segment = 1; segment <= count; ++segment)
                if (served[size_t(segment - 1)])
                    for (const TKernelRequest &request : requests)
                        fast->Request(segment, offsetOf(segment), request);
            fast->Compute();
        } else {
            fast.reset();
        }
    }
    for (int segment = 1; segment <= count; ++segment) {
        if (served[size_t(segment - 1)]) {
            TBatchKernelSums sums(fast.get(), Mode, segment, offsetOf(segment), Batch.Data);
            AssembleResponse(Mode, sums, Batch.RespLen, Batch.CurveLen, Batch.Curves[size_t(segment - 1)]);
            results[size_t(segment - 1)] = Batch.CurveLen;
        }
        // Refused segments are reported as well, so the caller sees each number up to count.
        if (Batch.Progress) Batch.Progress(segment);
    }
    return results;
}

int TModeGen::FoldCycles(int Segment, std::span<const float> Data, int Flags, int Points, int CurveLen,
                         float *Curve) const
{
    return FoldCycles(CurrentMode(), Segment, Data, Flags, Points, CurveLen, Curve);
}

// Averages f = |shift| stimulus cycles, spread over b0 x l samples, into one cycle of b0 bins.
// Unless f equals l, a cycle is not b0 samples long, so u gains |f - l| per sample and one bin is
// skipped or repeated whenever it reaches l. Taking b0 5, l 10 and f 12 as an example, that
// happens 50 x 2 / 10 = 10 times; 50 samples then make 60 entries, 12 per bin, which is why
// dividing by f gives the mean.
int TModeGen::FoldCycles(const TMfMode &Mode, int Segment, std::span<const float> Data, int Flags, int Points,
                         int CurveLen, float *Curve)
{
    const int b0 = Mode.SamplesPerFrame;
    const bool second = Flags & 2;
    // The averaged cycle is written three times in a row, hence the factor 3.
    CheckFold(Points == 3 * b0, "points = 3 x samples per frame");
    CheckFold(second ? CurveLen == 2 * Points : CurveLen >= Points, "curve length fits the points");
    CheckFold(Curve != nullptr || CurveLen == 0, "a curve");
    CheckFold(Segment >= 1 && size_t(Segment) <= Mode.Shifts.size(), "segment of the mode");

    const int l = kCycleSeqLen;
    const int shift = Mode.Shifts[size_t(Segment - 1)];
    const int f = std::abs(shift);
    const long long n = (long long)b0 * l;
    // f divides the bins at the end, so a zero shift has no mean to give.
    if (n <= 0 || f == 0) {
        std::fill(Curve, Curve + CurveLen, 0.0f);
        return 0;
    }
    // Beyond twice the sequence a cycle would skip more than one bin per sample.
    if (f > 2 * l) {
        std::fill(Curve, Curve + CurveLen, 0.0f);
        WriteDebugLine(kLogADU, QStringLiteral("FoldCycles refused: segment %1 has the shift %2 beyond %3")
                                    .arg(Segment)
                                    .arg(shift)
                                    .arg(2 * l));
        return 0;
    }
    // An inverted segment flickers half a cycle ahead.
    const long long start = (long long)Mode.LeadInSteps * b0 - (shift < 0 ? 33 : 0);
    if (start < 0 || start + n > (long long)Data.size()) {
        std::fill(Curve, Curve + CurveLen, 0.0f);
        WriteDebugLine(kLogADU, QStringLiteral("FoldCycles refused: segment %1 folds samples %2..%3 of a "
                                               "recording of %4")
                                    .arg(Segment)
                                    .arg(start)
                                    .arg(start + n - 1)
                                    .arg(Data.size()));
        return 0;
    }

    // Since f is at most 2 x l, h is at most l; u therefore passes l no more than once per sample,
    // and one subtraction brings it back into range.
    const int h = std::abs(f - l);
    // Bins count from 1; index 0 stays unused.
    std::vector<double> acc(size_t(b0) + 1, 0.0);
    const float *x = Data.data() + start;
    int u = f > kCycleSeqLen ? l - 1 : 0;
    int b = 1;
    for (long long j = 1; j <= n; ++j) {
        const double v = x[j - 1];
        acc[size_t(b)] += v;
        ++b;
        u += h;
        if (u >= l) {
            u -= l;
            if (f > l) {
                // Shorter cycles: the bin the cycle skips takes the mean of its neighbours.
                if (b > b0) b = 1;
                // j counts from 1, so x[j] is the following sample; it is read only while j < n,
                // inside the range checked above.
                acc[size_t(b)] += j < n ? (v + x[j]) / 2 : v / 2;
                ++b;
            } else {
                // Longer cycles: the sample is taken out again and its bin repeats.
                --b;
                acc[size_t(b)] -= v;
            }
        }
        // The wrap has to wait until here, because the --b above must lead back to the bin that
        // has just taken v.
        if (b > b0) b = 1;
    }
    // With flag 2 the cycles go to the second half, and the first half is not written here.
    float *out = Curve + (second ? Points : 0);
    for (int k = 0; k < b0; ++k)
        out[k] = float(acc[size_t(k + 1)] / f);
    RemoveMean(out, b0);
    std::copy(out, out + b0, out + b0);
    std::copy(out, out + b0, out + 2 * b0);
    return CurveLen;
}
