// The outputs of the EOG print dialog: preview, printer, PDF and picture files, "Store" and
// the CSV export.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/wait_cursor.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/images/graph_ops.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "eog/print/eog_print.h"
#include "eog/print/eog_print_query_form.h"
#include "eog/record/eog_data.h"
#include "fullfield/recording/editor/controls/radio_group.h"
#include "fullfield/recording/print/print_query_form.h"
#include "platform/delphi/format.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "records/print/pdf_metadata.h"
#include "records/print/preview_form.h"
#include "records/print/print_targets.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>

#include <algorithm>
#include <exception>

namespace eog {

namespace {
const QString kPrintCtrl = QStringLiteral("PrintCtrl");
const QString kPrintToCS = QStringLiteral("PrintToCS");
const QString kJobTitle = QStringLiteral("DAVIdidi EOG");
const QString kPdfAuthor = QStringLiteral("Ostrel");
constexpr int kPdfDpi = 96;
constexpr uint8_t kJpegQuality = 100;
const QString kPictureFilter =
    QStringLiteral("Windows Bitmaps|*.bmp|GIF compatible |*.gif|JPG - JFIF compliant|*.jpg|Adobe PDF document|*.pdf");
const QString kCsvFilter = QStringLiteral("CSV Files|*.csv|Any file|*.*");

QString SysString(const QString &Section, const QString &Key, const QString &Default)
{
    return GeneralData().SysIni ? GeneralData().SysIni->ReadString(Section, Key, Default) : Default;
}

// The filter entry (1-based) a picture type selects; a type the filter does not offer becomes ".jpg".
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

const char *const kFilterExtensions[] = {".bmp", ".gif", ".jpg", ".pdf"};

// Disables the dialog while an output runs, so a second command cannot start another one.
class TBusyScope
{
public:
    TBusyScope(QWidget &Form, bool &Busy) : m_form(Form), m_busy(Busy)
    {
        m_busy = true;
        m_form.setEnabled(false);
    }
    ~TBusyScope()
    {
        m_form.setEnabled(true);
        m_busy = false;
    }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

private:
    QWidget &m_form;
    bool &m_busy;
};
} // namespace

void TfmPrintQuery::btnPreviewClick()
{
    if (m_busy) return;
    TBusyScope busy(*this, m_busy);
    EOGPrint->SetRecord(&m_record);
    ApplyPageOptions();
    m_preview.Aspect = rgOri->ItemIndex() == 1 ? 1.41f : 0.7f;
    m_preview.Painter->OnPaintPage = [this](QObject *Painter, QPainter *Canvas, const QRect &Rect) {
        EOGPrint->PaintPreview(Painter, Canvas, Rect);
    };
    RunModal(m_preview);
    m_preview.Painter->OnPaintPage = nullptr;
    EOGPrint->SetCanvas(nullptr);
}

void TfmPrintQuery::btnPrintClick()
{
    if (m_busy || !btnPrint->isEnabled()) return;
    {
        TBusyScope busy(*this, m_busy);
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
            if (pages == 0) throw Exception(TranslateText(QStringLiteral("the printer could not be opened")));
        } catch (const std::exception &error) {
            if (printer.printerState() == QPrinter::Active) printer.abort();
            ShowMessageText(TranslateText(QStringLiteral("error during print: ")) + QString::fromUtf8(error.what()));
            return;
        }
    }
    accept();
}

bool TfmPrintQuery::WritePdf(const QString &FileName)
{
    QSaveFile file(FileName);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        QPdfWriter writer(&file);
        PreparePdfWriter(writer, kPdfDpi);
        SetPrintoutMetadata(writer, kPdfAuthor, kJobTitle, QDateTime::currentDateTime());
        try {
            written = PrintToPdf(*EOGPrint, writer, false, [this](TCheckPrint &) {
                          ApplyPageOptions();
                          EOGPrint->PrintPage();
                          return false;
                      }) == 1;
        } catch (const std::exception &error) {
            WriteDebugLine(kLogPrint, QStringLiteral("PDF page failed: ") + QString::fromUtf8(error.what()));
            EOGPrint->SetCanvas(nullptr);
            written = false;
        }
    }
    if (written) written = file.commit();
    if (!written) {
        file.cancelWriting();
        ShowErrorMessage(TranslateText(QStringLiteral("Printout not saved to ")) + FileName,
                         TranslateText(QStringLiteral("the PDF file could not be written")));
    }
    return written;
}

bool TfmPrintQuery::WritePicture(const QString &FileName, const QString &Kind)
{
    // Only the name's own extension of the output kind is cut: "St.John_..." keeps its name.
    QString base = FileName;
    if (::TfmPrintQuery::OutputKindOf(FileName) == Kind) base.chop(QFileInfo(FileName).suffix().size() + 1);
    const QString name = base + QStringLiteral("_1") + (Kind.isEmpty() ? QStringLiteral(".bmp") : Kind);
    const int w = PageWidth / 2, h = PageHeight / 2;
    QImage bitmap = w > 0 && h > 0 ? CreatePageImage(w, h) : QImage();
    if (bitmap.isNull()) {
        ShowMessageText(TranslateFormat(QStringLiteral("Unable to create %dx%d graphic object: %s"),
                                        {w, h, QStringLiteral("out of memory")}));
        return false;
    }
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
    const QImage picture = bitmap.convertToFormat(QImage::Format_RGB888);
    const bool known = Kind == QLatin1String(".gif") || Kind == QLatin1String(".jpg") || Kind == QLatin1String(".bmp");
    const bool saved =
        !QFileInfo(name).isDir() && (known ? SaveBitmapToFile(picture, name, kJpegQuality) : picture.save(name, "BMP"));
    if (!saved)
        ShowErrorMessage(TranslateText(QStringLiteral("Printout not saved to ")) + name,
                         TranslateText(QStringLiteral("the file could not be written")));
    return saved;
}

void TfmPrintQuery::btnPrintFileClick(QObject *Sender)
{
    if (m_busy) return;
    const bool store = Sender == btnFastPrint;
    QString target;
    QString kind;
    if (store) {
        kind = SysString(kPrintToCS, QStringLiteral("Type"), QStringLiteral(".pdf")).toLower();
        if (kind == QLatin1String(".jpeg")) kind = QStringLiteral(".jpg");
        const QString dir = SysString(kPrintToCS, QStringLiteral("Dir"),
                                      ExistingNameIn(GeneralData().BasePath, QStringLiteral("Print")));
        const QString name = ::TfmPrintQuery::ValidStoreName(m_record.BuildPrintFileName(EOGPrint->Anonymous));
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
        target = QDir(dir).filePath(name);
    } else {
        int filter = FilterIndexOf(PicType);
        QString proposed = m_record.BuildPrintFileName(EOGPrint->Anonymous) + PicType;
        proposed.replace(QLatin1Char(','), QLatin1Char('_'));
        if (!IsValidFileName(proposed)) proposed.clear();
        const QString start = proposed.isEmpty() ? BMPDir : QDir(BMPDir).filePath(proposed);
        target = FileChooser().SelectSaveFileWithFilter(start, ToQtFileFilter(kPictureFilter), filter);
        if (target.isEmpty()) {
            reject();
            return;
        }
        // A name without one of the kinds takes the chosen filter's, as the default extension.
        if (::TfmPrintQuery::OutputKindOf(target).isEmpty())
            target += QLatin1String(kFilterExtensions[std::clamp(filter, 1, 4) - 1]);
        BMPDir = QFileInfo(target).absolutePath();
        kind = ::TfmPrintQuery::OutputKindOf(target);
        PicType = kind;
    }

    bool written = false;
    {
        TBusyScope busy(*this, m_busy);
        TWaitCursor wait;
        written = kind.contains(QLatin1String(".pdf")) ? WritePdf(target) : WritePicture(target, kind);
    }
    if (!written) return;
    if (!store && kind.contains(QLatin1String(".pdf"))) ShowTranslatedMessage(QStringLiteral("Printout saved to PDF."));
    if (store) {
        const QString done = SysString(kPrintToCS, QStringLiteral("Done"), QString());
        if (!done.isEmpty()) ShowTranslatedMessage(done);
    }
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
    CSVDir = SysString(kPrintCtrl, QStringLiteral("CSVDir"), ProgramDir());
    const QString proposed =
        MakeValidFileName(m_record.BuildPrintFileName(EOGPrint->Anonymous)) + QStringLiteral(".csv");
    QString fileName = FileChooser().SelectSaveFile(QDir(CSVDir).filePath(proposed), ToQtFileFilter(kCsvFilter));
    if (fileName.isEmpty()) {
        reject();
        return;
    }
    // The default extension for a new name; an existing file is the one chosen.
    if (QFileInfo(fileName).suffix().isEmpty() && !QFileInfo::exists(fileName)) fileName += QStringLiteral(".csv");
    CSVDir = QFileInfo(fileName).absolutePath();
    if (TExtInifile *sys = GeneralData().SysIni) sys->WriteString(kPrintCtrl, QStringLiteral("CSVDir"), CSVDir);
    {
        TBusyScope busy(*this, m_busy);
        TWaitCursor wait;
        WriteCsv(fileName);
    }
    accept();
}

bool TfmPrintQuery::WriteCsv(const QString &FileName)
{
    // The print base measures on a canvas even in CSV mode; it draws nothing.
    QImage canvas(std::max(width(), 40), std::max(height(), 40), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    EOGPrint->SetRecord(&m_record);
    EOGPrint->SetupPage(QRect(0, 0, canvas.width(), canvas.height()), nullptr, okA4Bitmap, false);
    EOGPrint->SetCanvas(&painter);
    ApplyPageOptions();
    EOGPrint->CreateCSVFile(FileName);
    bool written = EOGPrint->CsvOpen;
    if (written) {
        // No events are processed while the file is open: every number formatted meanwhile
        // would take the CSV decimal sign.
        try {
            EOGPrint->PrintPage();
            EOGPrint->CloseCSVFile();
        } catch (const EInOutError &error) {
            written = false;
            try {
                EOGPrint->CloseCSVFile();
            } catch (const EInOutError &) {
                // The write error is the one to report.
            }
            MessageDlg(error.Message(), TMsgDlgType::mtError, mbOK);
        }
    }
    EOGPrint->SetCanvas(nullptr);
    return written;
}

} // namespace eog
