#include "apps/Lorvex/scan_display.h"

#include "common/geometry/comb_layout.h"
#include "common/geometry/siro_comb.h"

#include <QColor>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {
QColor BlockRgb(const TScanState &State, int At)
{
    return QColor(State.Block[size_t(At)], State.Block[size_t(At + 1)], State.Block[size_t(At + 2)]);
}

bool InDarkSet(const TScanState &State, int Segment)
{
    return (State.DarkSet[size_t(Segment / 8)] >> (Segment % 8)) & 1;
}

// A frame mask of the SOK modes: bits 0..n-1 from the first list, bits 16.. from the second.
uint32_t SokMask(const QByteArray &Marks, int n, int First)
{
    uint32_t mask = 0;
    for (int k = 0; k < n && k < 32; ++k)
        if (Marks.at(First * n + k)) mask |= 1u << k;
    for (int k = 0; k < n && k < 16; ++k)
        if (Marks.at((First + 1) * n + k)) mask |= 1u << (16 + k);
    return mask;
}
} // namespace

std::optional<TScanPosition> ScanPositionAt(const TScanState &State, qint64 NowMs, double FrameHz)
{
    if (!State.Running || !State.HasHeader || State.FramesPerStep == 0 || FrameHz <= 0) return std::nullopt;
    const qint64 framesPerStep = qint64(std::max<int>(1, State.Repeat)) * State.FramesPerStep;
    const qint64 frames = qint64(std::floor(double(std::max<qint64>(0, NowMs - State.StartMs)) * FrameHz / 1000.0));
    return TScanPosition{State.StartStep + frames / framesPerStep, int(frames % framesPerStep)};
}

bool ScanSequenceBit(const TScanState &State, qint64 K)
{
    if (State.SeqLength == 0) return false;
    const qint64 k = ((K % State.SeqLength) + State.SeqLength) % State.SeqLength;
    if (k / 8 >= State.Sequence.size()) return false;
    return (uint8_t(State.Sequence.at(k / 8)) >> (k % 8)) & 1;
}

bool ScanSegmentLit(const TScanState &State, int Segment, const TScanPosition &Position)
{
    const int n = State.FramesPerStep;
    if (Segment < 1 || Segment > ScanSegments || n == 0 || State.Marks.size() < 4 * n) return false;
    if (InDarkSet(State, Segment)) return false;
    const int k = Position.Frame % n;
    const qint64 at = Position.Step + State.Shifts[size_t(Segment - 1)];
    const bool b = ScanSequenceBit(State, at);
    const bool sok = std::any_of(State.Marks.cbegin() + n, State.Marks.cend(), [](char m) { return m != 0; });
    if (!sok) {
        const uint8_t mark = uint8_t(State.Marks.at(k));
        return (mark == 1 && b) || (mark == 2 && !b);
    }
    const uint32_t s1 = SokMask(State.Marks, n, 0), s0 = SokMask(State.Marks, n, 2);
    const bool ahead = ScanSequenceBit(State, at + State.SokShift);
    const uint32_t mask = (b ? s1 : s0) | ((ahead ? s1 : s0) >> 16);
    return k < 32 && ((mask >> k) & 1);
}

void RenderScanStimulus(QPainter &Painter, const QSize &Size, const TScanState &State, qint64 NowMs, double FrameHz)
{
    Painter.fillRect(QRect(QPoint(0, 0), Size), State.HasBlock ? BlockRgb(State, 4) : QColor(Qt::black));
    if (!State.HasBlock) return;
    const int resolution = std::clamp<int>(State.Block[1], 0, int(CombLayouts.size()) - 1);
    TSiroComb comb(CombLayouts[size_t(resolution)]);
    comb.FitToRect(0, 0, Size.width(), Size.height());
    const QColor light = BlockRgb(State, 7), dark = BlockRgb(State, 10);
    const std::optional<TScanPosition> position = ScanPositionAt(State, NowMs, FrameHz);
    Painter.save();
    Painter.setPen(Qt::NoPen);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    for (int hex = 1; hex <= comb.Count(); ++hex) {
        QPolygonF polygon;
        for (int corner = 1; corner <= 6; ++corner) {
            const TSinglePoint p = comb.Point(hex, corner);
            polygon << QPointF(p.X, p.Y);
        }
        const bool lit = position && ScanSegmentLit(State, hex, *position);
        Painter.setBrush(lit ? light : dark);
        Painter.drawPolygon(polygon);
    }
    Painter.restore();
}
