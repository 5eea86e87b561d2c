#pragma once

#include "common/geometry/field_bounds.h"

#include <QObject>
#include <vector>

// The dartboard of 60 fields: four rings of 12 (1..12 outermost), a ring of 8 (49..56) and
// the four central quarters (57..60). The points are the positions of the field markers:
// centre at 0, corners 1..4; the true fields are ring sectors (FieldArea).
class TSiroDart : public QObject
{
public:
    static constexpr int FieldCount = 60;
    enum TDartShape { dsSquare = 1, dsDiamond = 2 };

    explicit TSiroDart(QObject *Owner = nullptr);

    int Count() const { return FieldCount; }
    float MinX() const { return m_bounds.MinX; }
    float MinY() const { return m_bounds.MinY; }
    float MaxX() const { return m_bounds.MaxX; }
    float MaxY() const { return m_bounds.MaxY; }
    int Shape(int Field) const;
    TSinglePoint Point(int Field, int Index) const;

    void StretchToRect(double Left, double Top, double Right, double Bottom);
    void FitToRect(double Left, double Top, double Right, double Bottom);
    // The area of the field's ring sector for the outer radius Radius; 0 for other numbers.
    float FieldArea(int Field, float Radius) const;
    // The ring of a field, 1 innermost (57..60) to 6 outermost (1..12), 0 for other numbers;
    // the outer radius of a ring 1..6 as a fraction of the board's radius.
    static int RingOf(int Field);
    static double RingRadius(int Ring);

private:
    std::vector<int> m_shapes;
    std::vector<TFieldPoints<5>> m_points;
    TFieldBounds m_bounds;
};
