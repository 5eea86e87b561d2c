/*
 * Shows one picture with its name, file and description in a maximised modal dialog and prints the
 * same data on a landscape page. Prepare fills the labels, the image control and two members, and
 * PaintPage reads them back, so Prepare has to run before a page has anything to show. The printer
 * box, the setup dialog and the print button all work on the one QPrinter held by the form.
 * PrintTo deals with the device, while PaintPage only needs a painter and a page size.
 */
#include "common/images/full_image_form.h"

#include "common/controls/named_controls.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/printer_catalogue.h"
#include "common/dialogs/wait_cursor.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/translate/translate.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

TfmFullImage::TfmFullImage(QWidget *Parent) : QDialog(Parent), m_printer(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("fmFullImage"));
    setWindowTitle(QStringLiteral("SIRO image preview/printout"));
    setWindowState(windowState() | Qt::WindowMaximized);

    lbName = NamedLabel(this, "lbName");
    lbFile = NamedLabel(this, "lbFile");
    lbFailed = NamedLabel(this, "lbFailed", QStringLiteral("Failed to load image."));
    lbDescr = NamedLabel(this, "lbDescr");
    cbPrinters = new QComboBox(this);
    cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    btnSetup = NamedButton(this, "btnSetup", QStringLiteral("Setup..."));
    btnPrint = NamedButton(this, "btnPrint", QStringLiteral("Print"));
    btnExit = NamedButton(this, "btnExit", QStringLiteral("Exit"));
    imPict = new TImage(this);
    imPict->setObjectName(QStringLiteral("imPict"));
    // Together the three settings let a picture grow or shrink to the control, keep its
    // proportions and sit in the middle.
    imPict->SetCenter(true);
    imPict->SetProportional(true);
    imPict->SetStretch(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lbName);
    texts->addWidget(lbFile);
    texts->addWidget(lbDescr);
    texts->addWidget(lbFailed);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbPrinters, 1);
    buttons->addWidget(btnSetup);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExit);
    auto *top = new QHBoxLayout;
    top->addLayout(texts, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(imPict, 1);

    connect(cbPrinters, &QComboBox::currentIndexChanged, this, &TfmFullImage::cbPrintersChange);
    connect(btnSetup, &QPushButton::clicked, this, &TfmFullImage::btnSetupClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfmFullImage::btnPrintClick);
    connect(btnExit, &QPushButton::clicked, this, &TfmFullImage::btnExitClick);

    InitForm(this);
}

TfmFullImage::~TfmFullImage()
{
    UnregisterForm(this);
}

void TfmFullImage::Prepare(const QString &Name, const QString &FileName, const QString &Eye, const QString &Description)
{
    // The eye has no label on the form; it is kept for the printed page only.
    m_eye = Eye;
    m_description = Description;
    lbDescr->setText(TranslateText(QStringLiteral("Description: ")) + Description);
    lbName->setText(Name);
    lbFile->clear();
    // The failure label starts visible and is hidden only after a successful load, so a missing
    // file and an undecodable one both leave it on. The file label tells them apart: it stays
    // empty only for the missing file.
    lbFailed->setVisible(true);
    // Clearing first matters because a missing file skips the load below, and the previous picture
    // would then stay under the new name.
    imPict->SetPicture(QImage());
    const QFileInfo info(FileName);
    if (info.isFile()) {
        lbFile->setText(info.fileName() + QStringLiteral(" (") +
                        DateTimeToStr(QDateTimeToDateTime(info.lastModified())) + QStringLiteral(")"));
        if (LoadPictureToImage(*imPict, FileName)) lbFailed->setVisible(false);
    }
    FillPrinters();
}

void TfmFullImage::ShowImage(const QString &Name, const QString &FileName, const QString &Eye,
                             const QString &Description)
{
    Prepare(Name, FileName, Eye, Description);
    RunModal(*this);
}

void TfmFullImage::FillPrinters()
{
    // Filling an empty combo box selects its first item and emits currentIndexChanged. Without the
    // blocker, cbPrintersChange would set that first printer on m_printer before its current name
    // is read below.
    const QSignalBlocker blocker(cbPrinters);
    cbPrinters->clear();
    cbPrinters->addItems(Printers().Names());
    QString current = m_printer->printerName();
    if (current.isEmpty()) current = Printers().DefaultName();
    // A name that is not in the list gives -1, which leaves the box without a selection.
    cbPrinters->setCurrentIndex(cbPrinters->findText(current));
}

void TfmFullImage::cbPrintersChange(int Index)
{
    // An index of -1 means nothing is selected, and the printer then keeps its name.
    if (Index >= 0) m_printer->setPrinterName(cbPrinters->itemText(Index));
}

void TfmFullImage::btnSetupClick()
{
    // The dialog writes the choice straight into m_printer; refilling the box afterwards makes it
    // show the printer chosen there.
    QPrintDialog dialog(m_printer.get(), this);
    RunModal(dialog);
    FillPrinters();
}

void TfmFullImage::btnPrintClick()
{
    const TWaitCursor hourglass;
    // Printing goes to a printer of the catalogue that answers (or into a file).
    const bool ready = (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty()) ||
                       Printers().Ready(m_printer->printerName());
    // PrintTo runs only when the readiness test passed, and a failure of either one leads to the
    // same message.
    if (!ready || !PrintTo(*m_printer))
        ShowTranslatedMessage(
            QStringLiteral("The picture could not be printed: no printer is ready. Choose a printer and try again."));
}

void TfmFullImage::btnExitClick()
{
    done(mrOk);
}

bool TfmFullImage::PrintTo(QPagedPaintDevice &Device)
{
    // Set before the painter begins, so that the width and height handed to PaintPage are those of
    // the turned page.
    Device.setPageOrientation(QPageLayout::Landscape);
    const QString title = QStringLiteral("SIRO image print");
    // The common base class has no title, so each kind of device gets it through its own call,
    // before painting starts.
    if (auto *printer = dynamic_cast<QPrinter *>(&Device)) {
        if (!printer->isValid()) return false;
        printer->setDocName(title);
    }
    if (auto *pdf = dynamic_cast<QPdfWriter *>(&Device)) pdf->setTitle(title);
    QPainter painter;
    if (!painter.begin(&Device)) return false;
    PaintPage(painter, Device.width(), Device.height());
    return painter.end();
}

void TfmFullImage::PaintPage(QPainter &Canvas, int W, int H) const
{
    // Positions are fractions of the page, which makes the layout independent of resolution. On a
    // page 1000 pixels wide the side margin is Round(67.57) = 68, so the frame runs from 68 to
    // 932.
    auto x = [W](double f) { return int(Round(W * f)); };
    auto y = [H](double f) { return int(Round(H * f)); };
    auto text = [&Canvas](int X, int Y, const QString &Text) { TextOutAt(Canvas, X, Y, 0, 0, Text); };
    auto font = [](int Points, bool Bold) {
        QFont f(QStringLiteral("Arial"));
        // Point sizes keep the text at the same physical height while the positions scale with the
        // page.
        f.setPointSize(Points);
        f.setBold(Bold);
        return f;
    };

    Canvas.save();
    // A pen of width 0 is cosmetic: it stays one pixel wide at any printer resolution.
    Canvas.setPen(QPen(Qt::black, 0));
    Canvas.setBrush(Qt::NoBrush);
    const int frameLeft = x(0.067567565), frameTop = y(0.0952381);
    const int frameRight = W - x(0.067567565), frameBottom = H - y(0.0952381);
    // drawRect paints one pixel more than the given width and height with this pen, hence the - 1.
    // The right edge then falls on frameRight - 1, where the header line below ends too.
    Canvas.drawRect(QRect(frameLeft, frameTop, frameRight - frameLeft - 1, frameBottom - frameTop - 1));
    const int lineY = y(0.1904762);
    Canvas.drawLine(frameLeft, lineY, frameRight - 1, lineY);
    // Cuts a cell for the logo off the header band. At width 1000 the cell spans 68 to 136 and the
    // logo 74 to 128.
    Canvas.drawLine(2 * x(0.067567565), frameTop, 2 * x(0.067567565), lineY - 1);

    TOstrelLogo logo;
    logo.DrawLogo(Canvas,
                  QRect(x(0.074324325), y(0.104761906), x(0.12837838) - x(0.074324325), y(0.18095239) - y(0.104761906)),
                  false);

    Canvas.setPen(Qt::black);
    // An eye of "-" leaves the caption out.
    if (m_eye != QLatin1String("-")) {
        Canvas.setFont(font(16, true));
        text(x(0.1122449), y(0.2), TranslateText(QStringLiteral("Eye: ")) + m_eye);
    }
    Canvas.setFont(font(11, true));
    text(x(0.15202703), y(0.1), TranslateText(QStringLiteral("DUREdeduro Image Print")));

    Canvas.setFont(font(10, false));
    const int row1 = y(0.13333334), row2 = y(0.15714286);
    text(x(0.15202703), row1, TranslateText(QStringLiteral("Patient:")));
    text(x(0.15202703), row2, TranslateText(QStringLiteral("File:")));
    text(x(0.2027027), row1, lbName->text());
    text(x(0.2027027), row2, lbFile->text());
    text(x(0.5912162), row1, TranslateText(QStringLiteral("Descr. :")));
    text(x(0.5912162), row2, TranslateText(QStringLiteral("Printed:")));
    // Taken from the member and not from lbDescr, whose text already carries the "Description: "
    // prefix.
    text(x(0.6418919), row1, m_description);
    text(x(0.6418919), row2, DateTimeToStr(Clock().Now()));

    const QImage &picture = imPict->Picture();
    if (!picture.isNull()) {
        // On a page of 1000 x 700 the free area starts at (136, 191) and measures 728 x 375. A 400
        // x 300 picture is limited by the height there and is drawn 500 x 375 at x = 250.
        const int left = 2 * x(0.067567565), top = y(0.27272728);
        const int right = W - 2 * x(0.067567565), bottom = H - 2 * y(0.0952381);
        const QRect area =
            FitRectToAspect(QRect(left, top, right - left, bottom - top), picture.width(), picture.height());
        Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
        Canvas.drawImage(area, picture);
    }
    Canvas.restore();
}
