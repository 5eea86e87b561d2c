#pragma once

#include <utility>
#include <vector>

// Copies everything of Source into Target but the curve, which stays Target's own: a result
// record taken over for another channel keeps the samples of its own curve.
template <typename TRecord> void AssignKeepingCurve(TRecord &Target, const TRecord &Source)
{
    if (&Target == &Source) return;
    std::vector<float> own = std::move(Target.Curve);
    Target = Source;
    Target.Curve = std::move(own);
}
