#pragma once

#include <vector>

class TPortData;

// The visual-acuity estimate of an acuity program: per step the response amplitude, its
// phase, the noise beside the response line and the spatial frequency, and the straight line
// fitted to the falling part of amplitude over spatial frequency.
class TAcuity
{
public:
    TPortData *Record = nullptr; // not owned
    int Count = 0;               // length of the arrays: the record's step count at linking
    float MaxSF = 0;             // cycles per degree
    int FitStart = 0;            // 1-based
    float LogMAR = 0;
    float Limit = 0; // cycles per degree; 0 without fit
    float Intercept = 0;
    int FitCount = 0;
    float ManualLimit = 0;
    float ManualIntercept = 0;
    bool Manual = false;
    // Element n at index n-1.
    std::vector<float> Amplitude;
    std::vector<float> Noise;
    std::vector<float> Phase; // degrees, -180..180
    std::vector<float> SF;    // cycles per degree
    std::vector<float> LogSF;

    // Links the record; a changed step count gives new arrays of one element per step.
    void SetRecord(TPortData *ARecord);
    void FreeArrays();
    // Back to the fitted values.
    void ResetManualFit();
    // Collects the steps' responses, sorts them by spatial frequency and fits the line; the
    // manual values change only while Manual is off.
    void Calculate();

    // Section Okulat of the program ini.
    bool IsFreiburgMode() const;
    float SpatialFrequencyToDecimalAcuity(float Sf) const;
    // -1000 for Sf not above 1.
    float SpatialFrequencyToLogMAR(float Sf) const;
    float GetLogMaxSpatialFrequency() const;
    // The elements the estimation fills: one per step, at most 16 and at most Count.
    int ElementCount() const;

private:
    void CollectStep(int I);
    void SortBySpatialFrequency(int N);
    void FitFreiburg(int N);
    void FitLinear(int N);
    // Limit and Intercept from the fitted line; Limit 0 for a flat line.
    void SetFit(float Slope, float FittedIntercept, bool LogScale);
};
