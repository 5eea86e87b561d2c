#pragma once

#include "mfcommon/display/fieldmap/comb_font.h"
#include "mfcommon/display/fieldmap/legend_colors.h"

#include <QString>
#include <QWidget>

class QPainter;

// A scale bar whose length stands for a round value (1, 2, 5, 10, 20 ...) of the curve boxes.
class TRangeLegend : public QWidget
{
    Q_OBJECT

public:
    explicit TRangeLegend(QWidget *Owner = nullptr);

    TLegendOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TLegendOrientation Value);
    int Size() const { return m_size; }
    void SetSize(int Value);
    const QString &Text() const { return m_text; }
    void SetText(const QString &Value);
    TCombFont &Font() { return m_font; }

    // Pixels stand for Range; chooses the largest round value that fits the legend, sets Size
    // to its length and returns it with the sign of Range. 0, Size unchanged, for a legend of
    // one pixel or less or an empty range.
    double FitScale(double Pixels, double Range);
    void DrawTo(QPainter &Canvas, const QRect &R, bool Unused);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    TLegendOrientation m_orientation = loHorizontal;
    int m_size = 20;
    QString m_text;
    TCombFont m_font;
};
