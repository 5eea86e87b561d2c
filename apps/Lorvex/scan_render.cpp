/*
 * Paints one picture of the stimulus for a given time and keeps nothing between calls.
 * RenderScanStimulus fills the background, then either paints the calibration screen and stops, or
 * builds the field, paints its segments and puts the fixation mark on top. PaintField gets a
 * position only while a sequence is shown; without one no segment is lit, which makes the still
 * field. Colours are read from the block as three consecutive bytes: red, green, blue.
 */
#include "apps/Lorvex/scan_render.h"

#include "apps/Lorvex/scan_display.h"
#include "apps/Lorvex/scan_field.h"
#include "apps/Lorvex/stim_render.h"

#include <QPainter>

#include <algorithm>

namespace {
enum TFixType : uint8_t { ftCross = 1, ftDot = 2, ftLines = 3, ftText = 4 };

QColor BlockRgb(const TScanState &State, int At)
{
    return QColor(State.Block[size_t(At)], State.Block[size_t(At + 1)], State.Block[size_t(At + 2)]);
}

void PaintField(QPainter &Painter, const TScanState &State, const TScanField &Field,
                const std::optional<TScanPosition> &Position)
{
    const QColor light = BlockRgb(State, 7), dark = BlockRgb(State, 10);
    const QColor masked = State.WhiteOff ? QColor(Qt::white) : dark;
    Painter.setPen(Qt::NoPen);
    for (int s = 1; s <= Field.Segments.size(); ++s) {
        QColor colour = dark;
        // The dark set is tested before the sequence, so its segments keep the masked colour,
        // which WhiteOff turns white, whatever the position.
        if (ScanInDarkSet(State, s))
            colour = masked;
        else if (Position && ScanSegmentLit(State, s, *Position))
            colour = light;
        Painter.setBrush(colour);
        Painter.drawPolygon(Field.Segments.at(s - 1));
    }
    if (!State.Perimetry) return;
    // The perimetry program's edges (byte 16 bit 0) and segment numbers (byte 17).
    const QColor line = BlockRgb(State, 24);
    // Edges follow in a second pass, after all the fills, so that no neighbour's fill covers them.
    if (State.Block[16] & 1) {
        Painter.setPen(QPen(line, 1));
        Painter.setBrush(Qt::NoBrush);
        for (const QPolygonF &segment : Field.Segments)
            Painter.drawPolygon(segment);
    }
    if (State.Block[17] == 1) {
        Painter.setPen(line);
        for (int s = 1; s <= Field.Centres.size(); ++s)
            Painter.drawText(QRectF(Field.Centres.at(s - 1) - QPointF(20, 10), QSizeF(40, 20)), Qt::AlignCenter,
                             QString::number(s));
    }
}

// The size byte is a percentage of half the screen's height: a cross's whole width, a dot's
// radius, the free middle the lines leave.
void PaintFixation(QPainter &Painter, const QSize &Size, const TScanState &State, const TScanFixation &Fixation)
{
    const QColor colour = BlockRgb(State, 24);
    // On a screen 1080 high, size byte 10 gives 54 pixels: the dot's radius, or a cross with arms
    // of 27. The lower limit of 1 keeps a mark of size 0 visible.
    const double size = std::max(1.0, Fixation.Size / 100.0 * Size.height() / 2.0);
    const QPointF c = Fixation.At;
    // The width grows with the screen, 4 pixels at a height of 1024, and the flat cap keeps lines
    // from running past their end points.
    Painter.setPen(QPen(colour, std::max(1.0, Size.height() / 256.0), Qt::SolidLine, Qt::FlatCap));
    Painter.setBrush(Qt::NoBrush);
    switch (Fixation.Type) {
    case ftCross: {
        const double arm = size / 2.0;
        Painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
        Painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
        break;
    }
    case ftDot:
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(colour);
        Painter.drawEllipse(c, size, size);
        break;
    case ftLines:
        // The lines start at the screen's edges and not the field's, so they cross the background
        // too when the field is zoomed down.
        Painter.drawLine(QPointF(0, c.y()), QPointF(c.x() - size, c.y()));
        Painter.drawLine(QPointF(c.x() + size, c.y()), QPointF(Size.width(), c.y()));
        Painter.drawLine(QPointF(c.x(), 0), QPointF(c.x(), c.y() - size));
        Painter.drawLine(QPointF(c.x(), c.y() + size), QPointF(c.x(), Size.height()));
        break;
    case ftText: {
        QFont font = Painter.font();
        font.setPixelSize(std::max(12, Size.height() / 20));
        Painter.setFont(font);
        // The box is as large as the screen but centred on the mark, so the text is centred there.
        const QRectF box(c.x() - Size.width() / 2.0, c.y() - Size.height() / 2.0, Size.width(), Size.height());
        Painter.drawText(box, Qt::AlignCenter, State.FixText);
        break;
    }
    default: break;
    }
}
} // namespace

void RenderScanStimulus(QPainter &Painter, const QSize &Size, const TScanState &State, qint64 NowMs, double FrameHz)
{
    Painter.save();
    // Without antialiasing, pixels on segment borders take one of the block's colours and no blend
    // of two.
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.fillRect(QRect(QPoint(0, 0), Size), State.HasBlock ? BlockRgb(State, 4) : QColor(Qt::black));
    const TScanShow show = ScanShowOf(State);
    if (show == TScanShow::Calibration) {
        PaintCalibration(Painter, Size);
        // This early return needs its own restore to match the save above.
        Painter.restore();
        return;
    }
    const TScanField field = ScanFieldOn(State, Size);
    if (show != TScanShow::Background)
        PaintField(Painter, State, field,
                   show == TScanShow::Sequence ? ScanPositionAt(State, NowMs, FrameHz) : std::nullopt);
    const std::optional<TScanFixation> fixation = ScanFixationOf(State, field);
    // The mark shows in even intervals of ScanBlinkMs and is gone in odd ones. The phase comes
    // from the clock and not from the run's start, so it blinks on a still field as well.
    if (fixation && !(fixation->Blinking && (NowMs / ScanBlinkMs) % 2 != 0))
        PaintFixation(Painter, Size, State, *fixation);
    Painter.restore();
}
