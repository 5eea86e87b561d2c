#pragma once

#include <QString>

// One normal-value entry: the ranges of amplitude and latency that apply to patients of a sex
// and an age range under a key.
struct TNormal
{
    QString Key; // compared exactly
    QString Desc;
    float VMin = 0; // V
    float VMax = 0; // V; also scales printouts
    float VMean = 0;
    float TMin = 0; // s
    float TMax = 0; // s
    float TMean = 0;
    int AgeMin = 0; // years
    int AgeMax = 0; // 0: any age
    QString Sex;    // "M", "F" or empty for any sex
};
