#pragma once

#include "mfcommon/display/fieldmap/comb_font.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "platform/delphi/tcolor.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class TSiroComb;
class TSiroDart;
class TSiroGF1;

// The field map of the multifocal stimuli: a hexagon layout of 1..241 segments, the 95 GF1
// diamonds or the 60 dartboard fields, each segment with a value, up to six curves and four
// markers, drawn as colours, relief, numbers or texts; it reports the segments the operator
// clicks. Segments are numbered from 1; a failed range check raises ERangeError and changes
// nothing.
class TCombView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PlotSetCount = 6;
    static constexpr int MarkerCount = 4;
    static constexpr int MaxCombs = 241;

    explicit TCombView(QWidget *Owner = nullptr);
    ~TCombView() override;

    // Properties.
    TRes Resolution() const { return m_resolution; }
    void SetResolution(TRes Value);
    int FocusComb() const { return m_focusComb; }
    void SetFocusComb(int Value);
    TCombType CombType() const { return m_combType; }
    void SetCombType(TCombType Value);
    bool Interpoled() const { return m_interpoled; }
    void SetInterpoled(bool Value);
    float Distortion() const { return m_distortion; }
    void SetDistortion(float Value);
    TCombShowFlags ShowFlags() const { return m_showFlags; }
    void SetShowFlags(TCombShowFlags Value);
    float Slope() const { return m_slope; }
    void SetSlope(float Value);
    bool BufferedDraw() const { return m_bufferedDraw; }
    void SetBufferedDraw(bool Value);
    int GridSizeY() const { return m_gridSizeY; }
    void SetGridSizeY(int Value) { m_gridSizeY = Value; }
    TColor GridColor() const { return m_gridColor; }
    void SetGridColor(TColor Value);
    float ValMin() const { return m_valMin; }
    void SetValMin(float Value);
    float ValMax() const { return m_valMax; }
    void SetValMax(float Value);
    float ValMinCol() const { return m_valMinCol; }
    void SetValMinCol(float Value);
    float ValMaxCol() const { return m_valMaxCol; }
    void SetValMaxCol(float Value);
    int PlotCount() const { return m_plotCount; }
    void SetPlotCount(int Value);
    float PlotMin() const { return m_plotMin; }
    void SetPlotMin(float Value);
    float PlotMax() const { return m_plotMax; }
    void SetPlotMax(float Value);
    float AngleEnd() const { return m_angleEnd; }
    void SetAngleEnd(float Value);
    float AngleStep() const { return m_angleStep; }
    void SetAngleStep(float Value);
    int ValDigits() const { return m_valDigits; }
    void SetValDigits(int Value);
    bool MirroredHorizontal() const { return m_mirroredHorizontal; }
    void SetMirroredHorizontal(bool Value);
    bool MirroredVertical() const { return m_mirroredVertical; }
    void SetMirroredVertical(bool Value);
    // The control colour: the background, and the initial fill colour of the segments.
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    // The control font: the angle grid's texts.
    TCombFont &Font() { return m_font; }
    // The segment fonts as the last drawing sized them.
    const TCombFont &NumberFont() const { return m_numberFont; }
    const TCombFont &ValueFont() const { return m_valueFont; }
    const TCombFont &MinMaxFont() const { return m_minMaxFont; }

    TCombEvent OnCombClick;

    // The hexagon geometry of the current layout, rebuilt first when pending; valid until the
    // next rebuild.
    const TSiroComb &Comb();
    // The GF1 and dartboard geometries, null until first shown; fitted as the hexagons are.
    const TSiroGF1 *GF1() const { return m_gf1.get(); }
    const TSiroDart *Dart() const { return m_dart; }
    bool NeedRecalc() const { return m_needRecalc; }
    bool BufferDirty() const { return m_bufferDirty; }
    int SegWidthPx() const { return m_segWidthPx; }
    int SegHeightPx() const { return m_segHeightPx; }

    void SetBounds(int Left, int Top, int Width, int Height);
    void Recompute();
    void UpdateMetrics();
    // Four fifths of the smallest segment's width and height in the pixels of a drawing into R.
    int SegmentWidthFor(const QRect &R);
    int SegmentHeightFor(const QRect &R);

    // Segment data.
    void SetCombValue(int N, float Value);
    float GetCombValue(int N);
    // Count values of the layout, or none for null.
    void SetValues(const float *Values);
    // Spreads 60 dartboard values over a 241-segment layout; null clears the values.
    void ExpandValuesTo241(const float *Values);
    void SetCombPlot(int Set, int N, const float *Samples);
    float *GetCombPlot(int Set, int N);
    // Curves[i] is segment i + 1's curve of PlotCount samples (null: none); null clears the set.
    void SetPlots(int Set, const float *const *Curves);
    void ClearAllPlots();
    void ScalePlots(int Set, float Factor);
    void SetCombMarker(int N, int Marker, const TCombMarker &Value);
    TCombMarker GetCombMarker(int N, int Marker);
    void SetCombPlotColor(int N, TColor Color);
    TColor GetCombColor(int N) const;
    void SetPlotColorOfSet(const TCombSet &Set, TColor Color);
    void SetCombColorOfSet(const TCombSet &Set, TColor Color);
    void SetActiveComb(int N);
    int ActiveComb() const { return m_activeComb; }
    void SetSelectedCombs(const TCombSet &Set);
    const TCombSet &SelectedCombs() const { return m_selectedCombs; }
    void SetFixation(const TCombFixation &Value);
    // A fixation from a position in pixels: Comb 0 is a free point there.
    void SetFixationAt(int Comb, int X, int Y);
    TCombFixation GetFixation() const { return m_fixation; }
    void SetHorizontalLabels(const QString &First, const QString &Second);
    void SetVerticalLabels(const QString &First, const QString &Second);
    // The corner texts: upper left, upper right, lower left, lower right.
    const std::array<QString, 4> &CornerLabels() const { return m_labels; }

    // Geometry queries.
    int GetCombCount();
    int GetCenterComb();
    float GetCombArea(int N);
    static int GetMirroredComb(TRes Res, int Mode, int N) { return MirroredCombOf(Res, Mode, N); }
    int GetCombAt(int X, int Y);
    TCombSet GetAllCombs();
    TCombSet GetRingCombs(int Ring);
    TCombSet GetQuadrantCombs(int Quadrant);
    TCombSet GetCombsInRingRange(int Start, int Min, int Max);

    // Drawing: the widget's own picture, and the same map into any painter (printer, PDF,
    // image), filling R. A curve that cannot be drawn raises ERangeError to the caller.
    void Paint(QPainter &Canvas);
    void PaintToCanvas(QPainter &Canvas, const QRect &R, bool AllowColor);
    void Draw(QPainter &Canvas, const QRect &R, bool AllowColor);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;

private:
    struct TPen
    {
        TColor Color = clBlack;
        int Width = 1;
        bool Clear = false;
    };
    struct TBrush
    {
        TColor Color = clWhite;
        bool Clear = false;
    };
    struct TDrawContext;
    using TCurve = std::unique_ptr<float[]>;
    using TPlotTable = std::vector<TCurve>;

    void EnsureGeometry();
    void Redraw();
    void CheckComb(int N) const;
    std::optional<TPlotTable> &PlotSet(int Set);
    void FitGeometries(double Left, double Top, double Right, double Bottom);
    void FitToControl();
    void UpdateOpacity();
    void MakeBuffer();
    void ReportHit(Qt::MouseButton Button, int Comb, int X, int Y);

    // Drawing steps.
    float GeometryValue(int M) const;
    TColor SegmentValueColor(int M, bool AllowColor) const;
    void SetSegmentBrush(TDrawContext &Ctx, int M);
    void DrawSegments(TDrawContext &Ctx);
    void DrawRelief(TDrawContext &Ctx);
    void DrawNumber(TDrawContext &Ctx, int N, double X, double Y);
    void DrawValue(TDrawContext &Ctx, int M, double X, double Y);
    QString FormatValue(float V) const;
    void DrawLabels(TDrawContext &Ctx);
    void DrawFixation(TDrawContext &Ctx);
    void DrawHighlights(TDrawContext &Ctx);
    void DrawPlots(TDrawContext &Ctx, int X, int Y, int W, int M, int H);
    void DrawPlotSet(TDrawContext &Ctx, int Set, int X, int Y, int W, int M, int H, int N);
    void DrawAngleGrid(TDrawContext &Ctx);
    void DrawGF1Lines(TDrawContext &Ctx);

    bool m_needRecalc = true;
    bool m_bufferDirty = true;
    QImage m_buffer;
    QSize m_fittedSize;
    int m_lastHitComb = 0;
    TBrush m_brush;
    TPen m_outlinePen;
    TPen m_plotPen;
    TCombFont m_numberFont;
    TCombFont m_valueFont;
    TCombFont m_minMaxFont;
    TCombFont m_font;
    std::array<QString, 4> m_labels;

    TRes m_resolution = Res61;
    int m_focusComb = 31;
    TCombType m_combType = ct3D;
    bool m_interpoled = false;
    float m_distortion = 4.0f;
    TCombShowFlags m_showFlags;
    float m_slope = 0.5f;
    bool m_bufferedDraw = false;
    int m_gridSizeY = 0;
    TColor m_gridColor = clBlack;
    float m_valMin = -1;
    float m_valMax = 1;
    float m_valMinCol = 0;
    float m_valMaxCol = 1;
    int m_plotCount = 0;
    float m_plotMin = -1;
    float m_plotMax = 1;
    float m_angleEnd = 30;
    float m_angleStep = 10;
    int m_valDigits = -1;
    bool m_mirroredHorizontal = false;
    bool m_mirroredVertical = false;
    TColor m_color = clWhite;

    TCombFixation m_fixation;
    std::optional<std::vector<float>> m_values;
    std::array<std::optional<TPlotTable>, PlotSetCount> m_plots;
    std::vector<std::array<TCombMarker, MarkerCount>> m_markers; // empty until the first marker
    int m_segWidthPx = 0;
    int m_segHeightPx = 0;
    TCombSet m_selectedCombs;
    int m_activeComb = 0;
    std::array<TCombSet, 7> m_ringSets;
    std::array<TCombSet, 4> m_quadrantSets;
    std::array<TColor, MaxCombs> m_fillColor;
    std::array<TColor, MaxCombs> m_plotColor;
    std::array<float, MaxCombs> m_area{};
    std::unique_ptr<TSiroComb> m_comb;
    std::unique_ptr<TSiroGF1> m_gf1;
    TSiroDart *m_dart = nullptr; // owned as a child object
};

// A view of the layout with the given distortion and angle end, its geometry built.
TCombView *CreateCombView(QWidget *Owner, TRes Res, float Distortion, float AngleEnd);
