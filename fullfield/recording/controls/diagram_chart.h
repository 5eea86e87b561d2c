#pragma once

#include "fullfield/recording/core/chart_points.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

#include <vector>

class QAbstractSeries;
class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QScatterSeries;
class QValueAxis;
class QWidget;
class QXYSeries;

// The charts of the analysis diagrams: a chart view with a bottom and a left value axis, every
// series on both, and the axes set by range and tick step.
struct TDiagramChart
{
    QChartView *View = nullptr;
    QChart *Chart = nullptr;
    QValueAxis *XAxis = nullptr;
    QValueAxis *YAxis = nullptr;
};

TDiagramChart NewDiagramChart(QWidget *Parent, const char *Name);
// The chart and axes of a view that NewDiagramChart made.
TDiagramChart DiagramChartOf(QChartView *View);
void AttachSeries(const TDiagramChart &Chart, QAbstractSeries *Series, const QString &Title);
// Ticks at the multiples of Step; a step that is not positive keeps the axis's own ticks.
void SetAxisRange(QValueAxis *Axis, double Min, double Max, double Step);
void SetSeriesPoints(QXYSeries *Series, const std::vector<TChartPoint> &Points);
// A point series of filled triangles pointing up or down, drawn from a marker image.
void SetTriangleMarker(QScatterSeries *Series, bool Down, const QColor &Color, int Size);
// A line series with small filled squares at its points.
void SetSquareMarker(QXYSeries *Series, const QColor &Color, int Size);
// A series that lists nothing in the legend.
void HideFromLegend(QChart *Chart, QAbstractSeries *Series);

// Texts standing at points of a chart, centred above them, which follow the plot area when the
// chart is resized or its axes change.
class TChartTexts : public QObject
{
public:
    explicit TChartTexts(QChart *Chart, QAbstractSeries *Anchor);

    void SetTexts(const std::vector<TChartLabel> &Labels);
    int Count() const { return int(m_items.size()); }
    QGraphicsSimpleTextItem *Item(int Index) const { return m_items[size_t(Index)]; }
    // Where label Index stands in the chart's coordinates.
    QPointF Position(int Index) const;

private:
    void Place();

    QChart *m_chart;
    QAbstractSeries *m_anchor;
    std::vector<QGraphicsSimpleTextItem *> m_items;
    std::vector<TChartLabel> m_labels;
};
