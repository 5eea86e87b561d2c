#pragma once

#include "common/geometry/field_bounds.h"

#include <vector>

// The fixed layout of 95 diamond fields of half-diagonal 1. Fields are numbered from 1; each
// has its centre at point 0 and the corners left, top, right, bottom at 1..4.
class TSiroGF1
{
public:
    static constexpr int FieldCount = 95;

    TSiroGF1();

    int Count() const { return FieldCount; }
    float MinX() const { return m_bounds.MinX; }
    float MinY() const { return m_bounds.MinY; }
    float MaxX() const { return m_bounds.MaxX; }
    float MaxY() const { return m_bounds.MaxY; }
    TSinglePoint Point(int Field, int Index) const;

    void StretchToRect(double Left, double Top, double Right, double Bottom);
    void FitToRect(double Left, double Top, double Right, double Bottom);

private:
    std::vector<TFieldPoints<5>> m_points;
    TFieldBounds m_bounds;
};
