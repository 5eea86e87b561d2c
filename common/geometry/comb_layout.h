#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A fixed array numbered from 1, laid out as the plain array it wraps.
template <typename T, int N> struct TOneBasedArray
{
    T Items[N];
    T &operator[](int I) { return Items[I - 1]; }
    const T &operator[](int I) const { return Items[I - 1]; }
};

// The 96-byte record a hexagon layout is built from. Rows run from the top; FirstCol[i] is the
// column of the first field of row i and RowCount[i] the number of fields in it. RingLimit
// groups fields into up to six rings for the display.
struct TCombLayout
{
    int32_t Count;
    uint8_t Rows;
    uint8_t Cols;
    TOneBasedArray<uint8_t, 33> FirstCol;
    TOneBasedArray<uint8_t, 33> RowCount;
    TOneBasedArray<int32_t, 6> RingLimit;
};

static_assert(sizeof(TCombLayout) == 96);
static_assert(offsetof(TCombLayout, FirstCol) == 6 && offsetof(TCombLayout, RowCount) == 39 &&
              offsetof(TCombLayout, RingLimit) == 72);

// The seven layouts of 1, 7, 19, 37, 61, 103 and 241 fields, indexed by the display's
// Resolution 0..6.
extern const std::array<TCombLayout, 7> CombLayouts;
