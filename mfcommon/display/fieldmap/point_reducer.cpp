/*
 * Merges consecutive points of equal X into one, then passes polylines to the callback. Finish
 * must end each curve, or its last points stay undrawn.
 */
#include "mfcommon/display/fieldmap/point_reducer.h"

#include <algorithm>

void TPointReducer::Collapse()
{
    if (m_state != 2) return;
    // Heights 10, 40 and 20 in one column give 25.
    m_points.last().setY((m_high + m_low) / 2);
    m_state = 1;
}

void TPointReducer::Add(int X, int Y)
{
    if (m_state != 0 && m_points.last().x() == X) {
        if (m_state == 1) {
            m_low = std::min(m_points.last().y(), Y);
            m_high = std::max(m_points.last().y(), Y);
            m_state = 2;
        } else {
            m_low = std::min(m_low, Y);
            m_high = std::max(m_high, Y);
        }
        return;
    }
    Collapse();
    if (m_points.size() >= MaxPoints) {
        m_draw(m_points);
        // The last point also starts the next polyline, so the curve has no gap.
        const QPoint Last = m_points.last();
        m_points.clear();
        m_points.append(Last);
    }
    m_points.append(QPoint(X, Y));
    m_state = 1;
}

void TPointReducer::Finish()
{
    Collapse();
    if (m_points.size() >= 2) m_draw(m_points);
    m_points.clear();
    m_state = 0;
}
