#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/images/graph_ops.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/print/port_print.h"
#include "fullfield/recording/print/print_query_form.h"
#include "platform/delphi/format.h"
#include "records/print/pdf_metadata.h"
#include "records/print/preview_form.h"
#include "records/print/print_targets.h"

#include "fullfield/recording/core/log_levels.h"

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
const QString kPrintToCS = QStringLiteral("PrintToCS");
const QString kProgramName = QStringLiteral("DAVIdidi");
const QString kPdfAuthor = QStringLiteral("Ostrel");
constexpr int kPdfDpi = 96;
constexpr uint8_t kJpegQuality = 100;
const QString kPictureFilter =
    QStringLiteral("Windows Bitmaps|*.bmp|GIF compatible |*.gif|JPG - JFIF compliant|*.jpg|Adobe PDF document|*.pdf");
const char *const kFilterExtensions[] = {"bmp", "gif", "jpg", "pdf"};

QString SysString(const QString &Section, const QString &Key, const QString &Default)
{
    return GeneralData().SysIni ? GeneralData().SysIni->ReadString(Section, Key, Default) : Default;
}

// The filter of the save dialog that a picture kind selects (1-based).
int FilterIndexOf(QString &PicType)
{
    const QString kind = PicType.toLower();
    if (kind.isEmpty()) {
        PicType = QStringLiteral(".pdf");
        return 4;
    }
    if (kind == QLatin1String(".bmp")) return 1;
    if (kind == QLatin1String(".gif")) return 2;
    if (kind == QLatin1String(".pdf")) return 4;
    PicType = QStringLiteral(".jpg");
    return 3;
}
} // namespace

// Disables the dialog while an output runs: events are processed between pages, and a second
// command then must neither start another output nor free the printout.
class TfmPrintQuery::TOutputScope
{
public:
    explicit TOutputScope(TfmPrintQuery &Form) : m_form(Form)
    {
        m_form.m_busy = true;
        m_form.setEnabled(false);
    }
    ~TOutputScope()
    {
        m_form.setEnabled(true);
        m_form.m_busy = false;
    }
    TOutputScope(const TOutputScope &) = delete;
    TOutputScope &operator=(const TOutputScope &) = delete;

private:
    TfmPrintQuery &m_form;
};

QString TfmPrintQuery::OutputKindOf(const QString &FileName)
{
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg")) return QStringLiteral(".jpg");
    if (suffix == QLatin1String("pdf") || suffix == QLatin1String("gif") || suffix == QLatin1String("bmp"))
        return QLatin1Char('.') + suffix;
    return QString();
}

QString TfmPrintQuery::ValidStoreName(const QString &Name)
{
    QString name = MakeValidFileName(Name);
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

void TfmPrintQuery::ReportPageLimit()
{
    if (PortPrint->StoppedAtPageLimit())
        ShowMessageText(TranslateFormat(QStringLiteral("Printout stopped after %d pages."), {TPortPrint::MaxPages}));
}

void TfmPrintQuery::btnPreviewClick()
{
    if (m_busy) return;
    TOutputScope scope(*this);
    m_preview.Aspect = 0.7f;
    m_preview.Painter->OnPaintPage = [this](QObject *Painter, QPainter *Canvas, const QRect &Rect) {
        PortPrint->PaintPreview(Painter, Canvas, Rect);
    };
    m_preview.Painter->OnNextPage = [this](QObject *Sender, bool &Done) { PortPrint->SavePageState(Sender, Done); };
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
    if (m_busy || !btnPrint->isEnabled()) return;
    {
        TOutputScope scope(*this);
        TWaitCursor wait;
        QPrinter &printer = *m_printer;
        if (printer.printerState() == QPrinter::Active) printer.abort();
        printer.setDocName(kProgramName);
        printer.setPageOrientation(QPageLayout::Portrait);
        WriteDebugLine(kLogPrint, QStringLiteral("Start print to ") + printer.printerName());
        WriteDebugLine(kLogPrint, QStringLiteral("print portrait mode"));
        QPainter painter;
        if (!painter.begin(&printer)) {
            ShowMessageText(TranslateText(QStringLiteral("error during print: ")) +
                            TranslateText(QStringLiteral("the printer could not be opened")));
        } else {
            const QRect rect(10, 10, PageWidth - 20, PageHeight - 20);
            try {
                SetUpPrint(&painter, rect, okPrinter, &printer);
                bool done = !PortPrint->MoreToPrint;
                while (!done) {
                    PortPrint->PrintPage();
                    PortPrint->SavePageState(this, done);
                    if (!done && !printer.newPage()) throw Exception(QStringLiteral("no new page"));
                }
                painter.end();
                ReportPageLimit();
            } catch (const std::exception &error) {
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
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    bool complete = false;
    {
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
    const QFileInfo info(FileName);
    // Only the name's own extension of the output kind is cut: "St.John_..." keeps its name.
    QString base = FileName;
    QString extension = Kind.isEmpty() ? QStringLiteral(".bmp") : Kind;
    if (!Kind.isEmpty() && OutputKindOf(FileName) == Kind) {
        base.chop(info.suffix().size() + 1);
        extension = QLatin1Char('.') + info.suffix();
    }
    const int w = PageWidth / 2, h = PageHeight / 2;
    QImage bitmap = CreatePageImage(w, h);
    if (bitmap.isNull()) {
        ShowMessageText(TranslateFormat(QStringLiteral("Unable to create %dx%d graphic object: %s"),
                                        {w, h, QStringLiteral("out of memory")}));
        return false;
    }
    const QRect rect(10, 10, w - 20, h - 20);
    const QString kind = Kind.isEmpty() ? QStringLiteral(".bmp") : Kind;
    // The pages go to hidden names first, so a failed page leaves no part of the printout
    // and the pictures of an earlier one stay as they were.
    struct TPage
    {
        QString Temporary;
        QString Name;
    };
    std::vector<TPage> pages;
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
        bitmap.fill(Qt::white);
        {
            QPainter painter(&bitmap);
            try {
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
        // Pictures are written as 24-bit images; GIF and JPEG encode from those.
        const QImage picture = bitmap.convertToFormat(QImage::Format_RGB888);
        bool saved = false;
        if (kind == QLatin1String(".gif") || kind == QLatin1String(".jpg") || kind == QLatin1String(".bmp"))
            saved = SaveBitmapToFile(picture, pages.back().Temporary, kJpegQuality);
        else
            saved = picture.save(pages.back().Temporary, "BMP");
        if (!saved) return fail(name, TranslateText(QStringLiteral("the file could not be written")));
        PortPrint->SavePageState(this, done);
        ++page;
    }
    for (const TPage &written : pages)
        if (QFileInfo(written.Name).isDir())
            return fail(written.Name, TranslateText(QStringLiteral("the file could not be written")));
    for (size_t p = 0; p < pages.size(); ++p) {
        const TPage &written = pages[p];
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

void TfmPrintQuery::SavePictDlgTypeChange(int FilterIndex, QString &FileName)
{
    if (FilterIndex < 1 || FilterIndex > 4) return;
    const QString extension = QLatin1String(kFilterExtensions[FilterIndex - 1]);
    if (FileName.isEmpty()) return;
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
    if (store) {
        kind = SysString(kPrintToCS, QStringLiteral("Type"), QStringLiteral(".pdf")).toLower();
        if (kind == QLatin1String(".jpeg")) kind = QStringLiteral(".jpg");
        const QString dir = SysString(kPrintToCS, QStringLiteral("Dir"),
                                      ExistingNameIn(GeneralData().BasePath, QStringLiteral("Print")));
        const QString name = ValidStoreName(m_record.BuildPrintFileName(PortPrint->Anonymous));
        if (name.isEmpty()) {
            ShowErrorMessage(TranslateText(QStringLiteral("Printout not stored")),
                             TranslateText(QStringLiteral("the print file name is empty or not a file name; "
                                                          "check the mask PrintToCS/Mask")));
            return;
        }
        if (!QDir().mkpath(dir)) {
            ShowErrorMessage(TranslateText(QStringLiteral("Printout not stored")),
                             TranslateText(QStringLiteral("the folder could not be created: ")) + dir);
            return;
        }
        fileName = QDir(dir).filePath(name);
    } else {
        int filter = FilterIndexOf(PicType);
        QString proposed = m_record.BuildPrintFileName(PortPrint->Anonymous) + PicType;
        proposed.replace(QLatin1Char(','), QLatin1Char('_'));
        if (!IsValidFileName(proposed)) proposed.clear();
        const QString start = proposed.isEmpty() ? BMPDir : QDir(BMPDir).filePath(proposed);
        fileName = FileChooser().SelectSaveFileWithFilter(start, ToQtFileFilter(kPictureFilter), filter);
        if (fileName.isEmpty()) return;
        // A name without one of the kinds takes the chosen filter's, as the dialog's default
        // extension gives it.
        if (OutputKindOf(fileName).isEmpty()) SavePictDlgTypeChange(filter, fileName);
        BMPDir = QFileInfo(fileName).absolutePath();
        kind = OutputKindOf(fileName);
        PicType = kind;
    }

    bool written = false;
    bool reported = false;
    {
        TOutputScope scope(*this);
        TWaitCursor wait;
        if (kind == QLatin1String(".pdf")) {
            written = WritePdf(fileName);
            if (!written) {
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
        return;
    }
    ReportPageLimit();
    if (!store && kind == QLatin1String(".pdf")) ShowTranslatedMessage(QStringLiteral("Printout saved to PDF."));
    if (store) {
        const QString done = SysString(kPrintToCS, QStringLiteral("Done"), QString());
        if (!done.isEmpty()) ShowTranslatedMessage(done);
    }
    accept();
}
