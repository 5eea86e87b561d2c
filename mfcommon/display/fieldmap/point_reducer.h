#pragma once

#include <QPoint>
#include <QPolygon>

#include <functional>

// Reduces a dense curve to one point per pixel column, in the middle of the column's range,
// and hands it on in polylines of at most 512 points.
class TPointReducer
{
public:
    static constexpr int MaxPoints = 512;
    using TDrawPolyline = std::function<void(const QPolygon &Points)>;

    explicit TPointReducer(TDrawPolyline Draw) : m_draw(std::move(Draw)) {}

    void Add(int X, int Y);
    // Ends the curve: a pending column pair collapses and what is left is drawn.
    void Finish();

private:
    void Collapse();

    TDrawPolyline m_draw;
    QPolygon m_points;
    int m_state = 0; // 0 empty, 1 one point in the last column, 2 a pair in it
    int m_low = 0;
    int m_high = 0;
};
