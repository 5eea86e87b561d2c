/*
 * Turns a segment number into the area it covers in the visual field. GetCombArea reads the
 * segment count and the view angle from the recording, has WeightsFor pick the weight table for
 * that count, and scales the segment's weight by the square of twice the view angle. Nothing is
 * cached, so a changed angle shows at the next call.
 */
#include "mfcommon/core/record/scan_data.h"

#include <array>
#include <span>

namespace {

// Relative segment areas of the hexagon layouts, by segment 1..n: the outer segments are
// stretched, so they cover more of the visual field.
constexpr std::array<uint8_t, 7> kArea7{104, 104, 100, 48, 100, 104, 104};
constexpr std::array<uint8_t, 19> kArea19{44, 42, 44, 37, 24, 24, 37, 46, 28, 16, 28, 46, 37, 24, 24, 37, 44, 42, 44};
constexpr std::array<uint8_t, 37> kArea37{27, 22, 22, 27, 22, 18, 18, 18, 22, 23, 15, 10, 10, 15, 23, 26, 16, 12, 4,
                                          12, 16, 26, 23, 15, 10, 10, 15, 23, 22, 18, 18, 18, 22, 27, 22, 22, 27};
constexpr std::array<uint8_t, 61> kArea61{17, 15, 16, 15, 17, 14, 11, 11, 11, 11, 14, 14, 11, 9, 8, 9,
                                          11, 14, 16, 11, 8,  5,  5,  8,  11, 16, 16, 12, 8,  6, 4, 6,
                                          8,  12, 16, 16, 11, 8,  5,  5,  8,  11, 16, 14, 11, 9, 8, 9,
                                          11, 14, 14, 11, 11, 11, 11, 14, 17, 15, 16, 15, 17};
constexpr std::array<uint8_t, 103> kArea103{13, 8, 11, 11, 8,  13, 12, 10, 7, 9, 6, 9,  7,  10, 12, 10, 11, 8, 9, 6, 6,
                                            9,  8, 11, 10, 12, 8,  8,  6,  4, 4, 4, 6,  8,  8,  12, 11, 8,  7, 4, 4, 4,
                                            4,  7, 8,  11, 12, 8,  6,  4,  4, 4, 4, 4,  6,  8,  12, 11, 8,  7, 4, 4, 4,
                                            4,  7, 8,  11, 12, 8,  8,  6,  4, 4, 4, 6,  8,  8,  12, 10, 11, 8, 9, 6, 6,
                                            9,  8, 11, 10, 12, 10, 7,  9,  6, 9, 7, 10, 12, 13, 8,  11, 11, 8, 13};

// The spans view tables of static lifetime, so they stay valid after the return. A count without a
// table gives an empty span, which fails the caller's bounds test and leaves the weight at 0.
std::span<const uint8_t> WeightsFor(int SegmentCount)
{
    switch (SegmentCount) {
    case 7: return kArea7;
    case 19: return kArea19;
    case 37: return kArea37;
    case 61: return kArea61;
    case 103: return kArea103;
    default: return {};
    }
}

} // namespace

float TScanData::GetCombArea(int Segment) const
{
    const int count = m_raw->GetSegmentCount();
    double w = 0;
    if (count == 1)
        w = Segment == 1 ? 1 : 0;
    else if (const std::span<const uint8_t> weights = WeightsFor(count); Segment >= 1 && Segment <= int(weights.size()))
        w = weights[size_t(Segment - 1)];
    // A weight counts 1024ths of the square whose side is twice the view angle. With 61 segments,
    // segment 31 has weight 4, so an angle of 25 gives 50 * 50 * 4 / 1024, about 9.77.
    const double doubleAngle = 2.0 * double(m_raw->StimBlock.ViewAngle());
    return float(doubleAngle * doubleAngle * w / 1024);
}
