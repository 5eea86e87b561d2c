/*
 * Runs a page drawer on an image, a PDF or a printer, with the same steps for each: begin
 * painting, set up the page geometry, lend the painter to Print, draw, take it back. PDF and
 * printer share PrintPages, which goes on while the drawer asks for more; an image takes one page
 * and returns that request to the caller. Print holds the painter only during a call.
 */
#include "records/print/print_targets.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/delphi/delphi_math.h"
#include "records/print/check_print.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace {

int PrintPages(TCheckPrint &Print, QPagedPaintDevice &Device, QPrinter *Printer, uint8_t Kind, bool Veterinary,
               const TPageDrawer &DrawPage, int MaxPages)
{
    QPainter painter;
    if (!painter.begin(&Device)) {
        WriteDebugLine(kLogPrint, QStringLiteral("Print target cannot be painted on"));
        return 0;
    }
    const QRect page(0, 0, Device.width(), Device.height());
    int pages = 0;
    bool more = true;
    while (more && pages < MaxPages) {
        // begin() has already opened the first page. A new one is started only once more is wanted
        // and MaxPages allows it, so no blank page trails.
        if (pages > 0 && !Device.newPage()) break;
        // Set up anew for each page, so each starts from fresh geometry before the drawer runs.
        Print.SetupPage(page, Printer, Kind, Veterinary);
        Print.SetCanvas(&painter);
        more = DrawPage(Print);
        ++pages;
    }
    // The painter ends with this function, so Print gives it up first.
    Print.SetCanvas(nullptr);
    painter.end();
    return pages;
}
} // namespace

QImage CreatePageImage(int Width, int Height)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const bool landscape = Width > Height;
    // Makes the image measure as A4: 1240 pixels across in portrait, divided by 0.210 m, is 5905
    // dots per metre.
    image.setDotsPerMeterX(int(Round(Width / (landscape ? 0.297 : 0.210))));
    image.setDotsPerMeterY(int(Round(Height / (landscape ? 0.210 : 0.297))));
    return image;
}

void PreparePdfWriter(QPdfWriter &Writer, int Dpi)
{
    Writer.setResolution(Dpi);
    // With no margins the device's width and height span the whole sheet, as okA4Bitmap assumes;
    // Print applies its own margins.
    Writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

bool PrintToImage(TCheckPrint &Print, QImage &Image, bool Veterinary, const TPageDrawer &DrawPage)
{
    QPainter painter;
    if (!painter.begin(&Image)) return false;
    Print.SetupPage(QRect(0, 0, Image.width(), Image.height()), nullptr, okA4Bitmap, Veterinary);
    Print.SetCanvas(&painter);
    // True means the drawer has another page, for which the caller needs a further image; false
    // also comes back when painting could not begin.
    const bool more = DrawPage(Print);
    Print.SetCanvas(nullptr);
    painter.end();
    return more;
}

int PrintToPdf(TCheckPrint &Print, QPdfWriter &Writer, bool Veterinary, const TPageDrawer &DrawPage, int MaxPages)
{
    return PrintPages(Print, Writer, nullptr, okA4Bitmap, Veterinary, DrawPage, MaxPages);
}

int PrintToPrinter(TCheckPrint &Print, QPrinter &Printer, bool Veterinary, const TPageDrawer &DrawPage, int MaxPages)
{
    return PrintPages(Print, Printer, &Printer, okPrinter, Veterinary, DrawPage, MaxPages);
}
