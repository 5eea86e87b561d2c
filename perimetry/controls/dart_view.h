#pragma once

#include "mfcommon/display/fieldmap/comb_font.h"
#include "perimetry/controls/dart_geometry.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <array>

class QPainter;

// The colour a segment's number is drawn in on a segment filled with Fill: Preferred where it
// stands out from the fill, else white on a dark fill and black on a light one.
[[nodiscard]] TColor ContrastingNumberColor(TColor Fill, TColor Preferred);

// The perimetry stimulus field as a dartboard of 60 segments (58 in the extended modes), each
// filled with a colour and showing its number, its value or a small curve. A passive view:
// callers write values, colours and curves into Segs and repaint; it reports the segments
// clicked and dragged over.
class TDartView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxSegs = 60;

    explicit TDartView(QWidget *Owner = nullptr);
    ~TDartView() override;

    // Indices 1..60; the label points follow the last drawing, wherever it went.
    std::array<TDartSegment, MaxSegs + 1> Segs;
    TDartEvent OnSegClick;

    TDartMode DartMode() const { return m_dartMode; }
    void SetDartMode(TDartMode Value);
    TDartViewMode ViewMode() const { return m_viewMode; }
    void SetViewMode(TDartViewMode Value);
    TDartShowFlags ShowFlags() const { return m_showFlags; }
    void SetShowFlags(TDartShowFlags Value);
    bool BufferedDraw() const { return m_bufferedDraw; }
    void SetBufferedDraw(bool Value);
    int ValDigits() const { return m_valDigits; }
    void SetValDigits(int Value);
    const QString &ValUnit() const { return m_valUnit; }
    void SetValUnit(const QString &Value);
    QString CopyRight() const { return QStringLiteral("TDartView V1.0"); }
    void SetCopyRight(const QString &) {}
    // The background; white unless set.
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);

    int SegCount() const { return m_segCount; }
    float FieldRadius() const { return m_fieldRadius; }
    void SetFieldRadius(float Value);
    float ValMin() const { return m_valMin; }
    float ValMax() const { return m_valMax; }
    // Swapped when Min > Max.
    void SetValRange(float Min, float Max);
    void SetValMin(float Value) { SetValRange(Value, m_valMax); }
    void SetValMax(float Value) { SetValRange(m_valMin, Value); }
    float PlotMin() const { return m_plotMin; }
    float PlotMax() const { return m_plotMax; }
    // A minimum at or above the maximum doubles into the maximum; set the minimum first.
    void SetPlotMin(float Value);
    // A maximum at or below the minimum becomes twice the minimum.
    void SetPlotMax(float Value);
    int PlotCount() const { return m_plotCount; }
    void SetPlotCount(int Value);
    float Threshold() const { return m_threshold; }
    void SetThreshold(float Value);
    const QString &ThresholdUnit() const { return m_thresholdUnit; }
    void SetThresholdUnit(const QString &Value);
    TDartSegSet Selected() const { return m_selected; }
    void SetSelected(TDartSegSet Value);
    // Every segment, without repainting.
    void SelectAll();
    int Highlight() const { return m_highlight; }
    void SetHighlight(int Seg);
    void SetSegColors(TDartSegSet Segments, TColor Value);

    int RingCount() const { return m_layout.RingCount; }
    int RingWidth() const { return m_layout.RingWidth; }
    int PlotWidth() const { return m_layout.PlotWidth; }
    int PlotHeight() const { return m_layout.PlotHeight; }

    TDartSegSet GetRing(int Index) const;
    TDartSegSet GetQuadrant(int Index) const;
    float SegmentArea(int Seg) const;
    // 0 when no label point lies within a 28th of the control's smaller side.
    int SegmentAt(int X, int Y) const;

    void SetBounds(int Left, int Top, int Width, int Height);
    void RecalcLayout(const QRect &R);
    // The board on a white background into any painter (printer, PDF, image), filling R; the
    // control's own colour and layout are restored afterwards. A value text is no taller than a
    // segment number and no wider than a segment's plot there, so that a small printed board
    // shows it inside its segment.
    void PaintToCanvas(QPainter &Canvas, const QRect &R, bool Colored);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;

private:
    struct TDrawContext;

    void InitSegmentSets();
    void DrawDart(QPainter &Canvas, const QRect &R, bool Colored);
    void FillSegment(TDrawContext &Ctx, int Seg);
    void DrawMiniPlot(TDrawContext &Ctx, int Seg);
    void DrawOutline(TDrawContext &Ctx, int Seg, TColor Color);
    void DrawAngleScale(TDrawContext &Ctx);
    void DrawSideLabels(TDrawContext &Ctx);
    void DrawThresholdLegend(TDrawContext &Ctx);
    void MakeBuffer();

    TDartMode m_dartMode = dmNormal;
    TDartViewMode m_viewMode = dvmBlank;
    TDartShowFlags m_showFlags{dsfNumbers, dsfOutlines};
    bool m_bufferedDraw = false;
    // Drawing into another canvas (PaintToCanvas), and the pixel height of its value texts
    // there (0: eight points).
    bool m_onCanvas = false;
    int m_canvasValuePixels = 0;
    int m_valDigits = -1;
    QString m_valUnit;
    TColor m_color = clWhite;
    int m_segCount = MaxSegs;
    float m_fieldRadius = 30.0f;
    float m_valMin = -1.0f;
    float m_valMax = 0.0f;
    float m_plotMin = 0;
    float m_plotMax = 0;
    int m_plotCount = 0;
    float m_threshold = 0;
    QString m_thresholdUnit;
    TDartSegSet m_selected;
    int m_highlight = 0;

    TDartLayout m_layout;
    QRect m_layoutRect{0, 0, 100, 100};
    std::array<TDartSegSet, 7> m_rings;
    std::array<TDartSegSet, 5> m_quadrants;
    int m_lastSeg = 0;
    TCombFont m_numberFont;
    TCombFont m_valueFont;
    QImage m_buffer;
};
