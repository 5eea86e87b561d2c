/*
 * Keeps the properties of the field map control consistent with each other and with its geometry.
 * A setter ignores an unchanged value, stores a new one, drops data that no longer fits and
 * requests a repaint. Geometry is either rebuilt at once or marked in m_needRecalc, which
 * EnsureGeometry acts on at the next use; m_bufferDirty marks the picture as outdated in the same
 * way. Setters that can raise a range error test before they store, so the old state survives.
 */
#include "mfcommon/display/controls/comb_view.h"

#include "common/geometry/comb_layout.h"
#include "common/geometry/siro_comb.h"
#include "common/geometry/siro_dart.h"
#include "common/geometry/siro_gf1.h"
#include "platform/delphi/exceptions.h"

#include <QResizeEvent>

#include <cmath>

namespace {

const char *const FocusError = "Ungültige Fokus-Wabe: ";
const char *const SlopeError = "Slope muß zwischen 0 und 1 liegen!";
const char *const ValMaxError = "ValMax muß größer als ValMin sein!";
const char *const PlotMaxError = "PlotMax muß größer als PlotMin sein!";

const TCombShowFlags DefaultShowFlags = {csfColored, csfOutlines, csfColumns, csfGrid, csfPeek, csfPlots};

} // namespace

TCombView::TCombView(QWidget *Owner) : QWidget(Owner)
{
    m_numberFont.Font = QFont(QStringLiteral("Arial"));
    m_numberFont.Font.setBold(true);
    m_valueFont.Font = QFont(QStringLiteral("Arial"));
    m_minMaxFont.Font = QFont(QStringLiteral("Arial"));
    m_font.Font = QFont(QStringLiteral("Arial"));
    // The segments start in the control colour; a later SetColor does not touch these entries.
    m_fillColor.fill(m_color);
    m_plotColor.fill(clBlack);
    // Goes through the setter so that the brush, the outline pen and the opacity attribute are
    // derived from the flags.
    SetShowFlags(DefaultShowFlags);
    resize(100, 100);
    Recompute();
}

// Defined here because the geometry classes held by unique_ptr are only declared in the header,
// and deleting them needs their full types.
TCombView::~TCombView() = default;

TCombView *CreateCombView(QWidget *Owner, TRes Res, float Distortion, float AngleEnd)
{
    auto *View = new TCombView(Owner);
    View->SetResolution(Res);
    View->SetDistortion(Distortion);
    View->SetAngleEnd(AngleEnd);
    View->Recompute();
    return View;
}

void TCombView::Redraw()
{
    m_bufferDirty = true;
    update();
}

void TCombView::EnsureGeometry()
{
    // A hidden control gets its resize event only when shown, so the size is compared here.
    if (m_needRecalc || !m_comb)
        Recompute();
    else if (size() != m_fittedSize)
        FitToControl();
}

const TSiroComb &TCombView::Comb()
{
    EnsureGeometry();
    return *m_comb;
}

void TCombView::SetResolution(TRes Value)
{
    if (Value == m_resolution) return;
    m_resolution = Value;
    // Values, curves and markers are stored by segment number, so those of the old layout would
    // land on the wrong segments of the new one.
    m_values.reset();
    for (auto &Set : m_plots)
        Set.reset();
    m_markers.clear();
    // The middle number of the new layout: 61 segments give 31.
    m_focusComb = CombLayouts[size_t(Value)].Count / 2 + 1;
    Recompute();
    update();
}

void TCombView::SetFocusComb(int Value)
{
    const int Count = CombLayouts[size_t(m_resolution)].Count;
    if (Value != 0 && (Value < 1 || Value > Count))
        throw ERangeError(QString::fromUtf8(FocusError) + QString::number(Value));
    // Zero asks for the middle number, so it has to pass the range check above.
    if (Value == 0) Value = (Count + 1) / 2;
    if (Value == m_focusComb) return;
    m_focusComb = Value;
    Recompute();
    update();
}

void TCombView::SetCombType(TCombType Value)
{
    if (Value == m_combType) return;
    m_combType = Value;
    // Neither type is shown interpolated; SetInterpoled ignores changes while one of them is set.
    if (Value == ctGF1 || Value == ctDart) m_interpoled = false;
    // Only marked here, so several changes in a row cost one rebuild.
    m_needRecalc = true;
    update();
}

void TCombView::SetInterpoled(bool Value)
{
    if (Value == m_interpoled || m_combType == ctGF1 || m_combType == ctDart) return;
    m_interpoled = Value;
    m_needRecalc = true;
    update();
}

void TCombView::SetDistortion(float Value)
{
    if (!(Value > 0)) Value = 1.0f; // also for a value that is not a number
    if (Value == m_distortion) return;
    m_distortion = Value;
    Recompute();
    update();
}

void TCombView::SetShowFlags(TCombShowFlags Value)
{
    if (Value == m_showFlags) return;
    m_showFlags = Value;
    const bool Transparent = Value.Contains(csfTransparent);
    m_brush.Clear = Transparent;
    // A transparent brush keeps its former colour, and without csfSolid the colour stays as it
    // was.
    if (!Transparent && Value.Contains(csfSolid)) m_brush.Color = m_color;
    m_outlinePen.Clear = Transparent && !Value.Contains(csfOutlines);
    UpdateOpacity();
    // The image format depends on csf2dTransp, so the buffer has to follow the new flags.
    if (m_bufferedDraw) MakeBuffer();
    Redraw();
}

void TCombView::UpdateOpacity()
{
    // See-through while the background is not filled, so a picture under the map shows.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_showFlags.Contains(csf2dTransp));
}

void TCombView::MakeBuffer()
{
    // An opaque picture copies fastest without an alpha channel.
    const QImage::Format Format =
        m_showFlags.Contains(csf2dTransp) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // An image without width or height is null and cannot be painted on, hence at least one pixel
    // each way.
    const QSize Size(std::max(1, width()), std::max(1, height()));
    if (m_buffer.size() != Size || m_buffer.format() != Format) m_buffer = QImage(Size, Format);
}

void TCombView::SetSlope(float Value)
{
    if (!(Value >= 0 && Value <= 1)) throw ERangeError(QString::fromUtf8(SlopeError));
    if (Value == m_slope) return;
    m_slope = Value;
    // For the other types the value is only stored and shows once ct3D is chosen.
    if (m_combType == ct3D) Redraw();
}

void TCombView::SetBufferedDraw(bool Value)
{
    if (Value == m_bufferedDraw) return;
    m_bufferedDraw = Value;
    if (Value) {
        MakeBuffer();
        Redraw();
    } else {
        // Frees the picture's memory; switching buffering on again makes a new one.
        m_buffer = QImage();
    }
}

void TCombView::SetGridColor(TColor Value)
{
    if (Value == m_gridColor) return;
    m_gridColor = Value;
    m_outlinePen.Color = Value;
    update();
}

void TCombView::SetValMin(float Value)
{
    if (Value == m_valMin) return;
    m_valMin = Value;
    // The maximum gives way so that the range never becomes empty: a minimum of 3 against a
    // maximum of 1 makes it 4. Setting the minimum first therefore works for any new range, while
    // going from -1..1 to -5..-3 with the maximum first would raise.
    if (m_valMin >= m_valMax) m_valMax = m_valMin + 1;
    Redraw();
}

void TCombView::SetValMax(float Value)
{
    if (Value == m_valMax) return;
    // The negated test also refuses a value that is not a number.
    if (!(Value > m_valMin)) throw ERangeError(QString::fromUtf8(ValMaxError));
    m_valMax = Value;
    Redraw();
}

void TCombView::SetValMinCol(float Value)
{
    if (Value == m_valMinCol) return;
    m_valMinCol = Value;
    Redraw();
}

void TCombView::SetValMaxCol(float Value)
{
    if (Value == m_valMaxCol) return;
    m_valMaxCol = Value;
    Redraw();
}

void TCombView::SetPlotCount(int Value)
{
    if (Value == m_plotCount) return;
    // The curves are blocks of the old count.
    if (m_plotCount > 0)
        for (auto &Set : m_plots)
            if (Set)
                for (TCurve &C : *Set)
                    C.reset();
    // The sets keep their tables with empty entries, so curves of the new length must be supplied
    // again.
    m_plotCount = Value;
    Redraw();
}

void TCombView::SetPlotMin(float Value)
{
    if (Value == m_plotMin) return;
    m_plotMin = Value;
    // Same rule as in SetValMin: a minimum of 2 against a maximum of 1 makes the maximum 3.
    if (m_plotMin >= m_plotMax) m_plotMax = m_plotMin + 1;
    Redraw();
}

void TCombView::SetPlotMax(float Value)
{
    if (Value == m_plotMax) return;
    if (!(Value > m_plotMin)) throw ERangeError(QString::fromUtf8(PlotMaxError));
    m_plotMax = Value;
    Redraw();
}

void TCombView::SetAngleEnd(float Value)
{
    if (Value == m_angleEnd) return;
    m_angleEnd = Value;
    Recompute();
    update();
}

void TCombView::SetAngleStep(float Value)
{
    // The step is at least a tenth of the end angle: with 30, a step of 1 becomes 3. It is
    // measured against the current end angle, so set that one first.
    if (Value < m_angleEnd / 10) Value = m_angleEnd / 10;
    if (Value == m_angleStep) return;
    m_angleStep = Value;
    Redraw();
}

void TCombView::SetValDigits(int Value)
{
    if (Value == m_valDigits) return;
    m_valDigits = Value;
    Redraw();
}

void TCombView::SetMirroredHorizontal(bool Value)
{
    if (Value == m_mirroredHorizontal) return;
    m_mirroredHorizontal = Value;
    m_needRecalc = true;
    update();
}

void TCombView::SetMirroredVertical(bool Value)
{
    if (Value == m_mirroredVertical) return;
    m_mirroredVertical = Value;
    m_needRecalc = true;
    update();
}

void TCombView::SetColor(TColor Value)
{
    if (Value == m_color) return;
    m_color = Value;
    // Same condition as in SetShowFlags, so the brush colour does not depend on the order of the
    // two calls.
    if (m_showFlags.Contains(csfSolid) && !m_showFlags.Contains(csfTransparent)) m_brush.Color = Value;
    Redraw();
}

void TCombView::SetBounds(int Left, int Top, int Width, int Height)
{
    setGeometry(Left, Top, Width, Height);
}

void TCombView::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // Before the first Recompute there is no geometry to fit, and a size already fitted needs no
    // second pass.
    if (m_comb && size() != m_fittedSize) FitToControl();
}
