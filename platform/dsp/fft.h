#pragma once

#include <complex>
#include <vector>

// Real-input FFT on FFTW3. The transform is unnormalised: bin k is sum x[i] e^(-2 pi j k i / L).
// Data shorter than fftLength is padded with zeros; longer data raises EDspError.
std::vector<std::complex<double>> RealFft(const double *data, int count, int fftLength);
// The inverse of RealFft for a real signal of fftLength samples, divided by fftLength so that
// RealInverseFft(RealFft(x)) == x. Bins holds fftLength / 2 + 1 values.
std::vector<double> RealInverseFft(const std::vector<std::complex<double>> &bins, int fftLength);

// The smallest power of two >= n (1 for n <= 1).
int NextPowerOfTwo(int n);

// An in-place complex FFT on FFTW3 with a chosen exponent sign (-1: e^(-2 pi j k n / L),
// +1: e^(+2 pi j k n / L)), unnormalised. Plans are made once per length and sign for the whole
// process and reused, so setting the same length again costs nothing.
class TComplexFft
{
public:
    explicit TComplexFft(int sign);
    ~TComplexFft();
    TComplexFft(const TComplexFft &) = delete;
    TComplexFft &operator=(const TComplexFft &) = delete;

    // EDspError for a length below 1 or when the buffer cannot be allocated.
    void SetLength(int length);
    int Length() const { return m_length; }
    std::complex<double> *Data() { return m_data; }
    const std::complex<double> *Data() const { return m_data; }
    void Execute();

private:
    int m_sign;
    int m_length = 0;
    std::complex<double> *m_data = nullptr;
    void *m_plan = nullptr;
};
