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
