/*
 * Runs the page loops behind the preview, print, file and store buttons. SetUpPrint starts a
 * printout, PrintPage draws on the canvas held by PortPrint, and SavePageState sets the flag that
 * ends the loop after the last page. m_busy turns away a second command meanwhile, which matters
 * because the PDF and picture loops process events between pages. Painters are local, so
 * PortPrint's canvas goes back to null before they are gone. A file output that fails leaves the
 * dialog open.
 */
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/print_query_form.h"
#include "platform/delphi/format.h"
#include "records/print/pdf_metadata.h"
#include "records/print/preview_form.h"
#include "records/print/print_dialog_controls.h"
#include "records/print/print_file_outputs.h"
#include "records/print/print_targets.h"

#include "common/log/log_levels.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>

#include <exception>

namespace {
const QString kProgramName = QStringLiteral("DAVIdidi");
const QString kPdfAuthor = QStringLiteral("Ostrel");
constexpr int kPdfDpi = 96;
} // namespace

QString TfmPrintQuery::OutputKindOf(const QString &FileName)
{
    // The leading :: is needed: the bare name would find this member and call it without end.
    return ::OutputKindOf(FileName);
}

QString TfmPrintQuery::ValidStoreName(const QString &Name)
{
    return ::ValidStoreName(Name);
}

// Meant for after the last page; it stays silent unless PortPrint stopped at MaxPages.
void TfmPrintQuery::ReportPageLimit()
{
    if (PortPrint->StoppedAtPageLimit())
        ShowMessageText(TranslateFormat(QStringLiteral("Printout stopped after %d pages."), {TPortPrint::MaxPages}));
}

void TfmPrintQuery::btnPreviewClick()
{
    if (m_busy) return;
    TOutputScope scope(*this, m_busy);
    m_preview.Aspect = 0.7f;
    // The handlers capture this dialog, while the preview form is only borrowed by reference. They
    // are cleared at the end so that a later paint cannot reach a dialog that no longer exists.
    m_preview.Painter->OnPaintPage = [this](QObject *Painter, QPainter *Canvas, const QRect &Rect) {
        PortPrint->PaintPreview(Painter, Canvas, Rect);
    };
    m_preview.Painter->OnNextPage = [this](QObject *Sender, bool &Done) { PortPrint->SavePageState(Sender, Done); };
    // There is no canvas yet; the paint handler above passes canvas and rectangle with each paint.
    SetUpPrint(nullptr, QRect(0, 0, 100, 100), okScreen, nullptr);
    // OK pages on and closes after the last page; any other close ends the preview.
    while (PortPrint->MoreToPrint)
        if (RunModal(m_preview) != QDialog::Accepted) break;
    m_preview.Painter->OnPaintPage = nullptr;
    m_preview.Painter->OnNextPage = nullptr;
    PortPrint->SetCanvas(nullptr);
}

void TfmPrintQuery::btnPrintClick()
{
    // The button's enabled state holds the result of the last CheckPrinter, so a direct call does
    // not start without a printer either.
    if (m_busy || !btnPrint->isEnabled()) return;
    {
        TOutputScope scope(*this, m_busy);
        TWaitCursor wait;
        QPrinter &printer = *m_printer;
        if (printer.printerState() == QPrinter::Active) printer.abort();
        // Name and orientation belong to the job as a whole, so they are set before begin() opens
        // it.
        printer.setDocName(kProgramName);
        printer.setPageOrientation(QPageLayout::Portrait);
        WriteDebugLine(kLogPrint, QStringLiteral("Start print to ") + printer.printerName());
        WriteDebugLine(kLogPrint, QStringLiteral("print portrait mode"));
        QPainter painter;
        if (!painter.begin(&printer)) {
            ShowMessageText(TranslateText(QStringLiteral("error during print: ")) +
                            TranslateText(QStringLiteral("the printer could not be opened")));
        } else {
            // With the default page of 1200 by 1700 this is a 1180 by 1680 area.
            const QRect rect(10, 10, PageWidth - 20, PageHeight - 20);
            try {
                SetUpPrint(&painter, rect, okPrinter, &printer);
                bool done = !PortPrint->MoreToPrint;
                while (!done) {
                    PortPrint->PrintPage();
                    PortPrint->SavePageState(this, done);
                    // A new page is asked for only when another one follows, so no blank sheet
                    // ends the job.
                    if (!done && !printer.newPage()) throw Exception(QStringLiteral("no new page"));
                }
                painter.end();
                ReportPageLimit();
            } catch (const std::exception &error) {
                // abort() comes before end(), which would otherwise finish the job normally and
                // let the incomplete printout through.
                printer.abort();
                painter.end();
                ShowMessageText(TranslateText(QStringLiteral("error during print: ")) +
                                QString::fromUtf8(error.what()));
            }
            PortPrint->SetCanvas(nullptr);
        }
    }
    accept();
}

bool TfmPrintQuery::WritePdf(const QString &FileName)
{
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed PDF
    // leaves an earlier file of that name as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    bool complete = false;
    {
        // The block makes sure that painter and writer are finished and destroyed before the file
        // is committed.
        QPdfWriter writer(&file);
        PreparePdfWriter(writer, kPdfDpi);
        SetPrintoutMetadata(writer, kPdfAuthor, kProgramName, QDateTime::currentDateTime());
        QPainter painter;
        if (painter.begin(&writer)) {
            try {
                const QRect rect(10, 10, writer.width() - 10, writer.height() - 10);
                SetUpPrint(&painter, rect, okA4Bitmap, m_printer.get());
                bool done = !PortPrint->MoreToPrint;
                complete = true;
                while (!done) {
                    PortPrint->PrintPage();
                    // Lets the window repaint between pages; m_busy keeps clicks handled here from
                    // starting another output.
                    QCoreApplication::processEvents();
                    PortPrint->SavePageState(this, done);
                    if (!done && !writer.newPage()) {
                        complete = false;
                        break;
                    }
                    PortPrint->SetCanvas(&painter);
                }
            } catch (const std::exception &error) {
                WriteDebugLine(kLogPrint, QStringLiteral("PDF page failed: ") + QString::fromUtf8(error.what()));
                complete = false;
            }
            PortPrint->SetCanvas(nullptr);
            // end() stands first in the condition so that it runs even when a page has already
            // failed.
            complete = painter.end() && complete;
        }
    }
    if (!complete) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool TfmPrintQuery::WritePictures(const QString &FileName, const QString &Kind)
{
    QString extension;
    // Base and extension are kept apart for the page number: "eye" and ".jpg" give eye_1.jpg,
    // eye_2.jpg and so on, and a single page still gets _1.
    const QString base = PicturePagesBase(FileName, Kind, &extension);
    QImage bitmap = CreatePicturePage(PageWidth, PageHeight);
    if (bitmap.isNull()) return false;
    const QRect rect(10, 10, bitmap.width() - 20, bitmap.height() - 20);
    const QString kind = Kind.isEmpty() ? QStringLiteral(".bmp") : Kind;
    // The pages go to hidden names first, so a failed page leaves no part of the printout
    // and the pictures of an earlier one stay as they were.
    struct TPage
    {
        QString Temporary;
        QString Name;
    };
    std::vector<TPage> pages;
    // Clears away the hidden files, shows the reason and returns false, so each error path can end
    // with return fail(...).
    const auto fail = [&](const QString &Name, const QString &Reason) {
        for (const TPage &page : pages)
            QFile::remove(page.Temporary);
        ShowErrorMessage(TranslateText(QStringLiteral("Printout not saved to ")) + Name, Reason);
        return false;
    };
    bool done = false;
    int page = 1;
    bool first = true;
    while (!done) {
        const QString name = base + QLatin1Char('_') + QString::number(page) + extension;
        // One bitmap serves all pages; without the fill the previous page would show through.
        bitmap.fill(Qt::white);
        {
            // The painter's block ends before the bitmap is saved, so that all drawing is finished
            // by then.
            QPainter painter(&bitmap);
            try {
                // SetUpPrint calls StartPrint, which would start the printout over, so later pages
                // only get the new painter as canvas.
                if (first)
                    SetUpPrint(&painter, rect, okA4Bitmap, m_printer.get());
                else
                    PortPrint->SetCanvas(&painter);
                first = false;
                PortPrint->PrintPage();
            } catch (const std::exception &error) {
                PortPrint->SetCanvas(nullptr);
                return fail(name, QString::fromUtf8(error.what()));
            }
            PortPrint->SetCanvas(nullptr);
        }
        QCoreApplication::processEvents();
        const QFileInfo target(name);
        // The kind is read from the extension, which the hidden name keeps.
        pages.push_back({target.dir().filePath(QStringLiteral(".~") + target.fileName()), name});
        // The page is entered in the list before it is saved, so fail() also removes a partly
        // written file.
        if (!SavePicturePage(bitmap, pages.back().Temporary, kind))
            return fail(name, TranslateText(QStringLiteral("the file could not be written")));
        PortPrint->SavePageState(this, done);
        ++page;
    }
    // Checked for all pages before the first rename: a folder with a page's name would otherwise
    // stop the run after earlier pictures had been replaced.
    for (const TPage &written : pages)
        if (QFileInfo(written.Name).isDir())
            return fail(written.Name, TranslateText(QStringLiteral("the file could not be written")));
    for (size_t p = 0; p < pages.size(); ++p) {
        const TPage &written = pages[p];
        // QFile::rename does not overwrite, so an existing picture has to be removed first.
        if ((QFileInfo::exists(written.Name) && !QFile::remove(written.Name)) ||
            !QFile::rename(written.Temporary, written.Name)) {
            // The pages renamed so far are this printout's: a printout is stored whole or not at all.
            for (size_t q = 0; q < p; ++q)
                QFile::remove(pages[q].Name);
            return fail(written.Name, TranslateText(QStringLiteral("the file could not be written")));
        }
    }
    return true;
}

// Only a known output extension is replaced. With "pdf" chosen, "out/eye.jpg" becomes
// "out/eye.pdf", but "eye.v2" becomes "eye.v2.pdf". A bare "eye.jpg" has the path "." and gives
// "eye.pdf" without a "./" in front.
void TfmPrintQuery::SavePictDlgTypeChange(int FilterIndex, QString &FileName)
{
    const QString extension = PictureFilterExtension(FilterIndex);
    if (extension.isEmpty() || FileName.isEmpty()) return;
    const QFileInfo info(FileName);
    const QString path = info.path() == QLatin1String(".") && !FileName.startsWith(QLatin1String("./"))
                             ? info.completeBaseName()
                             : info.path() + QLatin1Char('/') + info.completeBaseName();
    FileName = (OutputKindOf(FileName).isEmpty() ? FileName : path) + QLatin1Char('.') + extension;
}

void TfmPrintQuery::btnPrintFileClick(QObject *Sender)
{
    if (m_busy) return;
    const bool store = Sender == btnFastPrint;
    QString fileName;
    QString kind;
    const QString printName = m_record.BuildPrintFileName(PortPrint->Anonymous);
    if (store) {
        fileName = StoreFileName(printName, kind);
    } else {
        fileName = ChoosePrintFile(printName, BMPDir, PicType);
        // Read after ChoosePrintFile has returned, so a change it makes to PicType counts for this
        // output.
        kind = PicType;
    }
    if (fileName.isEmpty()) return;

    bool written = false;
    bool reported = false;
    {
        // The block ends before the page limit and completion messages, so the wait cursor is gone
        // when they appear.
        TOutputScope scope(*this, m_busy);
        TWaitCursor wait;
        if (kind == QLatin1String(".pdf")) {
            written = WritePdf(fileName);
            if (!written) {
                // WritePdf shows no message of its own, unlike fail() in WritePictures, so the
                // reason is given here.
                ShowErrorMessage(TranslateText(QStringLiteral("Printout not saved to ")) + fileName,
                                 TranslateText(QStringLiteral("the PDF file could not be written")));
                reported = true;
            }
        } else {
            written = WritePictures(fileName, kind);
            reported = !written;
        }
    }
    if (!written) {
        if (!reported) ShowErrorMessage(TranslateText(QStringLiteral("Printout not saved to ")) + fileName, QString());
        // Returns without accept(), which lets the user try another name or output.
        return;
    }
    ReportPageLimit();
    ReportFileOutputDone(store, kind);
    accept();
}
