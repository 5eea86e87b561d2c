/*
 * Transforms complex samples with a radix-2 fast Fourier transform and derives magnitudes, phases
 * and a main frequency from the outcome. Analyse chooses a power-of-two size, clears the work
 * vectors and calls Transform, which works in place on them. The getters read those same vectors,
 * so they describe the latest Analyse call, and a new call overwrites what they would return. As a
 * singleton the object shares this state among all its users.
 */
#include "mfcommon/display/calc/fourier_analysis.h"

#include "mfcommon/display/calc/calc_exception.h"
#include "mfcommon/display/calc/vector_routines.h"
#include "platform/delphi/delphi_math.h"

#include <cmath>
#include <numbers>

namespace {
// Lengths, indices and bit counts are 16-bit values.
constexpr int kMaxCount = 0xFFFF;
// The largest power of two that fits into 16 bits; the next one, 65536, would become 0 as a
// uint16_t.
constexpr int kMaxTransform = 0x8000;

[[noreturn]] void InvalidParameter(const QString &text)
{
    throw EBaseFourierAnalysis(TErrorID::erInvalidParameter, text);
}
} // namespace

TFourierAnalysis &FourierAnalysis()
{
    return TBaseSingleton::Instance<TFourierAnalysis>();
}

void TFourierAnalysis::InitInstance()
{
    m_n = 0;
}

void TFourierAnalysis::DoneInstance()
{
    ReleaseVector(m_real);
    ReleaseVector(m_imag);
}

int TFourierAnalysis::GetTransformSize(int Count, int &Factor, double SampleDistance, double FrequencyDistance) const
{
    if (Count < 1 || Count > kMaxCount) InvalidParameter(QStringLiteral("Count: %1").arg(Count));
    if (!IsPowerOfTwo(Count)) Count = int(NextPowerOfTwo(true, Count));
    if (Count > kMaxTransform) InvalidParameter(QStringLiteral("N: %1").arg(Count));
    Factor = 1;
    if (SampleDistance > 0 && FrequencyDistance > 0) {
        while (FrequencyOf(1, Factor * Count, SampleDistance) > FrequencyDistance) {
            // Tested before doubling, so a resolution that would need more than 32768 points
            // raises an error instead of returning a coarser one.
            if (Factor * Count * 2 > kMaxTransform)
                InvalidParameter(QStringLiteral("FrequencyDistance: N above %1").arg(kMaxTransform));
            Factor *= 2;
        }
    }
    return Count * Factor;
}

void TFourierAnalysis::SetSize(int Length)
{
    if (Length < 0 || Length > kMaxTransform) InvalidParameter(QStringLiteral("N: %1").arg(Length));
    m_n = Length;
    // The zeros matter: Transform fills just the slots of existing samples, and the rest must be
    // zero to act as padding.
    m_real.assign(size_t(Length), 0);
    m_imag.assign(size_t(Length), 0);
}

void TFourierAnalysis::Analyse(const TDblVector &ValuesReal, const TDblVector &ValuesImag, double SampleDistance,
                               double FrequencyDistance)
{
    if (ValuesReal.size() != ValuesImag.size())
        throw ESpecialFourierAnalysis(QStringLiteral("High(ValuesReal) = High(ValuesImag)"));
    if (SampleDistance < 0) InvalidParameter(QStringLiteral("SampleDistance"));
    if (FrequencyDistance < 0) InvalidParameter(QStringLiteral("FrequencyDistance"));
    if (ValuesReal.empty()) InvalidParameter(QStringLiteral("Count: 0"));
    int factor = 1;
    // The size is cut to 65536 so that the conversion to int cannot overflow, while a vector that
    // is too long still fails the limit check.
    const int n = GetTransformSize(int(std::min<size_t>(ValuesReal.size(), kMaxCount + 1)), factor, SampleDistance,
                                   FrequencyDistance);
    SetSize(n);
    const int high = int(ValuesReal.size()) - 1;
    Transform(ValuesReal, high, ValuesImag, high, 2 * std::numbers::pi);
    const int d = n / factor;
    for (int k = 0; k < d; ++k) {
        m_real[k] /= d;
        m_imag[k] /= d;
    }
}

void TFourierAnalysis::Transform(const TDblVector &ValuesReal, int HighReal, const TDblVector &ValuesImag, int HighImag,
                                 double Angle)
{
    const int n = m_n;
    if (!IsPowerOfTwo(n)) return;
    // A High below n keeps each reversed index inside the work vectors, and the tests against the
    // sizes keep the reads inside the inputs.
    if (HighReal != HighImag || HighReal >= n || HighReal >= int(ValuesReal.size()) ||
        HighImag >= int(ValuesImag.size()))
        InvalidParameter(QStringLiteral("High: %1").arg(HighReal));
    const int bits = Log2OfPower(uint16_t(n));
    for (int i = 0; i <= HighReal; ++i) {
        // The samples are stored in bit-reversed order so that the passes below can work in place.
        // For n = 8 sample 1 goes to slot 4 and sample 3 to slot 6.
        const int r = ReverseBits(i, bits);
        m_real[r] = ValuesReal[i];
        m_imag[r] = ValuesImag[i];
    }
    double *xr = m_real.data();
    double *xi = m_imag.data();
    // Each pass joins pairs of blocks of length half into blocks of length step, until one block
    // covers all n values.
    for (int half = 1, step = 2; step <= n; half = step, step *= 2) {
        const double theta = Angle / step;
        const double s = std::sin(theta / 2);
        // This equals 1 - cos(theta), but going through the half angle avoids subtracting two
        // nearly equal numbers when theta is small.
        const double alpha = 2 * s * s;
        const double beta = std::sin(theta);
        for (int k = 0; k < n; k += step) {
            double wr = 1, wi = 0;
            for (int m = k; m < k + half; ++m) {
                const int j = m + half;
                // Both products are taken before slot j is overwritten, and slot j is written
                // before slot m changes, because each step needs the old values.
                const double tr = wr * xr[j] - wi * xi[j];
                const double ti = wr * xi[j] + wi * xr[j];
                xr[j] = xr[m] - tr;
                xi[j] = xi[m] - ti;
                xr[m] += tr;
                xi[m] += ti;
                // Turns the factor by theta without calling sin and cos again. Both parts need the
                // old wr and wi, hence the temporaries. For step 4 alpha and beta are 1, and (1,
                // 0) becomes (0, 1).
                const double nr = wr - (alpha * wr + beta * wi);
                const double ni = wi - (alpha * wi - beta * wr);
                wr = nr;
                wi = ni;
            }
        }
    }
    for (int k = HighReal + 1; k < n; ++k)
        xr[k] = xi[k] = 0;
}

void TFourierAnalysis::GetMagnitudes(TDblVector &V) const
{
    V.resize(m_real.size());
    for (size_t k = 0; k < V.size(); ++k)
        V[k] = Magnitude(m_real[k], m_imag[k]);
}

void TFourierAnalysis::GetPhases(TDblVector &V) const
{
    V.resize(m_real.size());
    for (size_t k = 0; k < V.size(); ++k)
        V[k] = PhaseAngle(m_real[k], m_imag[k]);
}

double TFourierAnalysis::FrequencyOf(int Index, int Size, double SampleDistance)
{
    // The negated test also catches NaN, so an unusable distance gives 0 rather than a division by
    // zero.
    if (Size == 0 || !(SampleDistance > 0)) return 0;
    return double(Index) / Size / SampleDistance;
}

// Looks for the largest magnitude behind StartIdx, up to half the size. A peak whose period,
// counted in samples, reaches half the size is passed over, and the search goes on behind it. With
// 1024 points a period of 512 samples is passed over and one of 341 is accepted. Info keeps the
// extremes of the last search.
double TFourierAnalysis::GetMainFrequency(int StartIdx, TExtremaInfo &Info, double SampleDistance) const
{
    if (!(SampleDistance > 0)) InvalidParameter(QStringLiteral("SampleDistance"));
    if (StartIdx < 0) InvalidParameter(QStringLiteral("StartIdx: %1").arg(StartIdx));
    TDblVector magnitudes;
    GetMagnitudes(magnitudes);
    const int halfN = m_n / 2;
    double f = 0;
    do {
        GetExtremaInfo(magnitudes, m_n - 1, StartIdx + 1, halfN, Info);
        StartIdx = Info.MaxIdx;
        f = GetFrequency(Info.MaxIdx, SampleDistance);
    } while (Round(1 / f / SampleDistance) >= halfN);
    return f;
}

bool TFourierAnalysis::IsPowerOfTwo(int Value)
{
    // Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, but 12 & 11 is 8. The
    // value 1 does not count as one here.
    return Value >= 2 && Value <= kMaxTransform && (Value & (Value - 1)) == 0;
}

int TFourierAnalysis::Log2OfPower(uint16_t Value)
{
    // Without this exit the loop would find no set bit to stop at.
    if (Value == 0) return 1;
    int bit = 0;
    while (!(Value & (1u << bit)))
        ++bit;
    return bit;
}

int TFourierAnalysis::ReverseBits(int Index, int Bits)
{
    int result = 0;
    for (int b = 0; b < Bits; ++b) {
        // Moves the lowest bit of Index to the end of result: index 3 with 3 bits gives 1, 3 and
        // then 6.
        result = (result << 1) | (Index & 1);
        Index >>= 1;
    }
    return result;
}

double TFourierAnalysis::Magnitude(double Re, double Im)
{
    return std::sqrt(Re * Re + Im * Im);
}

// Gives the angle in the range from 0 up to 2 pi. The arctangent of the absolute values yields an
// angle in the first quadrant, which the signs then place: (1, -1) gives 2 pi - pi / 4, and (-1,
// 0) gives pi.
double TFourierAnalysis::PhaseAngle(double Re, double Im)
{
    constexpr double pi = std::numbers::pi;
    // Handled apart because the quotient below would divide by zero.
    if (Re == 0) {
        if (Im == 0) return 0;
        return Im > 0 ? pi / 2 : 3 * pi / 2;
    }
    const double a = std::atan(std::fabs(Im) / std::fabs(Re));
    if (Re > 0) return Im >= 0 ? a : 2 * pi - a;
    return Im > 0 ? pi - a : pi + a;
}
