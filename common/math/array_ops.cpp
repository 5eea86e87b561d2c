/*
 * Runs plain loops over float arrays owned by the caller, with no allocation and no state.
 * FindMinMax is the single scan for extremes; FindMax, FindMin and SignalRange call it and discard
 * the outputs they do not need. AcRms builds on RemoveMean, so it changes the array it measures.
 */
#include "common/math/array_ops.h"

#include <algorithm>
#include <cmath>

void SortWithIndex(float *values, int *indices, int count)
{
    for (int i = 1; i < count; ++i) {
        const float value = values[i];
        const int index = indices[i];
        int j = i - 1;
        // The strict > stops at an equal value, which keeps equal values in order; j >= 0 must be
        // tested first so that values[-1] is not read.
        while (j >= 0 && values[j] > value) {
            values[j + 1] = values[j];
            indices[j + 1] = indices[j];
            --j;
        }
        values[j + 1] = value;
        indices[j + 1] = index;
    }
}

float FindMax(const float *values, int count, int &index)
{
    float min = 0, max = 0;
    int minIndex = 1;
    FindMinMax(values, count, min, max, minIndex, index);
    return max;
}

float FindMin(const float *values, int count, int &index)
{
    float min = 0, max = 0;
    int maxIndex = 1;
    FindMinMax(values, count, min, max, index, maxIndex);
    return min;
}

void FindMinMax(const float *values, int count, float &min, float &max, int &minIndex, int &maxIndex)
{
    minIndex = 1;
    maxIndex = 1;
    if (count < 1) {
        min = 0;
        max = 0;
        return;
    }
    min = values[0];
    max = values[0];
    for (int i = 1; i < count; ++i) {
        if (values[i] < min) {
            min = values[i];
            // The loop index counts from 0 and the reported sample from 1: {4, 1, 7} has its
            // minimum at 2 and its maximum at 3.
            minIndex = i + 1;
        }
        if (values[i] > max) {
            max = values[i];
            maxIndex = i + 1;
        }
    }
}

float SignalRange(const float *values, int count)
{
    float min = 0, max = 0;
    int minIndex = 1, maxIndex = 1;
    FindMinMax(values, count, min, max, minIndex, maxIndex);
    // A signal that crosses zero gets a range symmetric about zero: -1..3 gives 6, while 2..5
    // gives 3.
    if (min < 0 && max > 0) return 2.0f * std::max(-min, max);
    return max - min;
}

void RemoveMean(float *values, int count)
{
    if (count < 1) return;
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    const double mean = sum / count;
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>(values[i] - mean);
}

float MeanValue(const float *values, int count)
{
    if (count < 1) return 0;
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    return static_cast<float>(sum / count);
}

float AcRms(float *values, int count)
{
    if (count < 1) return 0;
    // Must come before RemoveMean, which would turn a lone value into 0.
    if (count == 1) return values[0];
    RemoveMean(values, count);
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += double(values[i]) * values[i];
    return static_cast<float>(std::sqrt(sum / count));
}

void NegateArray(float *values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = -values[i];
}

void AddArray(const float *src, float *dst, int count)
{
    for (int i = 0; i < count; ++i)
        dst[i] += src[i];
}

void ScaleArray(float *values, int count, float factor)
{
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>(double(factor) * values[i]);
}

void ShiftArrayLeft(float *values, int count, int n)
{
    // For {1, 2, 3, 4, 5} and n = 2 the result is {3, 4, 5, 5, 5}. An empty array makes the limit
    // -1, so the next line returns for it as it does for n below 1.
    n = std::min(n, count - 1);
    if (n < 1) return;
    const float last = values[count - 1];
    // The ranges can overlap; a forward copy works because the destination starts before the
    // source.
    std::copy(values + n, values + count, values);
    std::fill(values + count - n, values + count, last);
}
