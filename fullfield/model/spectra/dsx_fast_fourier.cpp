/*
 * Runs a complex FFT in either direction on samples fetched through a callback, and remembers
 * which direction ran last for GetOutput. The callback and a valid length must be set before
 * Execute or Transform, and setting the length discards the result.
 */
#include "fullfield/model/spectra/dsx_fast_fourier.h"

#include "platform/dsp/dsp_error.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>

namespace {
const QString kNoMemoryText = QStringLiteral("Could not allocate memory for complex arrays");
const QString kNotPowerOfTwoText = QStringLiteral("NumSamples is not a positive integer power of 2");
const QString kNoHandlerText = QStringLiteral("You must specify an OnGetData handler");

// The length is checked as the 16-bit number it always was: 2, 4, ..., 32768.
bool IsValidLength(int N)
{
    // The cast wraps large values, 65538 to 2, and the comparison with N rejects them. A power of
    // two has a single bit: 8 & 7 is 0, while 12 & 11 is 8.
    const auto n16 = uint16_t(N);
    return int(n16) == N && n16 > 1 && (n16 & (n16 - 1)) == 0;
}
} // namespace

TDSXFastFourier::TDSXFastFourier()
{
    SetNumSamples(128);
}

void TDSXFastFourier::SetNumSamples(int N)
{
    m_numSamples = N;
    // The old result is dropped before the resize. A length below 1 is stored without complaint
    // and refused later by Transform.
    m_output = nullptr;
    if (N < 1) return;
    try {
        m_positive.SetLength(N);
    } catch (const EDspError &) {
        throw EFastFourierError(kNoMemoryText);
    } catch (const std::bad_alloc &) {
        throw EFastFourierError(kNoMemoryText);
    }
}

void TDSXFastFourier::Transform(double Angle)
{
    const int n = m_numSamples;
    if (!IsValidLength(n)) throw EFastFourierError(kNotPowerOfTwoText);
    if (!OnGetData) throw EFastFourierError(kNoHandlerText);
    // SetNumSamples sizes only the positive direction, so the chosen one is sized here.
    TComplexFft &fft = ForSign(Angle < 0 ? -1 : +1);
    try {
        fft.SetLength(n);
    } catch (const EDspError &) {
        throw EFastFourierError(kNoMemoryText);
    } catch (const std::bad_alloc &) {
        throw EFastFourierError(kNoMemoryText);
    }
    std::complex<double> *data = fft.Data();
    for (int i = 0; i < n; ++i) {
        std::complex<double> value;
        OnGetData(i, value);
        data[i] = value;
    }
    fft.Execute();
    m_output = &fft;
}

void TDSXFastFourier::Execute()
{
    Transform(2 * std::numbers::pi);
    // With 8 samples, outputs 0 to 3 are divided by 4; a constant input of 1 therefore reads 2 at
    // output 0.
    const int half = m_numSamples / 2;
    std::complex<double> *data = ForSign(+1).Data();
    for (int k = 0; k < half; ++k)
        data[k] /= double(half);
}

std::complex<double> TDSXFastFourier::GetOutput(int K) const
{
    if (!m_output || K < 0 || K >= m_output->Length()) return {};
    return m_output->Data()[K];
}
