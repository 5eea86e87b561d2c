#include "fullfield/model/acuity/acuity.h"

#include "fullfield/model/record/port_data.h"

void TAcuity::SetRecord(TPortData *ARecord)
{
    Record = ARecord;
    const int steps = Record ? Record->GetStepCount() : 0;
    if (steps == Count) return;
    FreeArrays();
    for (std::vector<float> *array : {&Amplitude, &Noise, &Phase, &SF, &LogSF})
        array->assign(size_t(steps), 0.0f);
    Count = steps;
}

void TAcuity::FreeArrays()
{
    for (std::vector<float> *array : {&Amplitude, &Noise, &Phase, &SF, &LogSF})
        array->clear();
    Count = 0;
}

void TAcuity::ResetManualFit()
{
    Manual = false;
    ManualLimit = Limit;
    ManualIntercept = Intercept;
}
