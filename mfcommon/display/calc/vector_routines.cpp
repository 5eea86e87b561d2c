/*
 * Numeric helpers over double vectors, from range checks and sorting up to the rejection of
 * outlying curves. The curve routines validate the set through CheckVectors, then work sample by
 * sample: a column across all curves is copied out and handed to MedianValue or MeanValue.
 * BestOfCurve builds on these, repeating median, correlation and extrema search on a shrinking
 * copy of its input. No state is kept between calls.
 */
#include "mfcommon/display/calc/vector_routines.h"

#include "mfcommon/display/calc/calc_exception.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {
[[noreturn]] void InvalidParameter(const QString &text)
{
    throw EBaseException(TErrorID::erInvalidParameter, text);
}

void CheckHigh(const TDblVector &V, int High)
{
    // The size is widened to a signed type, so a High of -1 compares as -1 and not as a huge
    // unsigned number.
    if (High >= int64_t(V.size())) InvalidParameter(QStringLiteral("High: %1").arg(High));
}

TDblVector Column(const TMultipleDblVectors &Vectors, size_t j)
{
    TDblVector column(Vectors.size());
    for (size_t i = 0; i < Vectors.size(); ++i)
        column[i] = Vectors[i][j];
    return column;
}
} // namespace

void CheckIndexRange(int Low, int High, int &StartIdx, int &EndIdx, bool Clamp)
{
    // Must come before the clamp, which would leave -1 in place and let the range check reject it.
    if (EndIdx == -1) EndIdx = High;
    if (Clamp) {
        StartIdx = std::max(StartIdx, Low);
        EndIdx = std::min(EndIdx, High);
    }
    if (StartIdx < Low || StartIdx > High) InvalidParameter(QStringLiteral("StartIdx: %1").arg(StartIdx));
    if (EndIdx < Low || EndIdx > High) InvalidParameter(QStringLiteral("EndIdx: %1").arg(EndIdx));
    if (StartIdx > EndIdx) InvalidParameter(QStringLiteral("StartIdx (%1) > EndIdx (%2)").arg(StartIdx).arg(EndIdx));
}

void CheckIndexRange(int High, int &StartIdx, int &EndIdx, bool Clamp)
{
    CheckIndexRange(0, High, StartIdx, EndIdx, Clamp);
}

int64_t NextPowerOfTwo(bool StepUp, int64_t X)
{
    // The smallest int64_t has no positive counterpart, so negating it below would overflow.
    if (X == 0 || X == std::numeric_limits<int64_t>::min()) InvalidParameter(QStringLiteral("X: %1").arg(X));
    const uint64_t magnitude = uint64_t(X < 0 ? -X : X);
    // The bit width less one is floor(log2): 100 has 7 bits, so e is 6 and gives 64, or 128 with
    // StepUp. An exact 64 also steps up to 128.
    const int e = std::bit_width(magnitude) - 1 + (StepUp ? 1 : 0);
    if (e > 62) InvalidParameter(QStringLiteral("X: %1").arg(X));
    const int64_t power = int64_t(1) << e;
    return X < 0 ? -power : power;
}

double NextPowerOfBase(double Base, bool StepUp, double X)
{
    // The negated comparison also rejects a Base that is not a number.
    if (!(Base > 1) || !std::isfinite(Base)) InvalidParameter(QStringLiteral("Base"));
    const double magnitude = std::fabs(X);
    if (!(magnitude > 0) || !std::isfinite(magnitude)) InvalidParameter(QStringLiteral("X"));
    // The logarithm can land one power off near exact powers; the loops put it right.
    double e = std::floor(std::log(magnitude) / std::log(Base));
    while (std::pow(Base, e + 1) <= magnitude)
        e += 1;
    while (std::pow(Base, e) > magnitude)
        e -= 1;
    const double power = std::pow(Base, StepUp ? e + 1 : e);
    return X < 0 ? -power : power;
}

void SortVector(TDblVector &V, int High)
{
    CheckHigh(V, High);
    const int n = High + 1;
    int gap = 1;
    // Overshoots on purpose, as the loop below divides before its first pass: for n = 10 the gap
    // grows to 13, and the passes use 4 and 1.
    while (gap <= n)
        gap = gap * 3 + 1;
    do {
        gap /= 3;
        for (int i = gap; i < n; ++i) {
            const double value = V[i];
            int j = i;
            while (j >= gap && V[j - gap] > value) {
                V[j] = V[j - gap];
                j -= gap;
            }
            V[j] = value;
        }
    } while (gap > 1);
}

void GetExtremaInfo(const TDblVector &V, int High, int StartIdx, int EndIdx, TExtremaInfo &Info)
{
    // At least two elements are needed; BestOfCurve meets this by searching only while n > 1.
    if (EndIdx <= StartIdx || StartIdx >= High || StartIdx < 0)
        InvalidParameter(QStringLiteral("GetExtremaInfo [%1...%2]").arg(StartIdx).arg(EndIdx));
    CheckHigh(V, High);
    Info.MinValue = Info.MaxValue = V[StartIdx];
    Info.MinIdx = Info.MaxIdx = StartIdx;
    const int last = std::min(EndIdx, High);
    for (int i = StartIdx + 1; i <= last; ++i) {
        if (V[i] > Info.MaxValue) {
            Info.MaxValue = V[i];
            Info.MaxIdx = i;
        } else if (V[i] < Info.MinValue) {
            Info.MinValue = V[i];
            Info.MinIdx = i;
        }
    }
}

void GetExtremaInfo(const TDblVector &V, int High, TExtremaInfo &Info)
{
    GetExtremaInfo(V, High, 0, High, Info);
}

double MeanValue(const TDblVector &V, int High, int StartIdx, int EndIdx)
{
    CheckHigh(V, High);
    CheckIndexRange(High, StartIdx, EndIdx, false);
    const int n = EndIdx - StartIdx + 1;
    double sum = 0;
    // Dividing each term and not the total keeps the sum from overflowing on large samples.
    for (int i = StartIdx; i <= EndIdx; ++i)
        sum += V[i] / n;
    return sum;
}

double MedianValue(TDblVector &V, int High)
{
    if (High < 0) InvalidParameter(QStringLiteral("High: %1").arg(High));
    SortVector(V, High);
    const int n = High + 1;
    // For n = 5 this takes V[2]; for n = 4 it averages V[1] and V[2].
    return n % 2 ? V[(n - 1) / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

double CorrelationFactor(const TDblVector &A, const TDblVector &B, int StartIdx, int EndIdx)
{
    if (A.size() != B.size()) InvalidParameter(QStringLiteral("Length"));
    CheckIndexRange(int(A.size()) - 1, StartIdx, EndIdx, false);
    const int n = EndIdx - StartIdx + 1;
    double saa = 0, sbb = 0, sab = 0;
    for (int i = StartIdx; i <= EndIdx; ++i) {
        // The division by n cancels out in the final quotient; it only keeps the products small.
        const double a = A[i] / n;
        const double b = B[i] / n;
        saa += a * a;
        sbb += b * b;
        sab += a * b;
    }
    // Also catches a curve of zeros, for which the quotient would be 0 / 0.
    if (sab == 0) return 0;
    if (saa * sbb < 0) throw EBaseException(TErrorID::erInvalidOperation, QStringLiteral("CorrelationFactor"));
    return sab / std::sqrt(saa * sbb);
}

void CheckVectors(const TMultipleDblVectors &Vectors, uint16_t &Count, uint16_t &Length)
{
    if (Vectors.empty()) InvalidParameter(QStringLiteral("Vectors"));
    // The results are 16 bits wide; 65536 curves would come back as 0.
    if (Vectors.size() > 0xFFFF) InvalidParameter(QStringLiteral("Vectors: %1").arg(Vectors.size()));
    const size_t length = Vectors[0].size();
    if (length > 0xFFFF) InvalidParameter(QStringLiteral("Length: %1").arg(length));
    for (size_t i = 1; i < Vectors.size(); ++i)
        if (Vectors[i].size() != length) InvalidParameter(QStringLiteral("Length (0, %1)").arg(i));
    Count = uint16_t(Vectors.size());
    Length = uint16_t(length);
}

void MedianCurve(const TMultipleDblVectors &Vectors, TDblVector &Result)
{
    uint16_t count = 0, length = 0;
    CheckVectors(Vectors, count, length);
    Result.assign(length, 0);
    for (size_t j = 0; j < length; ++j) {
        // MedianValue sorts its argument, so it gets a copy and the input curves keep their order.
        TDblVector column = Column(Vectors, j);
        Result[j] = MedianValue(column, count - 1);
    }
}

void MeanCurve(const TMultipleDblVectors &Vectors, TDblVector &Result)
{
    uint16_t count = 0, length = 0;
    CheckVectors(Vectors, count, length);
    Result.assign(length, 0);
    for (size_t j = 0; j < length; ++j)
        Result[j] = MeanValue(Column(Vectors, j), count - 1, 0, -1);
}

void BestOfCurve(const TMultipleDblVectors &Vectors, int MinCount, TIntVector &Indices, double CorrelationFactor,
                 TDblVector &Result)
{
    Result.clear();
    uint16_t count = 0, length = 0;
    CheckVectors(Vectors, count, length);
    TMultipleDblVectors working = Vectors;
    Indices.resize(count);
    for (int i = 0; i < count; ++i)
        Indices[i] = i;
    // A correlation does not exceed 1 apart from rounding, so with this limit the trimming in
    // effect runs on to MinCount or to one curve.
    if (CorrelationFactor == 0) CorrelationFactor = 1;
    int n = count;
    while (n > 1) {
        // Taken afresh each round, so a curve already dropped no longer pulls the reference.
        TDblVector median;
        MedianCurve(working, median);
        TDblVector factors(n);
        // The :: reaches the function, which the parameter of the same name hides here.
        for (int i = 0; i < n; ++i)
            factors[i] = ::CorrelationFactor(median, working[i], 0, -1);
        TExtremaInfo info;
        GetExtremaInfo(factors, n - 1, info);
        if (info.MinValue > CorrelationFactor) break;
        // Both lists lose the same position, so Indices[i] keeps naming the input of working[i].
        // Dropping position 1 twice from 0, 1, 2, 3 leaves 0 and 3.
        working.erase(working.begin() + info.MinIdx);
        Indices.erase(Indices.begin() + info.MinIdx);
        --n;
        if (n == MinCount) break;
    }
    if (n > 1)
        MeanCurve(working, Result);
    else if (n == 1)
        Result = working[0];
    else
        throw EBaseException(TErrorID::erStructuralError);
}
