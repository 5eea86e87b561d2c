/*
 * Stores the samples of a multi-channel scope and translates between samples, values and pixels.
 * Channels, markers and samples are numbered from 1 and checked before use, and a channel is
 * enabled exactly when its buffer is not empty. All channels share one write position, which
 * writing and clearing move and AppendAllChanValues continues from, starting over at sample 1
 * after the end. Writes repaint only the strip they touch, whereas changes to grid, value range or
 * markers also mark the background as stale. Mouse positions go back through the inverse
 * conversions to the click handler.
 */
#include "perimetry/controls/scope.h"

#include "common/plot/graph2d_errors.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks a sample that has not been written. It lies outside every finite value, so a written 0
// remains distinct from it.
const float EmptySample = std::numeric_limits<float>::infinity();

[[noreturn]] void TooMany(int Count)
{
    RaiseGraphError(QStringLiteral("Array Values too small (must:") + IntToStr(Count) + QStringLiteral(", is:") +
                    IntToStr(Graph2DMaxWriteCount) + QLatin1Char(')'));
}

} // namespace

TScope::TScope(QWidget *Owner) : QWidget(Owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int c = 0; c < ChannelCount; ++c)
        m_channels[size_t(c)].Color = Graph2DChannelColors[size_t(c)];
    for (TMarker &M : m_markers) {
        M.Font = QFont(QStringLiteral("Arial"));
        M.Font.setPointSize(8);
    }
    resize(100, 50);
}

TScope::~TScope() = default;

// Channel numbers run from 1 while the array starts at 0, so the check comes before the
// subtraction.
TScope::TChannel &TScope::Channel(int Chan)
{
    CheckGraphRange("Chan", Chan, 1, ChannelCount);
    return m_channels[size_t(Chan - 1)];
}

const TScope::TChannel &TScope::Channel(int Chan) const
{
    CheckGraphRange("Chan", Chan, 1, ChannelCount);
    return m_channels[size_t(Chan - 1)];
}

TScope::TMarker &TScope::Marker(int Marker)
{
    CheckGraphRange("MarkerIndex", Marker, 1, MarkerCount);
    return m_markers[size_t(Marker - 1)];
}

const TScope::TMarker &TScope::Marker(int Marker) const
{
    CheckGraphRange("MarkerIndex", Marker, 1, MarkerCount);
    return m_markers[size_t(Marker - 1)];
}

// For settings the background depends on. Changes that concern only the curves call update() and
// leave the background as it is.
void TScope::Restyle()
{
    m_backgroundStale = true;
    update();
}

void TScope::SetSampleCount(int Value)
{
    // SampleToX divides by the count less one, so a single sample is not allowed.
    if (Value < 2) RaiseGraphError(QStringLiteral("SampleCount must be greater than 1"));
    if (Value == m_sampleCount) return;
    // Enabled channels keep their leading samples and gain empty ones at the end; disabled ones
    // must stay empty, since an empty buffer is what marks them as disabled.
    for (TChannel &C : m_channels)
        if (!C.Buffer.empty()) C.Buffer.resize(size_t(Value), EmptySample);
    m_sampleCount = Value;
    // One past the end is a valid position meaning that the sweep is full: cutting 500 samples to
    // 300 while at 400 gives 301, and the next append starts at 1.
    m_writePosition = std::min(m_writePosition, Value + 1);
    for (TMarker &M : m_markers)
        if (M.Index > Value + 1) M.Index = Value;
    Restyle();
}

void TScope::SetSampleMin(float Value)
{
    if (Value == m_sampleMin) return;
    m_sampleMin = Value;
    Restyle();
}

void TScope::SetSampleMax(float Value)
{
    if (Value == m_sampleMax) return;
    m_sampleMax = Value;
    Restyle();
}

void TScope::SetLineType(TLineType Value)
{
    if (Value == m_lineType) return;
    m_lineType = Value;
    update();
}

void TScope::SetMarkerSize(int Value)
{
    CheckGraphRange("Markersize", Value, 1, MaxMarkerSize);
    if (Value == m_markerSize) return;
    m_markerSize = Value;
    Restyle();
}

void TScope::SetGridEnabled(bool Value)
{
    if (Value == m_gridEnabled) return;
    m_gridEnabled = Value;
    Restyle();
}

void TScope::SetGridStyle(TGridStyle Value)
{
    if (Value == m_gridStyle) return;
    m_gridStyle = Value;
    Restyle();
}

void TScope::SetGridColor(TColor Value)
{
    if (Value == m_gridColor) return;
    m_gridColor = Value;
    Restyle();
}

void TScope::SetGridOffsX(float Value)
{
    if (Value == m_gridOffsX) return;
    m_gridOffsX = Value;
    Restyle();
}

void TScope::SetGridOffsY(float Value)
{
    if (Value == m_gridOffsY) return;
    m_gridOffsY = Value;
    Restyle();
}

void TScope::SetGridSizeX(float Value)
{
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(Value > 0)) RaiseGraphError(QStringLiteral("GridSizeX must be greater than 0"));
    if (Value == m_gridSizeX) return;
    m_gridSizeX = Value;
    Restyle();
}

void TScope::SetGridSizeY(float Value)
{
    if (!(Value > 0)) RaiseGraphError(QStringLiteral("GridSizeY must be greater than 0"));
    if (Value == m_gridSizeY) return;
    m_gridSizeY = Value;
    Restyle();
}

void TScope::SetColor(TColor Value)
{
    if (Value == m_color) return;
    m_color = Value;
    Restyle();
}

void TScope::SetLineWidth(int Value)
{
    if (Value == m_lineWidth) return;
    m_lineWidth = Value;
    update();
}

// Switching it off removes what an earlier sweep left between the write position and the end;
// ClearFrom then does the repainting itself.
void TScope::SetRollOver(bool Value)
{
    if (Value == m_rollOver) return;
    m_rollOver = Value;
    // After a full sweep the write position lies past the end, and nothing is left to clear.
    if (!Value && m_writePosition <= m_sampleCount)
        ClearFrom(m_writePosition);
    else
        update();
}

void TScope::SetChanEnabled(int Chan, bool On)
{
    TChannel &C = Channel(Chan);
    // Enabling a channel that is already enabled discards its samples and starts it empty again.
    if (On)
        C.Buffer.assign(size_t(m_sampleCount), EmptySample);
    else
        std::vector<float>().swap(C.Buffer);
    // The swap releases the memory, which clear() would keep as capacity.
    if (C.Visible) update();
}

bool TScope::GetChanEnabled(int Chan) const
{
    return !Channel(Chan).Buffer.empty();
}

void TScope::SetChanVisible(int Chan, bool On)
{
    TChannel &C = Channel(Chan);
    if (On == C.Visible) return;
    C.Visible = On;
    // Visibility is independent of storage: a hidden channel still takes samples, and a disabled
    // one has nothing to show or hide.
    if (!C.Buffer.empty()) update();
}

bool TScope::GetChanVisible(int Chan) const
{
    return Channel(Chan).Visible;
}

void TScope::SetChanOffset(int Chan, float Offset)
{
    TChannel &C = Channel(Chan);
    if (Offset == C.Offset) return;
    C.Offset = Offset;
    update();
}

float TScope::GetChanOffset(int Chan) const
{
    return Channel(Chan).Offset;
}

void TScope::SetChanColor(int Chan, TColor Value)
{
    TChannel &C = Channel(Chan);
    if (Value == C.Color) return;
    C.Color = Value;
    update();
}

TColor TScope::GetChanColor(int Chan) const
{
    return Channel(Chan).Color;
}

// Writes Count samples from sample Index on; a null Values writes zeros. The arguments are checked
// even for a disabled channel, which then ignores the write and leaves the write position alone.
void TScope::SetValuesEx(int Chan, int Index, bool Repaint, const float *Values, int Count)
{
    TChannel &C = Channel(Chan);
    CheckGraphRange("SampleIndex", Index, 1, m_sampleCount);
    if (Count > Graph2DMaxWriteCount) TooMany(Count);
    if (Count <= 0) return;
    // Computed in 64 bits so that the sum cannot overflow. With 500 samples, 10 values at index
    // 491 end at 500 and just fit.
    const int64_t Last = int64_t(Index) + Count - 1;
    if (Last > m_sampleCount) RaiseGraphRangeError("SampleIndex+Count", 1, m_sampleCount, int(Last));
    if (C.Buffer.empty()) return;
    float *Target = C.Buffer.data() + (Index - 1);
    if (Values)
        std::copy(Values, Values + Count, Target);
    else
        std::fill(Target, Target + Count, 0.0f);
    // Can become m_sampleCount + 1; the wrap to 1 is left to the next append.
    m_writePosition = Index + Count;
    if (Repaint && C.Visible) RepaintSamples(Index, Index + Count - 1);
}

void TScope::GetValues(int Chan, int Index, float *Values, int Count) const
{
    const TChannel &C = Channel(Chan);
    CheckGraphRange("SampleIndex", Index, 1, m_sampleCount);
    if (Count > Graph2DMaxWriteCount) TooMany(Count);
    if (int64_t(Index) + Count - 1 > m_sampleCount)
        RaiseGraphError(QStringLiteral("Index + Count out of range (") + IntToStr(m_sampleCount) + QLatin1Char(')'));
    // The target is left untouched for a disabled channel. Samples not yet written are copied out
    // as infinity.
    if (Count <= 0 || C.Buffer.empty() || !Values) return;
    std::copy(C.Buffer.begin() + (Index - 1), C.Buffer.begin() + (Index - 1 + Count), Values);
}

// Entry c of Values belongs to channel c + 1, and entries beyond the last channel are ignored.
// Unlike in SetValuesEx, a null entry leaves its channel's samples as they are.
void TScope::SetAllChanValues(int Index, int Count, std::span<const float *const> Values)
{
    CheckGraphRange("SampleIndex", Index, 1, m_sampleCount);
    if (Count > Graph2DMaxWriteCount) TooMany(Count);
    if (int64_t(Index) + Count - 1 > m_sampleCount)
        RaiseGraphError(QStringLiteral("Index + Count out of range (") + IntToStr(m_sampleCount) + QLatin1Char(')'));
    if (Count <= 0) return;
    const size_t Channels = std::min(Values.size(), size_t(ChannelCount));
    for (size_t c = 0; c < Channels; ++c) {
        TChannel &C = m_channels[c];
        if (C.Buffer.empty() || !Values[c]) continue;
        std::copy(Values[c], Values[c] + Count, C.Buffer.begin() + (Index - 1));
    }
    // Moves on even when no channel took samples, so that all channels stay on the same time base.
    m_writePosition = Index + Count;
    RepaintSamples(Index, Index + Count - 1);
}

// Writes from the shared position and wraps at the end as often as needed. With 500 samples and
// the position at 491, 25 values fill 491..500 and then 1..15, leaving the position at 16.
void TScope::AppendAllChanValues(int Count, std::span<const float *const> Values)
{
    if (Count > Graph2DMaxWriteCount) TooMany(Count);
    // A copy of the pointers, as they advance with each piece; channels without an entry stay null
    // and are skipped.
    std::array<const float *, ChannelCount> Source{};
    for (size_t c = 0; c < std::min(Values.size(), Source.size()); ++c)
        Source[c] = Values[c];
    while (Count > 0) {
        // Wrapping happens only when more data arrives, so after an exact fill the position stays
        // past the end.
        if (m_writePosition > m_sampleCount) m_writePosition = 1;
        const int Room = m_sampleCount - m_writePosition + 1;
        if (Count <= Room) {
            SetAllChanValues(m_writePosition, Count, Source);
            break;
        }
        SetAllChanValues(m_writePosition, Room, Source);
        // Skips what the piece just written has used up. Pointers of disabled channels are not
        // read and need not move.
        for (size_t c = 0; c < Source.size(); ++c)
            if (Source[c] && !m_channels[c].Buffer.empty()) Source[c] += Room;
        Count -= Room;
    }
}

void TScope::ClearFrom(int Index)
{
    CheckGraphRange("Clear Index", Index, 1, m_sampleCount);
    for (TChannel &C : m_channels)
        if (!C.Buffer.empty()) std::fill(C.Buffer.begin() + (Index - 1), C.Buffer.end(), EmptySample);
    // The next append continues where the cleared part begins.
    m_writePosition = Index;
    RepaintSamples(Index, m_sampleCount);
}

void TScope::SetMarkerKind(int Index, int Kind)
{
    Marker(Index).Kind = Kind;
    Restyle();
}

void TScope::SetMarkerValue(int Index, float Value)
{
    TMarker &M = Marker(Index);
    M.Value = Value;
    // A kind-1 marker is a vertical line only.
    if (M.Kind != 1) Restyle();
}

void TScope::SetMarkerColor(int Index, TColor Value)
{
    Marker(Index).Color = Value;
    Restyle();
}

void TScope::SetMarkerIndex(int Index, int Sample)
{
    Marker(Index).Index = Sample;
    Restyle();
}

void TScope::SetMarkerText(int Index, const QString &Text)
{
    Marker(Index).Text = Text;
    Restyle();
}

void TScope::SetMarkerFont(int Index, const QFont &Font, TColor Color)
{
    TMarker &M = Marker(Index);
    M.Font = Font;
    M.FontColor = Color;
    Restyle();
}

int TScope::MarkerKind(int Index) const
{
    return Marker(Index).Kind;
}

// Copies settings through the setters, so their checks and repaints apply. A null source, another
// class or the scope itself is ignored. Samples are not copied: each channel enabled here starts
// with an empty buffer.
void TScope::Assign(const QObject *Source)
{
    const auto *S = qobject_cast<const TScope *>(Source);
    if (!S || S == this) return;
    SetColor(S->m_color);
    SetGridStyle(S->m_gridStyle);
    SetGridColor(S->m_gridColor);
    SetGridEnabled(S->m_gridEnabled);
    SetGridOffsX(S->m_gridOffsX);
    SetGridOffsY(S->m_gridOffsY);
    SetGridSizeX(S->m_gridSizeX);
    SetGridSizeY(S->m_gridSizeY);
    // Set before the channels are enabled, so their buffers are created at the source's length.
    SetSampleCount(S->m_sampleCount);
    SetSampleMin(S->m_sampleMin);
    SetSampleMax(S->m_sampleMax);
    for (int c = 1; c <= ChannelCount; ++c) {
        const TChannel &From = S->m_channels[size_t(c - 1)];
        SetChanEnabled(c, !From.Buffer.empty());
        SetChanOffset(c, From.Offset);
        SetChanVisible(c, From.Visible);
        SetChanColor(c, From.Color);
    }
}

int TScope::SampleToX(double Position, const TPlotRect &R) const
{
    // Also catches NaN, which a plain Position < 1 would let through to the integer conversion.
    if (!(Position >= 1)) return R.Left;
    if (Position > m_sampleCount) return R.Right;
    // Sample 1 lies on the left edge and the last one on the right: with 101 samples on 0..200,
    // sample 51 lies at 100.
    return R.Left + int(std::nearbyint((Position - 1) / (m_sampleCount - 1) * (R.Right - R.Left)));
}

// Changes the stored maximum itself: a range of 5..5 becomes 5..5.005. That is why ValueToY cannot
// be const.
void TScope::WidenEmptyRange()
{
    if (m_sampleMax == m_sampleMin) m_sampleMax *= 1.001f;
}

int TScope::ValueToY(double Value, const TPlotRect &R)
{
    WidenEmptyRange();
    double Span = double(m_sampleMax) - m_sampleMin;
    // Both ends 0 stay an empty range.
    if (Span == 0) Span = 1e-12;
    // The maximum maps to the top edge: for -1..1 on 0..100, the value 0.5 gives 25.
    const double Y = R.Top + std::nearbyint((m_sampleMax - Value) / Span * (R.Bottom - R.Top));
    // Infinite and NaN results cannot be converted to int; an empty sample ends here, at the top
    // edge.
    if (!std::isfinite(Y)) return R.Top;
    // Clamped before the conversion, since values far outside the range would exceed what an int
    // holds.
    return int(std::clamp(Y, -double(Graph2DCoordLimit), double(Graph2DCoordLimit)));
}

// The inverse of SampleToX, but with a fractional result: x = 100 on 0..200 with 101 samples gives
// 51. Positions outside give the first or last sample, and a rectangle without width gives 1.
double TScope::XToSample(int X, const TPlotRect &R) const
{
    if (X < R.Left || R.Right <= R.Left) return 1;
    if (X > R.Right) return m_sampleCount;
    return double(X - R.Left) / (R.Right - R.Left) * (m_sampleCount - 1) + 1;
}

float TScope::YToValue(int Y, const TPlotRect &R) const
{
    if (Y < R.Top) return m_sampleMax;
    if (Y > R.Bottom || R.Bottom <= R.Top) return m_sampleMin;
    // Counted from the bottom edge, where the minimum lies: for -1..1 on 0..100, y = 25 gives 0.5.
    return float(m_sampleMin + double(R.Bottom - Y) / (R.Bottom - R.Top) * (double(m_sampleMax) - m_sampleMin));
}

void TScope::RepaintSamples(int First, int Last)
{
    const TPlotRect R = ClientRect();
    // The strip reaches to the neighbouring samples, because the lines joining them to the changed
    // ones change as well, and the line width is added for strokes that stick out. SampleToX keeps
    // samples 0 and m_sampleCount + 1 on the edges.
    const int Left = SampleToX(First - 1, R) - m_lineWidth;
    const int Right = SampleToX(Last + 1, R) + m_lineWidth;
    const QRect Strip(Left, 0, Right - Left, height());
    // Qt draws only inside a paint event: a synchronous repaint is the direct drawing.
    if (m_fastChange)
        repaint(Strip);
    else
        update(Strip);
}

void TScope::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    m_backgroundStale = true;
}

void TScope::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    ReportMouse(Event->buttons(), Event->button(), Event->position().toPoint(), false);
}

void TScope::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // A double click is a second single click.
    mousePressEvent(Event);
}

void TScope::mouseMoveEvent(QMouseEvent *Event)
{
    QWidget::mouseMoveEvent(Event);
    ReportMouse(Event->buttons(), Qt::NoButton, Event->position().toPoint(), true);
}

// Presses are reported in every case, moves only while a button is held and only when the sample
// or the value differs from the last report.
void TScope::ReportMouse(Qt::MouseButtons Buttons, Qt::MouseButton Pressed, const QPoint &P, bool Move)
{
    if (!OnScopeClick) return;
    if (Move && !(Buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))) return;
    const TPlotRect R = ClientRect();
    const int Index = int(Round(XToSample(P.x(), R)));
    const float Value = YToValue(P.y(), R);
    if (Move && Index == m_lastIndex && Value == m_lastValue) return;
    // Stored before the handler runs, so that a move event arriving during the call is compared
    // with this position.
    m_lastIndex = Index;
    m_lastValue = Value;
    if (!Move) {
        OnScopeClick(this, Pressed, Index, Value);
        return;
    }
    // A drag with two buttons held gives two calls for the same position. The handler is tested
    // again since an earlier call may have removed it.
    for (Qt::MouseButton B : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if ((Buttons & B) && OnScopeClick) OnScopeClick(this, B, Index, Value);
}
