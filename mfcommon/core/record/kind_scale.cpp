/*
 * Picks a kind's display factor: kind 0 gives 1e9 normalised, 1e6 absolute.
 */
#include "mfcommon/core/record/kind_scale.h"

#include <cstddef>

double KindScale(int Kind, bool Normalised)
{
    if (Kind < 0 || Kind >= kScanKinds) return 1;
    return Normalised ? kKindScaleNormalised[size_t(Kind)] : kKindScaleAbsolute[size_t(Kind)];
}
