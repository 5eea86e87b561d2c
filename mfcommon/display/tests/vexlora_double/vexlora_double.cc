// A stand-in for the maker's ERG analyser with its entry: it records every call (the block
// buffer as given, Count, Length, where the result went and the Used it got), writes the
// sample-wise mean of the block's curves as the result and answers with scripted statuses
// and used counts. The VxTest_ functions steer it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {
struct Call
{
    std::vector<float> Data;
    int32_t Count = 0;
    int32_t Length = 0;
    const float *Result = nullptr;
    int32_t UsedIn = 0;
};

struct State
{
    std::vector<Call> Calls;
    std::map<int, std::pair<int32_t, int32_t>> Script; // call -> status, used (INT32_MIN: untouched)
};

State &S()
{
    static State s;
    return s;
}
} // namespace

extern "C" {

#ifndef VEXLORA_DOUBLE_WITHOUT_ENTRY
__attribute__((visibility("default"))) int32_t vx_AnalyseErgSet(float *Data, int32_t Count, int32_t Length,
                                                                float *Result, int32_t *Used)
{
    State &s = S();
    const int index = int(s.Calls.size());
    s.Calls.push_back({std::vector<float>(Data, Data + std::size_t(Count) * std::size_t(Length)), Count, Length, Result,
                       Used ? *Used : 0});
    for (int32_t i = 0; i < Length; ++i) {
        double sum = 0;
        for (int32_t c = 0; c < Count; ++c)
            sum += Data[std::size_t(c) * std::size_t(Length) + std::size_t(i)];
        Result[i] = float(sum / Count);
    }
    const auto scripted = s.Script.find(index);
    if (scripted == s.Script.end()) return 0;
    if (scripted->second.second != INT32_MIN && Used) *Used = scripted->second.second;
    return scripted->second.first;
}
#endif

__attribute__((visibility("default"))) void VxTest_Reset()
{
    S() = State();
}

__attribute__((visibility("default"))) void VxTest_Script(int Call, int32_t Status, int32_t Used)
{
    S().Script[Call] = {Status, Used};
}

__attribute__((visibility("default"))) int VxTest_Calls()
{
    return int(S().Calls.size());
}

__attribute__((visibility("default"))) const float *VxTest_CallData(int Call, int32_t *Count, int32_t *Length,
                                                                    const float **Result, int32_t *UsedIn)
{
    const auto &c = S().Calls.at(std::size_t(Call));
    *Count = c.Count;
    *Length = c.Length;
    *Result = c.Result;
    *UsedIn = c.UsedIn;
    return c.Data.data();
}
}
