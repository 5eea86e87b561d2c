#pragma once

#include "common/plot/graph2d_data.h"
#include "common/plot/graph2d_mapping.h"
#include "common/plot/graph2d_types.h"

#include <QFont>
#include <QImage>
#include <QPen>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QPainter;

// The curve plot of every program: up to 32 channels of single-precision samples over a
// common sample axis 1..SampleCount and value range SampleMin..SampleMax, drawn over a grid
// with up to 384 tags, eight corner captions and optional normal-range boxes.
//
// The static part of the picture (background, grid, tags, captions, boxes) is cached in an
// image rebuilt only when it changes. The whole picture, the curves over that background, is
// kept in a second image that paints copy to the screen: arriving samples redraw only their
// strip of it (at once with FastChange, else at the next paint), and it is drawn anew only
// after a resize or a change of the background, the scale or the look of the curves.
// Channels, samples and tags are numbered from 1; a failed index check raises ERangeError and
// changes nothing.
class TGraph2D : public QWidget
{
    Q_OBJECT

public:
    explicit TGraph2D(QWidget *Owner = nullptr);
    ~TGraph2D() override;

    void SetBounds(int Left, int Top, int Width, int Height);
    // Copies the look, the axes and each channel's enabled state, offset, visibility and first
    // colour from another plot; anything else is ignored.
    void Assign(const QObject *Source);

    // Properties.
    int SampleCount() const { return m_sampleCount; }
    void SetSampleCount(int Value);
    float SampleMin() const { return m_sampleMin; }
    void SetSampleMin(float Value);
    float SampleMax() const { return m_sampleMax; }
    void SetSampleMax(float Value);
    TLineType LineType() const { return m_lineType; }
    void SetLineType(TLineType Value);
    int TagSize() const { return m_tagSize; }
    void SetTagSize(int Value);
    bool FrameEnabled() const { return m_frameEnabled; }
    void SetFrameEnabled(bool Value);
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
    const QString &AutoYGrid() const { return m_autoYGrid; }
    void SetAutoYGrid(const QString &Value);
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    int LineWidth() const { return m_lineWidth; }
    void SetLineWidth(int Value);
    bool RollOver() const { return m_rollOver; }
    void SetRollOver(bool Value);
    bool FastChange() const { return m_fastChange; }
    void SetFastChange(bool Value) { m_fastChange = Value; }

    // Events.
    TGraph2DEvent OnGraphClick;
    TGraph2DGetNTag OnGetNTagVals;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    int Tag = 0;

    // Optional decorations, off until the owner sets these fields (indexed by channel 1..32,
    // element 0 unused); call Redraw after changing them.
    std::array<bool, Graph2DMaxChannels + 1> ChanFilled{};
    std::array<TColor, Graph2DMaxChannels + 1> ChanFillColor{};
    std::array<bool, Graph2DMaxChannels + 1> ChanLabel{};
    TColor LabelColor = clWhite;
    // The automatic grid: when above 0, the spacing follows the sample count or value range.
    int AutoXDivs = 0;
    int AutoYDivs = 0;
    QString XUnit;
    QString YUnit;
    float SampleTime = 0; // seconds per sample

    // Samples and channels.
    void SetChanEnabled(int Chan, bool Enabled);
    bool GetChanEnabled(int Chan) const;
    void SetChanVisible(int Chan, bool Visible);
    bool GetChanVisible(int Chan) const;
    void SetChanOffset(int Chan, float Value);
    float GetChanOffset(int Chan) const;
    void SetChanScale(int Chan, float Value);
    float GetChanScale(int Chan) const;
    void SetChanColor(int Chan, TColor Color) { SetChanSegColor(Chan, 1, Color); }
    TColor GetChanColor(int Chan) const { return GetChanSegColor(Chan, 1); }
    void SetChanSegColor(int Chan, int Idx, TColor Color);
    TColor GetChanSegColor(int Chan, int Idx) const;
    // Sets the first sample of colour segment Idx (2..8 are used; 0 ends the list).
    void SetChanSegStart(int Chan, int Idx, int Index);
    int GetChanSegStart(int Chan, int Idx) const;
    // The colour of sample i of a channel and the number of samples up to Last in it.
    TColor GetSegColorAt(int Chan, int i, int Last, int &Count) const;

    void SetValue(int Chan, int SampleIndex, float Value);
    float GetValue(int Chan, int SampleIndex) const;
    // Count samples from Data (zeros for a null Data) into StartIndex..; draws them.
    void SetValues(int Chan, int StartIndex, int Count, const float *Data);
    void SetValuesNoPaint(int Chan, int StartIndex, int Count, const float *Data);
    // Buffers[c - 1] feeds channel c; null entries and channels past the end are skipped.
    void SetAllChanValues(int StartIndex, int Count, std::span<const float *const> Buffers);
    // Count rows at the write cursor of every enabled channel; at the end of the plot the rest
    // goes on from sample 1 (the rolling live display).
    void AppendAllChanValues(int Count, std::span<const float *const> Buffers);
    void ClearFrom(int Index);
    void ClearAll() { ClearFrom(1); }
    void ZeroAll();
    // Buffers[c - 1] is channel c's sample array, null while disabled. Writes into it show
    // after Redraw; it stays valid until the sample count changes or the channel is disabled.
    void GetChanBuffers(std::array<float *, Graph2DMaxChannels> &Buffers);
    int WriteIndex() const { return m_writeIndex; }

    // One sample of every channel; element c - 1 is channel c. Disabled channels are skipped
    // on writes and read as the empty-sample marker.
    using TSample = std::array<float, Graph2DMaxChannels>;
    // Stores the sample at the write position and advances it. Past the end the position
    // wraps to 1 with RollOver; without it every channel is emptied first.
    void AddSample(const TSample &Sample);
    // Stores the sample at Index (1..SampleCount); the write position moves behind it.
    void SetSample(int Index, const TSample &Sample);
    void GetSample(int Index, TSample &Sample) const;
    // Index 1..SampleCount + 1. Without RollOver a move backwards empties every channel from
    // the new position on, so no older sweep shows behind it.
    void SetWriteIndex(int Index);
    // One channel from Index to its end: zeros, or the empty-sample marker; the write
    // position moves to Index.
    void ClearChanFrom(int Chan, int Index, bool Zero);
    bool ShowBaseLines() const { return m_showBaseLines; }
    void SetShowBaseLines(bool Value);
    TColor BaseLineColor() const { return m_baseLineColor; }
    void SetBaseLineColor(TColor Value);

    // Tags.
    void SetTagKind(int Tag, int Kind);
    int GetTagKind(int Tag) const;
    void SetTagText(int Tag, const QString &Text);
    QString GetTagText(int Tag) const;
    void SetTagIndex(int Tag, int Index);
    int GetTagIndex(int Tag) const;
    void SetTagValue(int Tag, float Value);
    float GetTagValue(int Tag) const;
    void SetTagPlot(int Tag, int Chan);
    int GetTagPlot(int Tag) const;
    void SetTagColor(int Tag, TColor Color);
    TColor GetTagColor(int Tag) const;
    void SetTagPenStyle(int Tag, Qt::PenStyle Style);
    Qt::PenStyle GetTagPenStyle(int Tag) const;
    void SetTagStep(int Tag, float Step);
    float GetTagStep(int Tag) const;
    // The tag's font, created on first call; changes of it repaint the plot.
    TGraph2DFont *GetTagFont(int Tag);
    void ClearTags();
    // The tag of one of Kinds nearest to (X, Y) within 12 pixels (16 when kind 10 is asked);
    // 0 when none is that close. Among equal distances the lowest number wins.
    int FindNearestTag(int X, int Y, TTagKinds Kinds) const;

    // Captions 0 top left, 1 top centre, 2 top right, 3 bottom left, 4 bottom centre,
    // 5 bottom right, 6 middle left, 7 middle right. Other indices are ignored.
    void SetCaption(int Index, const QString &Text, TColor Color, int Size);
    void SetCaptionColor(int Index, TColor Color);
    QString GetCaption(int Index) const;
    TColor GetCaptionColor(int Index) const;
    // Empties a caption's text; its colour and size stay for the text that comes back.
    void ClearCaption(int Index);
    // Keeps the texts of captions 0..5 (the backup is emptied first); Clear also empties the
    // captions.
    void SaveCaptions(bool Clear);
    // Puts the kept texts back; nothing when nothing was ever kept.
    void RestoreCaptions();

    // Rebuilds the static layer and repaints.
    void Redraw();
    // Redraws the curves of samples First..Last, widened by one sample on each side.
    void RepaintRange(int First, int Last);

    // Conversions in the client rectangle.
    TGraph2DMapping ClientMapping() const;
    int XToSampleIndex(int X) const;
    double XToPosition(int X) const;
    float YToValue(int Y) const;
    bool IsSampleInView(int Index) const { return Index >= 1 && Index <= m_sampleCount; }
    int LastIndex() const { return m_lastIndex; }
    float LastValue() const { return m_lastValue; }

    // Draws the whole plot into Rect of any painter (printer, PDF, image). PixelsPerCm scales
    // pens, symbols and ticks; Colored = false draws in black (grid silver, boxes grey);
    // NoFill leaves the background unfilled.
    void PaintToCanvas(QPainter &Canvas, const QRect &Rect, bool Colored, bool NoFill, int PixelsPerCm);
    // 0 on screen; the output's pixels per centimetre while PaintToCanvas runs.
    int PrintScale() const { return m_printScale; }
    bool BackgroundDirty() const { return m_backgroundDirty; }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;

private:
    struct TPaintContext;

    TGraph2DChannel &Channel(int Chan) { return m_channels[size_t(Chan - 1)]; }
    const TGraph2DChannel &Channel(int Chan) const { return m_channels[size_t(Chan - 1)]; }
    TGraph2DTag &TagAt(int Tag) { return m_tags[size_t(Tag - 1)]; }
    const TGraph2DTag &TagAt(int Tag) const { return m_tags[size_t(Tag - 1)]; }

    // The static layer changed: rebuild it at the next paint and invalidate.
    void BackgroundChanged();
    // The curves changed beyond a strip: the whole picture is drawn anew at the next paint.
    void CurvesChanged();
    // The area of the curves of samples First..Last, widened by one sample on each side and by
    // what a curve point reaches beyond its column; within the client rectangle.
    QRect CurveStrip(int First, int Last) const;
    // Area of the picture is stale: it is drawn at the next paint, which Invalidate asks for.
    void PendCurves(const QRect &Area, bool Invalidate);
    bool PictureValid() const;
    // Brings the picture up to date: all of it when stale as a whole, else its pending strips.
    void UpdatePicture();
    // Background (rebuilt when stale) and every curve.
    void RedrawPicture();
    // Area of the picture anew: the background there and the curves that reach into it.
    void DrawPictureStrip(const QRect &Area);
    QPainter &PicturePainter();
    // Whether a channel's state shows in the static layer (fill, label).
    bool ChannelInBackground(int Chan) const;
    void WriteValues(int Chan, int StartIndex, int Count, const float *Data, bool Paint);
    // Whether Value written over sample Index leaves the channel's curve as it is drawn: a
    // column of an ltPlot curve shows only its first drawable sample.
    bool WriteLeavesCurve(int Chan, int Index, float Value) const;
    void NormalizeSampleRange();
    void UpdateAutoXGrid();
    void UpdateAutoYGrid();
    void CreateTagFont(int Tag);
    void ResizeBuffer();
    // Drawing on screen: the client rectangle, in colour, filled.
    TPaintContext ScreenContext(QPainter &Painter) const;
    void RebuildBackground();
    // The widened pixel margin that a curve point reaches beyond its column.
    int CurveMargin(const TGraph2DMapping &Map, int PrintScale) const;
    void ReportMouse(Qt::MouseButton Button, int X, int Y);

    // Painting (the same code for screen and print).
    void PaintBackground(TPaintContext &Ctx);
    void PaintChannelFills(TPaintContext &Ctx);
    void PaintNormalBoxes(TPaintContext &Ctx);
    void PaintGrid(TPaintContext &Ctx);
    void PaintValueLabel(TPaintContext &Ctx, double Value, int Y, float Factor, const QString &Prefix);
    void PaintTags(TPaintContext &Ctx);
    void PaintTag(TPaintContext &Ctx, int Tag);
    void PaintChannelLabels(TPaintContext &Ctx);
    void PaintCaptions(TPaintContext &Ctx);
    void PaintCurves(TPaintContext &Ctx, int First, int Last);
    const QPen &CurvePen(int Chan, TColor Color, int Width);
    int RoofHalfWidth(const TGraph2DMapping &Map, int PrintScale) const;

    int m_sampleCount = 100;
    float m_sampleMin = -1.0f;
    float m_sampleMax = 1.0f;
    TLineType m_lineType = ltPlot;
    int m_tagSize = 4;
    bool m_frameEnabled = false;
    bool m_gridEnabled = false;
    TGridStyle m_gridStyle = gsLines;
    TColor m_gridColor = clGray;
    float m_gridOffsX = 0;
    float m_gridOffsY = 0;
    float m_gridSizeX = 10;
    float m_gridSizeY = 0.2f;
    QString m_autoYGrid;
    TColor m_color = 0x400000;
    int m_lineWidth = 1;
    bool m_rollOver = false;
    bool m_fastChange = true;

    std::array<TGraph2DChannel, Graph2DMaxChannels> m_channels;
    std::array<TGraph2DTag, Graph2DMaxTags> m_tags;
    std::array<std::unique_ptr<TGraph2DFont>, Graph2DMaxTags> m_tagFonts;
    std::array<TGraph2DCaption, Graph2DCaptionCount> m_captions;
    std::optional<std::vector<QString>> m_savedCaptions;

    QImage m_background;
    bool m_backgroundDirty = true;
    QImage m_picture;
    std::unique_ptr<QPainter> m_picturePainter; // on m_picture
    bool m_pictureDirty = true;
    QRegion m_pendingStrips; // stale areas of the picture while it is valid as a whole
    QRegion m_unshown;       // areas whose drawing waits for a write there or a paint of them
    // The last pen of each channel's curve, so that arriving samples build no pen.
    struct TCurvePen
    {
        TColor Color = 0;
        int Width = -1; // none yet
        QPen Pen;
    };
    std::array<TCurvePen, Graph2DMaxChannels> m_curvePens;
    int m_writeIndex = 1;
    bool m_showBaseLines = false;
    TColor m_baseLineColor = clWhite;
    int m_lastIndex = 0;
    float m_lastValue = 0;
    int m_printScale = 0;
};
