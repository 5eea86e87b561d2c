// The outputs of the EOG print dialog: preview, printer, PDF and picture files, "Store" and
// the CSV export.

#include "common/config/general_data.h"
#include "common/controls/radio_group.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "eog/print/eog_print.h"
#include "eog/print/eog_print_query_form.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/format.h"
#include "platform/paths/paths.h"
#include "records/print/pdf_metadata.h"
#include "records/print/preview_form.h"
#include "records/print/print_dialog_controls.h"
#include "records/print/print_file_outputs.h"
#include "records/print/print_targets.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>

#include <exception>

namespace eog {

namespace {
// Every output follows one pattern: a click handler leaves if m_busy is set, finds its target,
// opens a TOutputScope on m_busy and has the shared EOGPrint object paint the page. The routines
// differ in the canvas they supply, but each applies the page options once the print object is set
// up and before the page is painted. The Write functions report success as a bool, and the file
// handler closes the dialog only when that is true. An error while printing or writing a PDF or
// picture leaves the dialog open for another try.
const QString kPrintCtrl = QStringLiteral("PrintCtrl");
const QString kJobTitle = QStringLiteral("DAVIdidi EOG");
const QString kPdfAuthor = QStringLiteral("Ostrel");
constexpr int kPdfDpi = 96;

// Reads from the system configuration, or gives Default when no SysIni exists, so callers need no
// null test of their own.
QString SysString(const QString &Section, const QString &Key, const QString &Default)
{
    return GeneralData().SysIni ? GeneralData().SysIni->ReadString(Section, Key, Default) : Default;
}
} // namespace

// Painting happens on demand while the modal preview runs: each OnPaintPage call goes to EOGPrint,
// so the record and the page options must be set before RunModal.
void TfmPrintQuery::btnPreviewClick()
{
    if (m_busy) return;
    TOutputScope busy(*this, m_busy);
    EOGPrint->SetRecord(&m_record);
    ApplyPageOptions();
    // Item 1 of rgOri gives a page wider than high (1.41); every other index, including no
    // selection, gives the upright 0.7.
    m_preview.Aspect = rgOri->ItemIndex() == 1 ? 1.41f : 0.7f;
    m_preview.Painter->OnPaintPage = [this](QObject *Painter, QPainter *Canvas, const QRect &Rect) {
        EOGPrint->PaintPreview(Painter, Canvas, Rect);
    };
    RunModal(m_preview);
    // The callback captures this, while the preview form is only referenced here and belongs to
    // someone else. Without the reset it could call into a dialog that is gone.
    m_preview.Painter->OnPaintPage = nullptr;
    EOGPrint->SetCanvas(nullptr);
}

// Prints one page on m_printer and accepts the dialog only if that worked. The button state is
// tested too, because the method is public and can be called without a click on the button.
void TfmPrintQuery::btnPrintClick()
{
    if (m_busy || !btnPrint->isEnabled()) return;
    {
        // This inner block ends the output scope and the wait cursor before accept() closes the
        // dialog.
        TOutputScope busy(*this, m_busy);
        TWaitCursor wait;
        QPrinter &printer = *m_printer;
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setDocName(kJobTitle);
        WriteDebugLine(kLogPrint, QStringLiteral("Start print to ") + printer.printerName());
        try {
            const int pages = PrintToPrinter(*EOGPrint, printer, false, [this](TCheckPrint &) {
                ApplyPageOptions();
                EOGPrint->PrintPage();
                return false;
            });
            // No page counts as a failure and is thrown into the handler below, so it takes the
            // same way as an error while painting: a message, and the dialog stays open.
            if (pages == 0) throw Exception(TranslateText(QStringLiteral("the printer could not be opened")));
        } catch (const std::exception &error) {
            // Only a job that has already begun can be aborted; an error before that leaves the
            // printer idle.
            if (printer.printerState() == QPrinter::Active) printer.abort();
            ShowMessageText(TranslateText(QStringLiteral("error during print: ")) + QString::fromUtf8(error.what()));
            return;
        }
    }
    accept();
}

// QSaveFile collects the output in a temporary file and replaces FileName only on commit(), so a
// failed printout leaves an existing file of that name as it was.
bool TfmPrintQuery::WritePdf(const QString &FileName)
{
    QSaveFile file(FileName);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        // The writer lives in this block so that it is destroyed, and has finished with the
        // device, before commit() is called on the file.
        QPdfWriter writer(&file);
        PreparePdfWriter(writer, kPdfDpi);
        SetPrintoutMetadata(writer, kPdfAuthor, kJobTitle, QDateTime::currentDateTime());
        try {
            // The result counts as written only if exactly one page came out.
            written = PrintToPdf(*EOGPrint, writer, false, [this](TCheckPrint &) {
                          ApplyPageOptions();
                          EOGPrint->PrintPage();
                          return false;
                      }) == 1;
        } catch (const std::exception &error) {
            // The exact reason goes to the log only; the user gets the general message below.
            WriteDebugLine(kLogPrint, QStringLiteral("PDF page failed: ") + QString::fromUtf8(error.what()));
            // The exception has unwound the painting, so the print object must not keep a pointer
            // to that canvas.
            EOGPrint->SetCanvas(nullptr);
            written = false;
        }
    }
    // commit() also fails if an earlier write to the file failed, so its result is the final word
    // on success.
    if (written) written = file.commit();
    if (!written) {
        file.cancelWriting();
        ShowErrorMessage(TranslateText(QStringLiteral("Printout not saved to ")) + FileName,
                         TranslateText(QStringLiteral("the PDF file could not be written")));
    }
    return written;
}

// Paints the page into a bitmap of PageWidth by PageHeight and saves it under a numbered name.
bool TfmPrintQuery::WritePicture(const QString &FileName, const QString &Kind)
{
    // The name is built up front because the error messages need it as well. Kind ".jpg" ends in
    // "_1.jpg"; an empty Kind ends in "_1.bmp".
    const QString name =
        PicturePagesBase(FileName, Kind) + QStringLiteral("_1") + (Kind.isEmpty() ? QStringLiteral(".bmp") : Kind);
    QImage bitmap = CreatePicturePage(PageWidth, PageHeight);
    if (bitmap.isNull()) return false;
    try {
        PrintToImage(*EOGPrint, bitmap, false, [this](TCheckPrint &) {
            ApplyPageOptions();
            EOGPrint->PrintPage();
            return false;
        });
    } catch (const std::exception &error) {
        EOGPrint->SetCanvas(nullptr);
        ShowErrorMessage(TranslateText(QStringLiteral("Printout not saved to ")) + name,
                         QString::fromUtf8(error.what()));
        return false;
    }
    // The name is derived from the chosen one, so it may meet an existing folder; that is caught
    // here before saving.
    const bool saved = !QFileInfo(name).isDir() && SavePicturePage(bitmap, name, Kind);
    if (!saved)
        ShowErrorMessage(TranslateText(QStringLiteral("Printout not saved to ")) + name,
                         TranslateText(QStringLiteral("the file could not be written")));
    return saved;
}

// Serves two buttons: btnFastPrint stores under a name that StoreFileName supplies, any other
// sender asks the user for a file. Without a store name the dialog stays open, while a cancelled
// file choice closes it with reject().
void TfmPrintQuery::btnPrintFileClick(QObject *Sender)
{
    if (m_busy) return;
    const bool store = Sender == btnFastPrint;
    QString target;
    QString kind;
    const QString printName = m_record.BuildPrintFileName(EOGPrint->Anonymous);
    if (store) {
        target = StoreFileName(printName, kind);
        if (target.isEmpty()) return;
    } else {
        target = ChoosePrintFile(printName, BMPDir, PicType);
        if (target.isEmpty()) {
            reject();
            return;
        }
        kind = PicType;
    }

    bool written = false;
    {
        TOutputScope busy(*this, m_busy);
        TWaitCursor wait;
        // A kind containing ".pdf" selects the PDF writer; everything else, an empty kind
        // included, is written as a picture.
        written = kind.contains(QLatin1String(".pdf")) ? WritePdf(target) : WritePicture(target, kind);
    }
    // The reason was already shown by the writer, so the dialog just stays open.
    if (!written) return;
    ReportFileOutputDone(store, kind);
    accept();
}

void TfmPrintQuery::btnCSVExportClick()
{
    if (m_busy) return;
    if (m_record.Empty) {
        ShowErrorMessage(TranslateText(QStringLiteral("Can't export: data record is empty!")),
                         TranslateText(QStringLiteral("record or load an examination first")));
        return;
    }
    // The folder is read afresh for each export, with the program folder as the start when none is
    // stored.
    CSVDir = SysString(kPrintCtrl, QStringLiteral("CSVDir"), ProgramDir());
    const QString fileName = ChooseCsvFile(m_record.BuildPrintFileName(EOGPrint->Anonymous), CSVDir);
    if (fileName.isEmpty()) {
        reject();
        return;
    }
    // The chosen folder is remembered before the export runs, so the next file choice starts
    // there.
    CSVDir = QFileInfo(fileName).absolutePath();
    if (TExtInifile *sys = GeneralData().SysIni) sys->WriteString(kPrintCtrl, QStringLiteral("CSVDir"), CSVDir);
    {
        TOutputScope busy(*this, m_busy);
        TWaitCursor wait;
        WriteCsv(fileName);
    }
    accept();
}

// The CSV export runs the same PrintPage as the other outputs, on a canvas sized from this dialog.
// The first callback prepares the print object, the second one prints.
bool TfmPrintQuery::WriteCsv(const QString &FileName)
{
    return WriteCsvOutput(
        *EOGPrint, FileName, size(),
        [this](QPainter &Canvas, const QSize &Size) {
            EOGPrint->SetRecord(&m_record);
            // The order matters: ApplyPageOptions expects a print object that is already set up
            // for its page, so it comes last.
            EOGPrint->SetupPage(QRect(QPoint(0, 0), Size), nullptr, okA4Bitmap, false);
            EOGPrint->SetCanvas(&Canvas);
            ApplyPageOptions();
        },
        [this] { EOGPrint->PrintPage(); });
}

} // namespace eog
