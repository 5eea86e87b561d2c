#pragma once

#include "common/plot/graph2d_mapping.h"
#include "common/plot/graph2d_types.h"
#include "platform/delphi/tcolor.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <span>
#include <vector>

// A sample position clicked, or newly reached while a button is held.
using TScopeEvent = std::function<void(QObject *Sender, Qt::MouseButton Button, int Index, float Value)>;

// An oscilloscope for live signals: up to 16 channels of float samples over SampleCount
// positions, a grid, 64 markers and an optional roll-over in which new samples overwrite the
// oldest from the left. Grid and markers are cached in a background image, so a block of new
// samples repaints only the strip it covers. It draws the first three line types (ltPlot,
// ltUniPeek, ltBiPeek) and grid styles gsLines and gsDots; the plot's further kinds draw as
// ltPlot and gsLines. Channels and markers are numbered from 1; a failed check raises
// ERangeError and changes nothing.
class TScope : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ChannelCount = 16;
    static constexpr int MarkerCount = 64;
    static constexpr int MaxMarkerSize = 10000;

    explicit TScope(QWidget *Owner = nullptr);
    ~TScope() override;

    QString CopyRight() const { return QStringLiteral("TScope v1.1"); }
    void SetCopyRight(const QString &) {}
    int SampleCount() const { return m_sampleCount; }
    void SetSampleCount(int Value);
    float SampleMin() const { return m_sampleMin; }
    void SetSampleMin(float Value);
    float SampleMax() const { return m_sampleMax; }
    void SetSampleMax(float Value);
    TLineType LineType() const { return m_lineType; }
    void SetLineType(TLineType Value);
    int MarkerSize() const { return m_markerSize; }
    void SetMarkerSize(int Value);
    bool GridEnabled() const { return m_gridEnabled; }
    void SetGridEnabled(bool Value);
    TGridStyle GridStyle() const { return m_gridStyle; }
    void SetGridStyle(TGridStyle Value);
    TColor GridColor() const { return m_gridColor; }
    void SetGridColor(TColor Value);
    float GridOffsX() const { return m_gridOffsX; }
    void SetGridOffsX(float Value);
    float GridOffsY() const { return m_gridOffsY; }
    void SetGridOffsY(float Value);
    float GridSizeX() const { return m_gridSizeX; }
    void SetGridSizeX(float Value);
    float GridSizeY() const { return m_gridSizeY; }
    void SetGridSizeY(float Value);
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    int LineWidth() const { return m_lineWidth; }
    void SetLineWidth(int Value);
    bool RollOver() const { return m_rollOver; }
    void SetRollOver(bool Value);
    bool FastChange() const { return m_fastChange; }
    void SetFastChange(bool Value) { m_fastChange = Value; }
    TScopeEvent OnScopeClick;

    // A channel holds samples once enabled; it is drawn while also visible.
    void SetChanEnabled(int Chan, bool On);
    bool GetChanEnabled(int Chan) const;
    void SetChanVisible(int Chan, bool On);
    bool GetChanVisible(int Chan) const;
    void SetChanOffset(int Chan, float Offset);
    float GetChanOffset(int Chan) const;
    void SetChanColor(int Chan, TColor Value);
    TColor GetChanColor(int Chan) const;

    // Count samples from Index on (zeros without Values); the write position follows them.
    void SetValuesEx(int Chan, int Index, bool Repaint, const float *Values, int Count);
    void SetValues(int Chan, int Index, const float *Values, int Count)
    {
        SetValuesEx(Chan, Index, true, Values, Count);
    }
    void GetValues(int Chan, int Index, float *Values, int Count) const;
    // Values[c - 1] for channel c; channels without an entry keep their samples.
    void SetAllChanValues(int Index, int Count, std::span<const float *const> Values);
    // Count samples per channel at the write position, going on from sample 1 at the end.
    void AppendAllChanValues(int Count, std::span<const float *const> Values);
    // Empties Index..SampleCount of every channel and moves the write position there.
    void ClearFrom(int Index);
    void ClearAll() { ClearFrom(1); }
    // The index after the last sample written, 1..SampleCount + 1.
    int WritePosition() const { return m_writePosition; }

    // Kinds 1..9 (0 = none): lines, a cross, triangles, texts.
    void SetMarkerKind(int Marker, int Kind);
    void SetMarkerValue(int Marker, float Value);
    void SetMarkerColor(int Marker, TColor Value);
    void SetMarkerIndex(int Marker, int Index);
    void SetMarkerText(int Marker, const QString &Text);
    // Point sizes follow the target device.
    void SetMarkerFont(int Marker, const QFont &Font, TColor Color);
    int MarkerKind(int Marker) const;

    // Grid, channels and their look from another scope; samples are not copied. Any other
    // source is ignored.
    void Assign(const QObject *Source);

    // The mappings of a rectangle with exclusive right and bottom edges.
    int SampleToX(double Position, const TPlotRect &R) const;
    // A range that is empty is first widened by 0.1 % of the maximum, which stays.
    int ValueToY(double Value, const TPlotRect &R);
    double XToSample(int X, const TPlotRect &R) const;
    float YToValue(int Y, const TPlotRect &R) const;
    TPlotRect ClientRect() const { return TPlotRect::FromQRect(rect()); }

    void RepaintSamples(int First, int Last);
    void SetBounds(int Left, int Top, int Width, int Height) { setGeometry(Left, Top, Width, Height); }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    // Grid and markers into the background image; the colour fill unless LeaveBackground.
    virtual void DrawBackground(QPainter &Canvas, const TPlotRect &R, bool LeaveBackground);
    void DrawSamples(int First, int Last, const TPlotRect &R, QPainter &Canvas);

private:
    struct TChannel
    {
        std::vector<float> Buffer; // empty: disabled
        bool Visible = false;
        float Offset = 0;
        TColor Color = clGreen;
    };
    struct TMarker
    {
        int Kind = 0;
        int Index = 0;
        float Value = 0;
        QString Text;
        TColor Color = clWhite;
        QFont Font;
        TColor FontColor = clWhite;
    };

    TChannel &Channel(int Chan);
    const TChannel &Channel(int Chan) const;
    TMarker &Marker(int Marker);
    const TMarker &Marker(int Marker) const;
    void Restyle();
    void WidenEmptyRange();
    void DrawGrid(QPainter &Canvas, const TPlotRect &R);
    void DrawMarker(QPainter &Canvas, const TPlotRect &R, const TMarker &M);
    void ReportMouse(Qt::MouseButtons Buttons, Qt::MouseButton Pressed, const QPoint &P, bool Move);

    int m_sampleCount = 100;
    float m_sampleMin = -1.0f;
    float m_sampleMax = 1.0f;
    TLineType m_lineType = ltPlot;
    int m_markerSize = 2;
    bool m_gridEnabled = false;
    TGridStyle m_gridStyle = gsLines;
    TColor m_gridColor = clGray;
    float m_gridOffsX = 0;
    float m_gridOffsY = 0;
    float m_gridSizeX = 10.0f;
    float m_gridSizeY = 0.2f;
    TColor m_color = clBlack;
    int m_lineWidth = 1;
    bool m_rollOver = false;
    bool m_fastChange = true;

    std::array<TChannel, ChannelCount> m_channels;
    std::array<TMarker, MarkerCount> m_markers;
    int m_writePosition = 1;
    int m_lastIndex = 0;
    float m_lastValue = 0;
    QImage m_background;
    bool m_backgroundStale = true;
};
