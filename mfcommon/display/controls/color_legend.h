#pragma once

#include "mfcommon/display/fieldmap/comb_font.h"
#include "mfcommon/display/fieldmap/legend_colors.h"

#include <QString>
#include <QWidget>

class QPainter;

// The value colour scale of the field maps as a bar with five ticks and three texts.
class TColorLegend : public QWidget
{
    Q_OBJECT

public:
    explicit TColorLegend(QWidget *Owner = nullptr);

    bool Colored() const { return m_colored; }
    void SetColored(bool Value);
    TLegendOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TLegendOrientation Value);
    int BarSize() const { return m_barSize; }
    void SetBarSize(int Value);
    // Scale positions of the two bar ends, 0..1; other values raise ERangeError.
    float ColMin() const { return m_colMin; }
    void SetColMin(float Value);
    float ColMax() const { return m_colMax; }
    void SetColMax(float Value);
    const QString &LegendMinText() const { return m_minText; }
    void SetLegendMinText(const QString &Value);
    const QString &LegendMaxText() const { return m_maxText; }
    void SetLegendMaxText(const QString &Value);
    const QString &LegendMidText() const { return m_midText; }
    void SetLegendMidText(const QString &Value);
    TCombFont &Font() { return m_font; }

    // Draws the legend into R of any painter. A bar shorter than 2 pixels is left out.
    void DrawTo(QPainter &Canvas, const QRect &R, bool AllowColor);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    bool m_colored = true;
    TLegendOrientation m_orientation = loHorizontal;
    int m_barSize = 10;
    float m_colMin = 0;
    float m_colMax = 1;
    QString m_minText = QStringLiteral("0%");
    QString m_maxText = QStringLiteral("100%");
    QString m_midText = QStringLiteral("50%");
    TCombFont m_font;
};
