#pragma once

#include "platform/delphi/exceptions.h"
#include "platform/dsp/fft.h"

#include <complex>
#include <functional>

// A length or handler the transform cannot work with; the text says which.
class EFastFourierError : public Exception
{
public:
    using Exception::Exception;
};

// A radix-2 complex FFT that fetches its input sample by sample through OnGetData. The forward
// direction has the positive exponent: X[k] = sum x[n] e^(+2 pi i n k / N).
class TDSXFastFourier
{
public:
    using TGetDataEvent = std::function<void(int Index, std::complex<double> &Value)>;

    TDSXFastFourier();

    int NumSamples() const { return m_numSamples; }
    int SampleCount() const { return m_numSamples; }
    // Reallocates the arrays; EFastFourierError when they cannot be allocated.
    void SetNumSamples(int N);

    // The unscaled transform; the sign of Angle chooses the direction (2 pi forward).
    void Transform(double Angle);
    // Forward transform with outputs 0..N/2-1 divided by N/2, so a sine of amplitude A at a
    // line below N/2 has magnitude A; the upper half is left unscaled.
    void Execute();
    // 0 outside 0..N-1 or before a transform.
    std::complex<double> GetOutput(int K) const;

    TGetDataEvent OnGetData;

private:
    TComplexFft &ForSign(int Sign) { return Sign > 0 ? m_positive : m_negative; }

    int m_numSamples = 0;
    TComplexFft m_positive{+1};
    TComplexFft m_negative{-1};
    const TComplexFft *m_output = nullptr;
};
