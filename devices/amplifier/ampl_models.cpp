/*
 * Keeps the value lists in constant function-local tables, built on the first call and then handed
 * out by reference, so callers share them without copying.
 */
#include "devices/amplifier/ampl_models.h"

namespace {

// Both models offer the same high-pass corners.
const std::vector<float> &HighPasses()
{
    static const std::vector<float> corners = {0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1,   2,   5,
                                               10,    20,    50,   100,  200,  500, 1000};
    return corners;
}

} // namespace

const TAmplValues &AmplModelValues(int Model)
{
    static const TAmplValues tunable{
        {20e-6f, 50e-6f, 100e-6f, 200e-6f, 500e-6f, 1e-3f, 2e-3f, 5e-3f, 10e-3f},
        {},
        HighPasses(),
        {30, 50, 100, 200, 300, 500, 1000, 2000, 3000, 5000, 10000},
        false,
    };
    // Gains pair with ranges by index, 103500 with 100e-6 V, so both lists must keep equal length
    // and order.
    static const TAmplValues fixed{
        {100e-6f, 1e-3f, 10e-3f, 100e-3f},
        {103500, 10350, 1035, 100.72f},
        HighPasses(),
        {30, 100, 300, 3000, 10000},
        true,
    };
    return Model == 2 ? fixed : tunable;
}
