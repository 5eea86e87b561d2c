#pragma once

#include <utility>

class TCombSet;

namespace mfwindows {

class TfmAnalysis;

// The normal range of a result group from the window's normal reference: the mean of its
// segments' minima and maxima, scaled as those; (0, 0) for a group without segments.
std::pair<double, double> NormalRefGroupRange(TfmAnalysis &Form, const TCombSet &Members);

} // namespace mfwindows
