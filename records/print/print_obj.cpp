/*
 * Turns a page rectangle and a target kind into a resolution, a frame inside the margins and a
 * plot area inside the frame, then converts positions between units and pixels. SetupPage must run
 * first for each new page or target, since the conversions read the fields it fills. Within it the
 * order is fixed: page size, resolution, then margins, each needing the one before. SetMargins can
 * be called alone later to move the frame and plot area on the same page.
 */
#include "records/print/print_obj.h"

#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>

namespace {
// A printer that cannot be asked for its resolution is taken as 300 dpi.
constexpr float kFallbackPrinterPixPerCm = 118;
// The screen resolution assumed where no screen can be asked (96 dpi).
constexpr double kFallbackScreenDpi = 96;

// One more than QRect::right(), which is x + width - 1; the same holds for Bottom, so differences
// give full widths and heights.
int Right(const QRect &r)
{
    return r.x() + r.width();
}

int Bottom(const QRect &r)
{
    return r.y() + r.height();
}
} // namespace

// SetupPage is virtual, but a call from the constructor runs this class's own body, not a derived
// override.
TPrintObj::TPrintObj(QObject *Owner) : QObject(Owner)
{
    // The margins are still 0 here; the frame takes the defaults at the next set-up.
    SetupPage(QRect(0, 0, 100, 100), nullptr, okA4Bitmap, false);
    MarginLeft = 20;
    MarginTop = 5;
    MarginRight = 10;
    MarginBottom = 10;
    Orientation = 0;
    PrintFont = QFont(QStringLiteral("Arial"));
    PrintFont.setPointSize(8);
    PrintFont.setWeight(QFont::Normal);
}

TPrintObj::~TPrintObj() = default;

void TPrintObj::SetupPage(const QRect &Rect, QPrinter *Printer, uint8_t Kind, bool Veterinary)
{
    PageRect = Rect;
    PageWidth = Rect.width();
    PageHeight = Rect.height();
    OutputKind = Kind;
    this->Veterinary = Veterinary;
    // Needs PageWidth and PageHeight already set, because a bitmap's resolution is derived from
    // them.
    ReadResolution(Printer, Kind);
    PageHeightMM = PixPerCmY > 0 ? float(PageHeight * 10.0 / PixPerCmY) : 0;
    PageWidthMM = PixPerCmX > 0 ? float(PageWidth * 10.0 / PixPerCmX) : 0;
    SetMargins(MarginLeft, MarginRight, MarginTop, MarginBottom);
}

void TPrintObj::ReadResolution(QPrinter *Printer, uint8_t Kind)
{
    switch (Kind) {
    case okScreen: {
        // Without a GUI application there is no screen to ask, and a screen may report no physical
        // size; both take the fallback of 38 pixels per cm.
        const QScreen *screen =
            qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
        const QSizeF mm = screen ? screen->physicalSize() : QSizeF();
        if (screen && mm.width() > 0 && mm.height() > 0) {
            PixPerCmX = float(Round(screen->size().width() * 10.0 / mm.width()));
            PixPerCmY = float(Round(screen->size().height() * 10.0 / mm.height()));
        } else {
            PixPerCmX = PixPerCmY = float(Round(kFallbackScreenDpi / 2.54));
        }
        break;
    }
    case okA4Bitmap:
        // The bitmap is taken to be a whole A4 page, landscape only when wider than high. For 1240
        // x 1754 pixels this gives 12400 / 210, rounded to 59 pixels per cm.
        if (PageWidth > PageHeight) {
            PixPerCmX = float(Round(PageWidth * 10.0 / 297));
            PixPerCmY = float(Round(PageHeight * 10.0 / 210));
        } else {
            PixPerCmX = float(Round(PageWidth * 10.0 / 210));
            PixPerCmY = float(Round(PageHeight * 10.0 / 297));
        }
        break;
    case okPrinter: {
        const int dpiX = Printer ? Printer->logicalDpiX() : 0;
        const int dpiY = Printer ? Printer->logicalDpiY() : 0;
        if (dpiX > 0 && dpiY > 0) {
            PixPerCmX = float(Round(dpiX / 2.54));
            PixPerCmY = float(Round(dpiY / 2.54));
        } else {
            PixPerCmX = PixPerCmY = kFallbackPrinterPixPerCm;
        }
        break;
    }
    // An unknown kind keeps the resolution of the previous set-up.
    default: break;
    }
}

void TPrintObj::SetMargins(int Left, int Right, int Top, int Bottom)
{
    MarginLeft = Left;
    MarginRight = Right;
    MarginTop = Top;
    MarginBottom = Bottom;
    // Example: 2100 x 2970 pixels at 100 per cm with margins 20, 10, 5 and 10 (left, right, top,
    // bottom) give a frame from (200, 50) to (2000, 2870). The plot area then starts at (202, 260)
    // and is 1796 x 2560.
    FrameLeft = PageRect.x() + MMToPixX(Left);
    FrameTop = PageRect.y() + MMToPixY(Top);
    // The parameters Right and Bottom hide the helpers of those names, hence the "::".
    FrameRight = ::Right(PageRect) - MMToPixX(Right);
    FrameBottom = ::Bottom(PageRect) - MMToPixY(Bottom);
    FrameWidth = FrameRight - FrameLeft;
    FrameHeight = FrameBottom - FrameTop;
    // Room above for the 21-unit header box, below for the footer.
    const int left = FrameLeft + 2;
    const int right = FrameRight - 2;
    // A share of the page height, not of the frame, so the header room stays about 21 of 297 units
    // whatever the margins are.
    const int top = FrameTop + int(Round(PageHeight * 0.0707));
    const int bottom = FrameBottom - int(Round(PageHeight * 0.0168));
    PlotRect = QRect(left, top, right - left, bottom - top);
    PlotX = left;
    PlotY = top;
    PlotWidth = right - left;
    PlotHeight = bottom - top;
}

int TPrintObj::A4ToPixX(float x) const
{
    // The divisor stays 210 in landscape too, so units stretch with the page: 21 gives 210 pixels
    // on a width of 2100 and 297 on 2970.
    return int(Round(PageWidth * double(x) / 210));
}

int TPrintObj::A4ToPixY(float y) const
{
    return int(Round(PageHeight * double(y) / 297));
}

int TPrintObj::A4ToFrameX(float x) const
{
    // Only the origin moves to the frame; the scale is still that of the whole page.
    return FrameLeft + A4ToPixX(x);
}

int TPrintObj::A4ToFrameY(float y) const
{
    return FrameTop + A4ToPixY(y);
}

int TPrintObj::RelToPlotWidth(float f) const
{
    return int(Round(PlotWidth * double(f)));
}

int TPrintObj::RelToPlotHeight(float f) const
{
    return int(Round(PlotHeight * double(f)));
}

int TPrintObj::RelToPlotX(float f) const
{
    return PlotX + RelToPlotWidth(f);
}

int TPrintObj::RelToPlotY(float f) const
{
    return PlotY + RelToPlotHeight(f);
}

// A page too small for a plot area has no fractions; 0 instead of a division by zero.
float TPrintObj::PlotHeightToRel(int p) const
{
    return PlotHeight != 0 ? float(double(p) / PlotHeight) : 0;
}

float TPrintObj::PlotYToRel(int y) const
{
    // The inverse of RelToPlotY: 0 at the top of the plot area, 1 at its bottom, negative above
    // it.
    return PlotHeight != 0 ? float(double(y - PlotY) / PlotHeight) : 0;
}

int TPrintObj::MMToPixX(int mm) const
{
    // Uses the resolution instead of the page size, so this is a real length on the target: 10 mm
    // at 118 pixels per cm is 118 pixels.
    return int(Round(mm * double(PixPerCmX) / 10));
}

int TPrintObj::MMToPixY(int mm) const
{
    return int(Round(mm * double(PixPerCmY) / 10));
}

int TPrintObj::MmToX(int mm) const
{
    return PlotX + MMToPixX(mm);
}

int TPrintObj::MmToY(int mm) const
{
    return PlotY + MMToPixY(mm);
}

float TPrintObj::MMToRelX(int mm)
{
    // A fraction of the A4 width, not of the plot area: 105 gives 0.5.
    return float(mm / 210.0);
}

float TPrintObj::MMToRelY(int mm)
{
    return float(mm / 297.0);
}

QString TPrintObj::FormatValue(float x)
{
    return FloatToStrF(x, TFloatFormat::ffGeneral, 3, 0);
}

QString TPrintObj::FormatDateText(bool WithTime, TDateTime x)
{
    if (x < 1) return QString();
    // In these format strings "mm" is the month and "nn" the minutes.
    return FormatDateTime(WithTime ? QStringLiteral("yyyy-mm-dd hh:nn") : QStringLiteral("yyyy-mm-dd"), x);
}
