/*
 * Sends the pages chosen in the print dialog to a preview, a printer, one PDF file or one picture
 * file per page. An output run takes its pages from Jobs(), holds a scope on m_busy and one that
 * brings the normal mode back, and draws through FPrinter. Except for the preview, pages go
 * through DrawJob, which differs between outputs only in canvas, pixels per centimetre and
 * rectangle. Files are built apart from their target and take its name when complete, except DICOM
 * files, which WriteDicomPrintout writes. BMPDir is shared by the PDF and picture runs, so each
 * proposes the folder the last one used.
 */
#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/wait_cursor.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/printing/dicom_printout.h"
#include "mfcommon/windows/printing/preview_form.h"
#include "mfcommon/windows/printing/print_form.h"
#include "mfcommon/windows/printing/print_host.h"
#include "mfcommon/windows/printing/replace_file.h"
#include "mfcommon/windows/printing/scan_page_printer.h"
#include "mfcommon/windows/printing/scan_print.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"
#include "records/exam/siro_data.h"
#include "records/print/pdf_metadata.h"
#include "records/print/print_dialog_controls.h"
#include "records/print/print_file_outputs.h"
#include "records/print/print_targets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryFile>

#include <exception>

namespace mfwindows {

namespace {
const QString kPdfAuthor = QStringLiteral("Ostrel");
constexpr int kPdfDpi = 96;
// Must fit kPdfDpi: 96 dots per inch / 2.54 = 37.8, rounded to 38 pixels per centimetre. Changing
// one without the other alters the printed scale.
constexpr int kPdfPixelsPerCm = 38;
constexpr int kPicturePixelsPerCm = 100;
const QString kPdfFilter = QStringLiteral("Adobe PDF (*.pdf)");
const QString kPictureFilter = QStringLiteral("Windows Bitmaps (*.bmp);;GIF File (*.gif);;DICOM (*.dcm);;JPEG (*.jpg)");
// In the order of the entries of kPictureFilter, because SavePictures uses the chosen filter's
// number less one as the index here.
const char *const kPictureFilterExtensions[] = {"bmp", "gif", "dcm", "jpg"};

// The window's normal mode comes back after every output run, also after an error: the user
// pages switch it while they are drawn.
class TNormalModeScope
{
public:
    explicit TNormalModeScope(TPrintHost &Host) : m_host(Host), m_mode(Host.NormalMode()) {}
    ~TNormalModeScope()
    {
        // -1 means that no normal-mode item was checked, so there is no mode to go back to.
        if (m_mode < 0) return;
        // An exception that left a destructor would end the program, so it stops here.
        try {
            m_host.ApplyNormalMode(m_mode);
        } catch (const std::exception &) {
            // The run's own error is the one the operator is shown.
        }
    }
    TNormalModeScope(const TNormalModeScope &) = delete;
    TNormalModeScope &operator=(const TNormalModeScope &) = delete;

private:
    TPrintHost &m_host;
    int m_mode;
};

// The name the print file name gives a file of the record, made a valid file name.
QString PrintFileBase(TPrintHost &Host)
{
    return MakeValidFileName(Host.PrintRecord().BuildPrintFileName());
}

void ReportNotSaved(const QString &FileName, const QString &Reason)
{
    ShowErrorMessage(TranslateText(QStringLiteral("Printout not saved to ")) + FileName, Reason);
}
} // namespace

// Draws one page on a canvas that is already open. An empty Style means a standard page of
// Job.Kind; otherwise Style names a user layout and Kind is ignored. The channel is asked of the
// host for each page, not kept from the start of the run.
void TfmPrint::DrawJob(const TPrintJob &Job, QPainter &Canvas, int PixelsPerCm, const QRect &Rect)
{
    const int channel = FHost.GetCurrentChannel();
    const bool colored = cbColored->isChecked();
    if (Job.Style.isEmpty())
        FPrinter->PrintScanPage(Job.Kind, channel, Canvas, PixelsPerCm, colored, Rect);
    else
        FPrinter->PrintScanUserPage(Job.Style, channel, Canvas, PixelsPerCm, colored, Rect);
}

// Gives the name proposed for a page's picture file. The standard ERG layout goes by entry 11 of
// PrintPageKinds, and other user layouts by their own name. For standard pages the printout's own
// kinds come before the dialog's list, and a kind outside the list used gives an empty name.
QString TfmPrint::JobName(const TPrintJob &Job) const
{
    if (Job.Style == QLatin1String(kStdErgStyle)) return TranslateText(PrintPageKinds.at(11));
    if (!Job.Style.isEmpty()) return Job.Style;
    if (const std::vector<TScanPagePrinter::TPageKind> kinds = FPrinter->PageKinds(); !kinds.empty())
        return size_t(Job.Kind) < kinds.size() ? TranslateText(kinds[Job.Kind].Name) : QString();
    return TranslateText(PrintPageKinds.value(Job.Kind));
}

void TfmPrint::btnPreviewClick()
{
    if (m_busy || !FPrinter) return;
    const TOutputScope scope(*this, m_busy);
    const TNormalModeScope mode(FHost);
    TfmPreview preview(*FPrinter, this);
    for (const TPrintJob &job : Jobs()) {
        // One preview object serves all pages in turn, so each field is set again on every pass.
        // Otherwise a standard page after a user page would still carry the layout name of the one
        // before.
        preview.PageKind = job.Style.isEmpty() ? job.Kind : 0;
        preview.StyleName = job.Style;
        preview.Channel = FHost.GetCurrentChannel();
        preview.Colored = cbColored->isChecked();
        preview.Execute();
    }
}

void TfmPrint::btnPrintClick()
{
    // Events are processed between pages, so a click can arrive while a run is under way; m_busy
    // is tested before anything else is touched.
    if (m_busy || !FPrinter || !btnPrint->isEnabled()) return;
    const TOutputScope scope(*this, m_busy);
    const TNormalModeScope mode(FHost);
    const TWaitCursor wait;
    PrintToPrinter(Jobs());
}

// Prints all pages as one job. Errors are shown here and not passed on, so the caller's scopes end
// normally.
void TfmPrint::PrintToPrinter(const std::vector<TPrintJob> &Jobs)
{
    QPrinter &printer = *m_printer;
    if (printer.printerState() == QPrinter::Active) printer.abort();
    // Set before the painter begins, since the orientation cannot change the page already open,
    // and the width and height read below depend on it.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(m_programName);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageText(TranslateText(QStringLiteral("error during print: ")) +
                        TranslateText(QStringLiteral("the printer could not be opened")));
        return;
    }
    try {
        // 0.3937 is 1 / 2.54, so a printer of 600 dots per inch gives 236 pixels per centimetre.
        // The perimetry rectangle leaves 10 device pixels free on each side: a width of 3000
        // becomes 2980.
        const int pixelsPerCm =
            FPerimetry ? int(Round(printer.resolution() * 0.3937)) : PixelsPerCmOf(printer.logicalDpiX());
        const QRect page = FPerimetry ? QRect(10, 10, printer.width() - 20, printer.height() - 20)
                                      : PrinterPageRect(printer.width(), printer.height());
        for (size_t i = 0; i < Jobs.size(); ++i) {
            // The painter's begin has already opened the first page, so a new one is asked for
            // only from the second job on. This way no blank page trails the last.
            if (i > 0 && !printer.newPage()) throw Exception(TranslateText(QStringLiteral("no new page")));
            DrawJob(Jobs[i], painter, pixelsPerCm, page);
            QCoreApplication::processEvents();
        }
        painter.end();
    } catch (const std::exception &error) {
        // Aborted before the painter ends, because ending it first would complete the job and send
        // the half-drawn pages.
        printer.abort();
        painter.end();
        ShowMessageText(TranslateText(QStringLiteral("error during print: ")) + QString::fromUtf8(error.what()));
    }
}

void TfmPrint::btnPrintPDFClick()
{
    if (m_busy || !FPrinter) return;
    const std::vector<TPrintJob> jobs = Jobs();
    if (jobs.empty()) return;
    // The dialogs come before the scopes, so cancelling leaves the window's state alone.
    int filter = 1;
    const QString proposed = QDir(BMPDir).filePath(PrintFileBase(FHost) + QStringLiteral(".pdf"));
    QString fileName = FileChooser().SelectSaveFileWithFilter(proposed, kPdfFilter, filter);
    if (fileName.isEmpty()) return;
    // Only a name without any suffix is completed: "scan" becomes "scan.pdf", while "scan.2"
    // counts as having the suffix "2" and stays as typed.
    if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".pdf");
    BMPDir = QFileInfo(fileName).absolutePath();

    QString error;
    bool written = false;
    {
        // This block ends the scopes before the result is reported, so the message appears with
        // the normal cursor and the normal mode restored.
        const TOutputScope scope(*this, m_busy);
        const TNormalModeScope mode(FHost);
        const TWaitCursor wait;
        written = WritePdf(jobs, fileName, error);
    }
    if (written)
        ReportFileOutputDone(false, QStringLiteral(".pdf"));
    else
        ReportNotSaved(fileName, error);
}

// Writes all pages into one PDF file. On failure it returns false with a reason in Error, and a
// file already at FileName is left as it was.
bool TfmPrint::WritePdf(const std::vector<TPrintJob> &Jobs, const QString &FileName, QString &Error)
{
    // The file keeps its old contents until the new one is complete.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        Error = file.errorString();
        return false;
    }
    bool complete = false;
    {
        // The writer and its painter live in this inner block so that both are gone before the
        // file is committed or cancelled; the writer must not touch the device after that.
        QPdfWriter writer(&file);
        PreparePdfWriter(writer, kPdfDpi);
        writer.setPageOrientation(QPageLayout::Landscape);
        SetPrintoutMetadata(writer, kPdfAuthor, m_programName, QDateTime::currentDateTime());
        writer.setTitle(m_programName);
        QPainter painter;
        if (!painter.begin(&writer)) {
            Error = TranslateText(QStringLiteral("the PDF file could not be written"));
        } else {
            try {
                complete = true;
                for (size_t i = 0; i < Jobs.size() && complete; ++i) {
                    if (i > 0 && !writer.newPage()) {
                        Error = TranslateText(QStringLiteral("the PDF file could not be written"));
                        complete = false;
                        break;
                    }
                    DrawJob(Jobs[i], painter, kPdfPixelsPerCm, PrinterPageRect(writer.width(), writer.height()));
                    QCoreApplication::processEvents();
                }
            } catch (const std::exception &error) {
                Error = QString::fromUtf8(error.what());
                complete = false;
            }
            // The painter's end stands first so that it runs after a failed page too; the other
            // way round, && would skip it. Ending the painter also finishes the document, so its
            // failure counts as a failed file.
            complete = painter.end() && complete;
        }
    }
    if (!complete) {
        // A reason set earlier is more exact and is kept; this text only fills the gap when ending
        // the painter failed.
        if (Error.isEmpty()) Error = TranslateText(QStringLiteral("the PDF file could not be written"));
        file.cancelWriting();
        return false;
    }
    // Only the commit moves the finished data to the chosen name, so its failure, such as a
    // refused rename, must be reported too.
    if (!file.commit()) {
        Error = file.errorString();
        return false;
    }
    return true;
}

void TfmPrint::btnPrintFileClick(QObject *Sender)
{
    if (m_busy || !FPrinter) return;
    const std::vector<TPrintJob> jobs = Jobs();
    if (jobs.empty()) return;
    SavePictures(jobs, Sender == btnFastPrint);
}

// Saves each page as a picture of its own. With Store the names come from one stored base and the
// first failure ends the run; without it the operator chooses each name, and a cancelled dialog
// skips just that page.
void TfmPrint::SavePictures(const std::vector<TPrintJob> &Jobs, bool Store)
{
    QString storeBase, storeType;
    if (Store) {
        storeBase = StoreFileName(PrintFileBase(FHost), storeType);
        if (storeBase.isEmpty()) return;
    }
    const TOutputScope scope(*this, m_busy);
    const TNormalModeScope mode(FHost);
    TSIROdata &record = FHost.PrintRecord();
    TDicomPrintout dicom;
    dicom.Name = record.Patient.Name;
    dicom.FirstName = record.Patient.CName;
    dicom.PatientId = record.Patient.PatKey;
    dicom.BirthDate = record.Patient.BDate;
    dicom.Sex = record.Patient.Sex;
    dicom.StudyTime = record.CreationDate;
    // The study and series identifiers are set once and shared by all pages of this run, while
    // each page gets its own instance identifier below.
    dicom.StudyUid = DicomStudyUid(record.Patient.PatKey, record.CheckNo, record.CreationDate);
    dicom.SeriesUid = NewDicomUid();
    int n = 0;
    for (const TPrintJob &job : Jobs) {
        // The file of this page: numbered when stored, else chosen by the operator.
        QString fileName, type;
        if (Store) {
            type = storeType;
            fileName = storeBase + QLatin1Char('_') + QString::number(n) + type;
        } else {
            int filter = 1;
            fileName = FileChooser().SelectSaveFileWithFilter(QDir(BMPDir).filePath(MakeValidFileName(JobName(job))),
                                                              kPictureFilter, filter);
            if (fileName.isEmpty()) continue;
            // The suffix follows the filter picked in the dialog: filter 3 gives index 2, "dcm". A
            // number outside 1 to 4 falls back to "bmp".
            if (QFileInfo(fileName).suffix().isEmpty())
                fileName += QLatin1Char('.') +
                            QLatin1String(kPictureFilterExtensions[filter >= 1 && filter <= 4 ? filter - 1 : 0]);
            type = QLatin1Char('.') + QFileInfo(fileName).suffix();
        }
        // The next page is chosen in the folder of this one.
        BMPDir = QFileInfo(fileName).absolutePath();
        // Counted after the stored name is built, so file numbers start at 0 and DICOM instance
        // numbers at 1: the second page is "_1" with instance 2. Skipped pages use up no number.
        ++n;
        // The page drawn into a picture of the chosen format's size.
        const QSize size = PictureSize(type);
        // A picture too large for memory comes back as a null image instead of throwing, hence the
        // test below.
        QImage bitmap(size, QImage::Format_RGB32);
        const TPictureType kind = PictureTypeOf(type);
        const QString target = PictureFileName(fileName, kind);
        if (bitmap.isNull()) {
            ReportNotSaved(target, TranslateFormat(QStringLiteral("Unable to create %dx%d graphic object: %s"),
                                                   {size.width(), size.height(), QStringLiteral("out of memory")}));
            return;
        }
        // A new QImage has undefined pixels, so the paper must be painted before the page.
        bitmap.fill(Qt::white);
        bool saved = false;
        try {
            const TWaitCursor wait;
            {
                // The block ends the painter before the image is read for saving.
                QPainter canvas(&bitmap);
                DrawJob(job, canvas, kPicturePixelsPerCm, QRect(0, 0, size.width(), size.height()));
            }
            QCoreApplication::processEvents();
            // The picture written, a DICOM file with the examination's identity.
            if (kind == TPictureType::Dicom) {
                dicom.Laterality = FHost.GetEyeText(FHost.GetCurrentChannel());
                dicom.SopInstanceUid = NewDicomUid();
                dicom.InstanceNumber = n;
                dicom.Captured = QDateTime::currentDateTime();
                saved = WriteDicomPrintout(bitmap, target, dicom);
            } else {
                // Written under a hidden name beside the target, which it takes when complete.
                const QFileInfo info(target);
                // Lies in the target's folder because the rename that follows works only within
                // one file system. The extension stands after the X's, which Qt replaces with
                // random characters.
                QTemporaryFile temporary(
                    info.absoluteDir().filePath(QStringLiteral(".~XXXXXX") + PictureExtension(kind)));
                QString error;
                saved = temporary.open();
                // Opening created the file and fixed its unique name; it is closed so that the
                // picture can be written by that name.
                temporary.close();
                saved = saved && SavePicturePage(bitmap, temporary.fileName(), PictureExtension(kind)) &&
                        ReplaceFileWith(temporary.fileName(), target, error);
                // After the rename the temporary name no longer belongs to this run, so nothing
                // may be deleted under it. On failure automatic removal stays on and clears the
                // leftover.
                if (saved) temporary.setAutoRemove(false);
            }
        } catch (const std::exception &error) {
            ReportNotSaved(target, QString::fromUtf8(error.what()));
            return;
        }
        // A chosen file is confirmed; a stored one that failed ends the output.
        if (!Store) {
            if (saved && QFileInfo::exists(target))
                ShowMessageText(TranslateText(QStringLiteral("Image saved as: ")) + target);
            else
                ShowTranslatedMessage(QStringLiteral("Saving image failed"));
        } else if (!saved) {
            ReportNotSaved(target, TranslateText(QStringLiteral("the file could not be written")));
            return;
        }
    }
    // Reached only when every stored page was written, since each failure above returns.
    if (Store) ReportFileOutputDone(true, storeType);
}

} // namespace mfwindows
