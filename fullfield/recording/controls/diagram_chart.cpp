/*
 * Builds and fills the Qt charts behind the diagrams. NewDiagramChart makes the view, chart and
 * axes, and AttachSeries then puts a series on both axes; ranges, points and markers can be set
 * from there. TChartTexts adds labels at data coordinates and places them again whenever the plot
 * area or an axis range changes. Qt's parent and scene ownership frees the chart, axes, series and
 * label items, so the structs hold plain pointers.
 */
#include "fullfield/recording/controls/diagram_chart.h"

#include "common/controls/named.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLegendMarker>
#include <QPainter>
#include <QPolygonF>
#include <QScatterSeries>
#include <QValueAxis>
#include <QXYSeries>

TDiagramChart NewDiagramChart(QWidget *Parent, const char *Name)
{
    TDiagramChart c;
    c.Chart = new QChart;
    // The view takes ownership of the chart, and Parent owns the view.
    c.View = Named(new QChartView(c.Chart, Parent), Name);
    c.View->setRenderHint(QPainter::Antialiasing);
    c.XAxis = new QValueAxis(c.Chart);
    c.YAxis = new QValueAxis(c.Chart);
    c.Chart->addAxis(c.XAxis, Qt::AlignBottom);
    c.Chart->addAxis(c.YAxis, Qt::AlignLeft);
    c.Chart->legend()->setAlignment(Qt::AlignBottom);
    return c;
}

TDiagramChart DiagramChartOf(QChartView *View)
{
    TDiagramChart c;
    c.View = View;
    c.Chart = View->chart();
    const QList<QAbstractAxis *> x = c.Chart->axes(Qt::Horizontal);
    const QList<QAbstractAxis *> y = c.Chart->axes(Qt::Vertical);
    // An axis pointer is null when the chart has no axis in that direction or the first one is not
    // a value axis.
    c.XAxis = x.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(x.first());
    c.YAxis = y.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(y.first());
    return c;
}

void AttachSeries(const TDiagramChart &Chart, QAbstractSeries *Series, const QString &Title)
{
    Series->setName(Title);
    // The series must belong to the chart before an axis can be attached to it. From here on the
    // chart owns it.
    Chart.Chart->addSeries(Series);
    Series->attachAxis(Chart.XAxis);
    Series->attachAxis(Chart.YAxis);
}

void SetAxisRange(QValueAxis *Axis, double Min, double Max, double Step)
{
    Axis->setRange(Min, Max);
    if (Step > 0) {
        Axis->setTickType(QValueAxis::TicksDynamic);
        // Ticks count from 0 and not from Min: a range of -0.3 to 1.1 with step 0.25 has its first
        // tick at -0.25.
        Axis->setTickAnchor(0);
        Axis->setTickInterval(Step);
    } else {
        Axis->setTickType(QValueAxis::TicksFixed);
    }
}

void SetSeriesPoints(QXYSeries *Series, const std::vector<TChartPoint> &Points)
{
    QList<QPointF> points;
    points.reserve(qsizetype(Points.size()));
    for (const TChartPoint &p : Points)
        points.append(QPointF(p.X, p.Y));
    // One replace signals a single change, where appending to the series would signal every point.
    Series->replace(points);
}

void SetTriangleMarker(QScatterSeries *Series, bool Down, const QColor &Color, int Size)
{
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color);
    const double s = Size;
    // Image rows run downwards, so the tip of a triangle pointing down lies at y = s.
    painter.drawPolygon(Down ? QPolygonF({QPointF(0, 0), QPointF(s, 0), QPointF(s / 2, s)})
                             : QPolygonF({QPointF(0, s), QPointF(s, s), QPointF(s / 2, 0)}));
    // Painting must be finished before the image is handed to the series.
    painter.end();
    Series->setColor(Color);
    Series->setBorderColor(Color);
    // The marker size equals the image size, so the image is shown without scaling.
    Series->setMarkerSize(Size);
    Series->setLightMarker(image);
}

void SetSquareMarker(QXYSeries *Series, const QColor &Color, int Size)
{
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Color);
    Series->setColor(Color);
    Series->setMarkerSize(Size);
    Series->setLightMarker(image);
    Series->setPointsVisible(true);
}

void HideFromLegend(QChart *Chart, QAbstractSeries *Series)
{
    // The legend has markers for a series only once it is in the chart, so this has an effect only
    // after AttachSeries.
    for (QLegendMarker *marker : Chart->legend()->markers(Series))
        marker->setVisible(false);
}

// Connects to the axes present at this moment, so the chart needs its axes first. Anchor must be a
// series of the chart, since its axes translate label coordinates into positions.
TChartTexts::TChartTexts(QChart *Chart, QAbstractSeries *Anchor) : QObject(Chart), m_chart(Chart), m_anchor(Anchor)
{
    connect(Chart, &QChart::plotAreaChanged, this, [this] { Place(); });
    for (QAbstractAxis *axis : Chart->axes())
        if (auto *value = qobject_cast<QValueAxis *>(axis))
            connect(value, &QValueAxis::rangeChanged, this, [this] { Place(); });
}

void TChartTexts::SetTexts(const std::vector<TChartLabel> &Labels)
{
    m_labels = Labels;
    // Existing text items are reused, and only the difference in number is deleted or created.
    // Afterwards m_items and m_labels have equal length, which Place relies on when it passes item
    // indexes to Position.
    while (m_items.size() > m_labels.size()) {
        delete m_items.back();
        m_items.pop_back();
    }
    while (m_items.size() < m_labels.size())
        m_items.push_back(new QGraphicsSimpleTextItem(m_chart));
    for (size_t k = 0; k < m_labels.size(); ++k)
        m_items[k]->setText(m_labels[k].Text);
    Place();
}

QPointF TChartTexts::Position(int Index) const
{
    const TChartLabel &label = m_labels[size_t(Index)];
    return m_chart->mapToPosition(QPointF(label.X, label.Y), m_anchor);
}

void TChartTexts::Place()
{
    for (size_t k = 0; k < m_items.size(); ++k) {
        const QPointF at = Position(int(k));
        const QRectF box = m_items[k]->boundingRect();
        // The position is the item's top left corner: a text 40 wide and 12 high for a point at
        // (100, 50) goes to (80, 38), with its bottom edge on the point.
        m_items[k]->setPos(at.x() - box.width() / 2, at.y() - box.height());
    }
}
