/*
 * Fills the screen with one printout page and closes on the first key or mouse press. The caller
 * sets the page fields and then calls Execute; showing the window sizes it to the screen, and each
 * paint has the page printer draw the page afresh at a scale taken from the current width.
 */
#include "mfcommon/windows/printing/preview_form.h"

#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/printing/scan_page_printer.h"
#include "platform/delphi/delphi_math.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace mfwindows {

int PreviewPixelsPerCm(int WindowWidth)
{
    // A window 1920 pixels wide gives 1920 / 21 = 91.4, so 91 pixels per centimetre.
    return int(Round(WindowWidth / 21.0));
}

TfmPreview::TfmPreview(TScanPagePrinter &Printer, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), FPrinter(Printer)
{
    setObjectName(QStringLiteral("fmPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    FormCreate();
}

TfmPreview::~TfmPreview()
{
    UnregisterForm(this);
}

void TfmPreview::FormCreate()
{
    InitForm(this);
    // The page paints every pixel itself, on white.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

int TfmPreview::Execute()
{
    return RunModal(*this);
}

void TfmPreview::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfmPreview::FormShow()
{
    // Without a window manager nothing maximises a window: the page takes the screen's free
    // area itself, as the maximised window would.
    if (const QScreen *shown = screen()) setGeometry(shown->availableGeometry());
    // The flag is added to the present state, so other state flags survive.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmPreview::paintEvent(QPaintEvent *)
{
    FormPaint();
}

void TfmPreview::FormPaint()
{
    QPainter canvas(this);
    const QRect page(0, 0, width(), height());
    canvas.fillRect(page, Qt::white);
    // The scale is computed at each paint, so the page follows a change of the window's width.
    const int pixelsPerCm = PreviewPixelsPerCm(width());
    // A style name takes precedence: PageKind is then not used.
    if (!StyleName.isEmpty())
        FPrinter.PrintScanUserPage(StyleName, Channel, canvas, pixelsPerCm, Colored, page);
    else
        FPrinter.PrintScanPage(PageKind, Channel, canvas, pixelsPerCm, Colored, page);
}

void TfmPreview::mousePressEvent(QMouseEvent *Event)
{
    // Accepting the event keeps it from travelling on to the parent widget.
    Event->accept();
    FormMouseDown();
}

void TfmPreview::keyPressEvent(QKeyEvent *Event)
{
    Event->accept();
    FormKeyDown();
}

void TfmPreview::FormMouseDown()
{
    reject();
}

void TfmPreview::FormKeyDown()
{
    // Any key ends the preview, including a modifier such as Shift pressed alone.
    reject();
}

} // namespace mfwindows
