/*
 * Derives a dartboard segment's rings and angles from its number alone, by number range.
 */
#include "common/geometry/dart_segments.h"

const std::array<double, 7> DartRingFractions{0.039, 0.105, 0.237, 0.421, 0.644, 1.0, 1.667};

int DartSegCount(TDartMode Mode)
{
    return Mode == dmNormal ? 60 : 58;
}

int DartRingCount(TDartMode Mode)
{
    return Mode == dmNormal ? 6 : 7;
}

TDartSegShape DartSegShape(TDartMode Mode, int Seg)
{
    if (Seg >= 1 && Seg <= 48) {
        // Segment 14 gives Outer 6 - 13 / 12 = 5 and starts at -90 + 1 * 30 = -60 degrees.
        const int Outer = 6 - (Seg - 1) / 12;
        return {Outer, Outer - 1, -90.0 + ((Seg - 1) % 12) * 30.0, 30.0};
    }
    if (Seg >= 49 && Seg <= 56) return {2, 1, -90.0 + (Seg - 49) * 45.0, 45.0};
    // A number outside the board yields a shape of zeros, without any span.
    if (Seg < 57 || Seg > DartSegCount(Mode)) return {};
    switch (Mode) {
    case dmNormal: return {1, 0, -90.0 + (Seg - 57) * 90.0, 90.0};
    case dmLExt: return {7, 6, 150.0 + (Seg - 57) * 30.0, 30.0};
    case dmRExt: return {7, 6, -30.0 + (Seg - 57) * 30.0, 30.0};
    }
    return {};
}
