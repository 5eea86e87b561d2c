/*
 * Runs one-off transforms of real signals and repeated in-place transforms of complex ones. The
 * real functions make a plan, copy the data in, execute, copy the result out and destroy the plan
 * on each call. TComplexFft instead keeps its buffer and borrows a plan from a process-wide map,
 * so the order is SetLength, fill Data(), then Execute. Planning and plan destruction go through
 * one mutex, while execution takes no lock.
 */
#include "platform/dsp/fft.h"

#include "platform/dsp/dsp_error.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {
// FFTW's planner is not thread-safe; executing a plan is.
std::mutex &PlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Memory from fftw_malloc has to go back through fftw_free, so unique_ptr's default delete would
// be wrong here.
struct TFftwFree
{
    void operator()(void *p) const { fftw_free(p); }
};

void CheckLength(int fftLength)
{
    if (fftLength < 1) throw EDspError(QStringLiteral("FFT length %1 is not positive").arg(fftLength));
}
} // namespace

int NextPowerOfTwo(int n)
{
    // Doubles from 1 until n is reached: 5 goes 1, 2, 4, 8, and 8 stays 8.
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

std::vector<std::complex<double>> RealFft(const double *data, int count, int fftLength)
{
    CheckLength(fftLength);
    if (count < 0 || count > fftLength)
        throw EDspError(QStringLiteral("%1 samples do not fit an FFT of length %2").arg(count).arg(fftLength));
    // The spectrum of real input is conjugate-symmetric, so bins 0 to fftLength / 2 hold it all: 5
    // bins for length 8.
    const int bins = fftLength / 2 + 1;
    std::unique_ptr<double, TFftwFree> in(static_cast<double *>(fftw_malloc(sizeof(double) * fftLength)));
    std::unique_ptr<fftw_complex, TFftwFree> out(static_cast<fftw_complex *>(fftw_malloc(sizeof(fftw_complex) * bins)));
    if (!in || !out) throw EDspError(QStringLiteral("Out of memory for an FFT of length %1").arg(fftLength));

    fftw_plan plan;
    {
        std::lock_guard lock(PlannerMutex());
        plan = fftw_plan_dft_r2c_1d(fftLength, in.get(), out.get(), FFTW_ESTIMATE);
    }
    // ESTIMATE planning leaves the arrays alone, so the data goes in after the plan.
    if (count > 0) std::memcpy(in.get(), data, sizeof(double) * count);
    // fftw_malloc does not clear memory, so the tail must be zeroed even for an empty input.
    std::fill(in.get() + count, in.get() + fftLength, 0.0);
    fftw_execute(plan);
    std::vector<std::complex<double>> result(bins);
    for (int k = 0; k < bins; ++k)
        result[k] = {out.get()[k][0], out.get()[k][1]};
    {
        std::lock_guard lock(PlannerMutex());
        fftw_destroy_plan(plan);
    }
    return result;
}

std::vector<double> RealInverseFft(const std::vector<std::complex<double>> &bins, int fftLength)
{
    CheckLength(fftLength);
    const int count = fftLength / 2 + 1;
    // Lengths 8 and 9 both have 5 bins, so the length cannot be derived from them and the caller
    // must pass it.
    if (int(bins.size()) != count)
        throw EDspError(
            QStringLiteral("%1 bins given for an inverse FFT of length %2").arg(bins.size()).arg(fftLength));
    std::unique_ptr<fftw_complex, TFftwFree> in(static_cast<fftw_complex *>(fftw_malloc(sizeof(fftw_complex) * count)));
    std::unique_ptr<double, TFftwFree> out(static_cast<double *>(fftw_malloc(sizeof(double) * fftLength)));
    if (!in || !out) throw EDspError(QStringLiteral("Out of memory for an FFT of length %1").arg(fftLength));

    fftw_plan plan;
    {
        std::lock_guard lock(PlannerMutex());
        plan = fftw_plan_dft_c2r_1d(fftLength, in.get(), out.get(), FFTW_ESTIMATE);
    }
    for (int k = 0; k < count; ++k) {
        in.get()[k][0] = bins[k].real();
        in.get()[k][1] = bins[k].imag();
    }
    fftw_execute(plan); // c2r overwrites its input, which is our own copy
    std::vector<double> result(fftLength);
    for (int i = 0; i < fftLength; ++i)
        result[i] = out.get()[i] / fftLength;
    {
        std::lock_guard lock(PlannerMutex());
        fftw_destroy_plan(plan);
    }
    return result;
}

namespace {
// One in-place plan per (length, sign), shared by every TComplexFft and never destroyed: the
// lengths in use are few and plans are cheap to keep.
fftw_plan SharedComplexPlan(int length, int sign)
{
    // Kept reachable to the end of the process, so that the leak check does not count them.
    static auto *plans = new std::map<std::pair<int, int>, fftw_plan>;
    std::lock_guard lock(PlannerMutex());
    // A new key gets a null plan; if the scratch allocation throws, that null stays and the next
    // call tries again.
    fftw_plan &plan = (*plans)[{length, sign}];
    if (!plan) {
        // Needed only for planning; passing it as both input and output makes the plan in-place,
        // as Execute requires.
        std::unique_ptr<fftw_complex, TFftwFree> scratch(
            static_cast<fftw_complex *>(fftw_malloc(sizeof(fftw_complex) * length)));
        if (!scratch) throw EDspError(QStringLiteral("Out of memory for an FFT of length %1").arg(length));
        plan = fftw_plan_dft_1d(length, scratch.get(), scratch.get(), sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD,
                                FFTW_ESTIMATE);
    }
    return plan;
}
} // namespace

TComplexFft::TComplexFft(int sign) : m_sign(sign) {}

TComplexFft::~TComplexFft()
{
    fftw_free(m_data);
}

void TComplexFft::SetLength(int length)
{
    CheckLength(length);
    // The same length keeps the buffer's contents; a new length starts from zeros.
    if (length == m_length) return;
    auto *data = static_cast<std::complex<double> *>(fftw_malloc(sizeof(fftw_complex) * length));
    if (!data) throw EDspError(QStringLiteral("Out of memory for an FFT of length %1").arg(length));
    fftw_plan plan = SharedComplexPlan(length, m_sign);
    // Pointers taken from Data() before a change of length are invalid from here on.
    fftw_free(m_data);
    m_data = data;
    std::fill(m_data, m_data + length, std::complex<double>());
    m_length = length;
    m_plan = plan;
}

void TComplexFft::Execute()
{
    // Does nothing until SetLength has succeeded once.
    if (!m_plan) return;
    // fftw_malloc gives every buffer the alignment the shared plan was made for.
    fftw_execute_dft(static_cast<fftw_plan>(m_plan), reinterpret_cast<fftw_complex *>(m_data),
                     reinterpret_cast<fftw_complex *>(m_data));
}
