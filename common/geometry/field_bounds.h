#pragma once

#include "common/geometry/single_point.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

// The bounding box of the field corners; centres do not count.
struct TFieldBounds
{
    float MinX = 1e30f;
    float MinY = 1e30f;
    float MaxX = -1e30f;
    float MaxY = -1e30f;
};

// The points of one field: index 0 the centre, then its corners from 1.
template <std::size_t N> using TFieldPoints = std::array<TSinglePoint, N>;

template <std::size_t N> TFieldBounds ComputeFieldBounds(const std::vector<TFieldPoints<N>> &Fields)
{
    TFieldBounds B;
    for (const TFieldPoints<N> &F : Fields) {
        for (std::size_t k = 1; k < N; ++k) {
            const TSinglePoint &P = F[k];
            if (P.X < B.MinX) B.MinX = P.X;
            if (P.X > B.MaxX) B.MaxX = P.X;
            if (P.Y < B.MinY) B.MinY = P.Y;
            if (P.Y > B.MaxY) B.MaxY = P.Y;
        }
    }
    return B;
}

// Maps every point and the bounds linearly from the old bounds onto the rectangle; an empty or
// inverted rectangle, or bounds without extent (no mapping exists), leave everything as it is.
template <std::size_t N>
void StretchFieldsToRect(std::vector<TFieldPoints<N>> &Fields, TFieldBounds &B, double Left, double Top, double Right,
                         double Bottom)
{
    if (!(Left < Right && Top < Bottom)) return;
    const double MinX = B.MinX, MinY = B.MinY;
    const double SpanX = double(B.MaxX) - MinX, SpanY = double(B.MaxY) - MinY;
    if (!std::isfinite((Right - Left) / SpanX) || !std::isfinite((Bottom - Top) / SpanY)) return;
    auto MapX = [&](double X) { return float(Left + (X - MinX) / SpanX * (Right - Left)); };
    auto MapY = [&](double Y) { return float(Top + (Y - MinY) / SpanY * (Bottom - Top)); };
    for (TFieldPoints<N> &F : Fields) {
        for (TSinglePoint &P : F) {
            P.X = MapX(P.X);
            P.Y = MapY(P.Y);
        }
    }
    const TFieldBounds Old = B;
    B.MinX = MapX(Old.MinX);
    B.MaxX = MapX(Old.MaxX);
    B.MinY = MapY(Old.MinY);
    B.MaxY = MapY(Old.MaxY);
}

// Keeps the aspect ratio: fills the rectangle in one direction and centres in the other.
template <std::size_t N>
void FitFieldsToRect(std::vector<TFieldPoints<N>> &Fields, TFieldBounds &B, double Left, double Top, double Right,
                     double Bottom)
{
    const double W = Right - Left, H = Bottom - Top;
    const double SpanX = double(B.MaxX) - B.MinX, SpanY = double(B.MaxY) - B.MinY;
    const double GX = std::fabs(W / SpanX), GY = std::fabs(H / SpanY);
    if (GX >= GY) {
        const double M = (W - SpanX * GY) / 2;
        StretchFieldsToRect(Fields, B, Left + M, Top, Right - M, Bottom);
    } else {
        const double M = (H - GX * SpanY) / 2;
        StretchFieldsToRect(Fields, B, Left, Top + M, Right, Bottom - M);
    }
}
