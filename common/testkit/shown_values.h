#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// What the windows, printouts and exports read of a record, by name, so that a test can compare
// what was shown before storing with what is shown after reloading.
struct TShown
{
    std::vector<std::string> Names;
    std::vector<double> Values;
    void Add(const std::string &Name, double Value)
    {
        Names.push_back(Name);
        Values.push_back(Value);
    }
};

// The same names in the same order, and every value equal within a relative 1e-9; the first 20
// values that differ are reported by name.
inline void ExpectSameShown(const TShown &Before, const TShown &After)
{
    ASSERT_EQ(Before.Names, After.Names);
    int reported = 0;
    for (size_t i = 0; i < Before.Values.size() && reported < 20; ++i) {
        const double a = Before.Values[i], b = After.Values[i];
        if (std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b))) continue;
        ADD_FAILURE() << Before.Names[i] << ": " << a << " shown after storing, " << b << " after reloading";
        ++reported;
    }
}
