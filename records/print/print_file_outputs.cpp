/*
 * Settles where a printout's file goes and writes the picture and CSV kinds. A name comes either
 * from a save dialog or, for the store, from the system configuration, and its kind travels beside
 * it as a lower-case extension such as ".jpg". For pictures, PicturePagesBase splits the name,
 * CreatePicturePage makes each blank page and SavePicturePage encodes it. WriteCsvOutput runs a
 * whole export through the two callbacks it is given. Functions that return a name give an empty
 * one on cancel or refusal, so callers must test for that first.
 */
#include "records/print/print_file_outputs.h"

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/files/file_chooser.h"
#include "common/files/path_names.h"
#include "common/images/graph_ops.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"
#include "records/print/check_print.h"
#include "records/print/print_targets.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <algorithm>

namespace {
const QString kPrintToCS = QStringLiteral("PrintToCS");
constexpr uint8_t kJpegQuality = 100;
// The order here, in kFilterExtensions and in the numbers FilterIndexOf returns must agree: entry
// 3 is JPG in all three.
const QString kPictureFilter =
    QStringLiteral("Windows Bitmaps|*.bmp|GIF compatible |*.gif|JPG - JFIF compliant|*.jpg|Adobe PDF document|*.pdf");
const char *const kFilterExtensions[] = {"bmp", "gif", "jpg", "pdf"};
const QString kCsvFilter = QStringLiteral("CSV Files|*.csv|Any file|*.*");

QString SysString(const QString &Section, const QString &Key, const QString &Default)
{
    return GeneralData().SysIni ? GeneralData().SysIni->ReadString(Section, Key, Default) : Default;
}

// The filter entry (1-based) a picture type selects; a type the filter does not offer
// becomes ".jpg", an empty one ".pdf".
int FilterIndexOf(QString &PicType)
{
    const QString kind = PicType.toLower();
    if (kind.isEmpty()) {
        PicType = QStringLiteral(".pdf");
        return 4;
    }
    // A recognised type keeps its spelling: ".BMP" selects entry 1 and stays ".BMP" in the
    // proposed name.
    if (kind == QLatin1String(".bmp")) return 1;
    if (kind == QLatin1String(".gif")) return 2;
    if (kind == QLatin1String(".pdf")) return 4;
    PicType = QStringLiteral(".jpg");
    return 3;
}
} // namespace

QString OutputKindOf(const QString &FileName)
{
    // Only the part after the last dot counts: "a.b.JPEG" gives ".jpg", while "St.John" has the
    // suffix "john" and gives an empty kind.
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg")) return QStringLiteral(".jpg");
    if (suffix == QLatin1String("pdf") || suffix == QLatin1String("gif") || suffix == QLatin1String("bmp"))
        return QLatin1Char('.') + suffix;
    return QString();
}

QString ValidStoreName(const QString &Name)
{
    QString name = MakeValidFileName(Name);
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
    // The dot names would mean the folder itself or its parent; a name of spaces alone is refused
    // as well.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

QString PictureFilterExtension(int FilterIndex)
{
    if (FilterIndex < 1 || FilterIndex > 4) return QString();
    return QLatin1String(kFilterExtensions[FilterIndex - 1]);
}

QString ChoosePrintFile(const QString &PrintFileName, QString &Folder, QString &PicType)
{
    int filter = FilterIndexOf(PicType);
    QString proposed = PrintFileName + PicType;
    proposed.replace(QLatin1Char(','), QLatin1Char('_'));
    // An unusable name only costs the proposal: the dialog then opens on the folder alone.
    if (!IsValidFileName(proposed)) proposed.clear();
    const QString start = proposed.isEmpty() ? Folder : QDir(Folder).filePath(proposed);
    QString fileName = FileChooser().SelectSaveFileWithFilter(start, ToQtFileFilter(kPictureFilter), filter);
    // On cancel Folder is unchanged, but FilterIndexOf may already have rewritten PicType.
    if (fileName.isEmpty()) return QString();
    // A name without one of the kinds takes the chosen filter's, as the dialog's default
    // extension gives it.
    const QString extension = PictureFilterExtension(filter);
    // "St.John" with filter entry 4 becomes "St.John.pdf", since "john" is not one of the kinds.
    if (OutputKindOf(fileName).isEmpty() && !extension.isEmpty()) fileName += QLatin1Char('.') + extension;
    Folder = QFileInfo(fileName).absolutePath();
    PicType = OutputKindOf(fileName);
    return fileName;
}

QString StoreFileName(const QString &PrintFileName, QString &Kind)
{
    Kind = SysString(kPrintToCS, QStringLiteral("Type"), QStringLiteral(".pdf")).toLower();
    // Brings the configured type to the one JPEG spelling that OutputKindOf returns, so later
    // comparisons match.
    if (Kind == QLatin1String(".jpeg")) Kind = QStringLiteral(".jpg");
    const QString dir = StoreFolder();
    // The name is checked before mkpath, so a refused name leaves no new folder behind. No
    // extension is added to the result; Kind carries it to the caller.
    const QString name = ValidStoreName(PrintFileName);
    if (name.isEmpty()) {
        ShowErrorMessage(TranslateText(QStringLiteral("Printout not stored")),
                         TranslateText(QStringLiteral("the print file name is empty or not a file name; "
                                                      "check the mask PrintToCS/Mask")));
        return QString();
    }
    if (!QDir().mkpath(dir)) {
        ShowErrorMessage(TranslateText(QStringLiteral("Printout not stored")),
                         TranslateText(QStringLiteral("the folder could not be created: ")) + dir);
        return QString();
    }
    return QDir(dir).filePath(name);
}

QString StoreFolder()
{
    return SysString(kPrintToCS, QStringLiteral("Dir"),
                     ExistingNameIn(GeneralData().BasePath, QStringLiteral("Print")));
}

void ReportFileOutputDone(bool Store, const QString &Kind)
{
    if (!Store && Kind == QLatin1String(".pdf")) ShowTranslatedMessage(QStringLiteral("Printout saved to PDF."));
    if (Store) {
        const QString done = SysString(kPrintToCS, QStringLiteral("Done"), QString());
        if (!done.isEmpty()) ShowTranslatedMessage(done);
    }
}

QString PicturePagesBase(const QString &FileName, const QString &Kind, QString *OwnExtension)
{
    const QFileInfo info(FileName);
    QString base = FileName;
    QString extension = Kind.isEmpty() ? QStringLiteral(".bmp") : Kind;
    // With Kind ".jpg", "St.John_1.JPEG" loses five characters, the dot included, and gives base
    // "St.John_1" and extension ".JPEG". "St.John_1" alone has the suffix "John_1", which is no
    // kind, so it stays whole and the extension is ".jpg".
    if (!Kind.isEmpty() && OutputKindOf(FileName) == Kind) {
        base.chop(info.suffix().size() + 1);
        extension = QLatin1Char('.') + info.suffix();
    }
    if (OwnExtension) *OwnExtension = extension;
    return base;
}

QImage CreatePicturePage(int PageWidth, int PageHeight)
{
    // Integer halves round down: a width of 2481 pixels gives 1240.
    const int w = PageWidth / 2, h = PageHeight / 2;
    QImage page = CreatePageImage(w, h);
    if (page.isNull())
        ShowMessageText(TranslateFormat(QStringLiteral("Unable to create %dx%d graphic object: %s"),
                                        {w, h, QStringLiteral("out of memory")}));
    return page;
}

bool SavePicturePage(const QImage &Page, const QString &Name, const QString &Kind)
{
    // Pictures are written as 24-bit images; GIF and JPEG encode from those.
    const QImage picture = Page.convertToFormat(QImage::Format_RGB888);
    if (Kind == QLatin1String(".gif") || Kind == QLatin1String(".jpg") || Kind == QLatin1String(".bmp"))
        return SaveBitmapToFile(picture, Name, kJpegQuality);
    // Any other kind, an empty one included, is written as a bitmap whatever extension Name bears,
    // because the format is given explicitly.
    return picture.save(Name, "BMP");
}

QString ChooseCsvFile(const QString &PrintFileName, const QString &Folder)
{
    const QString proposed = MakeValidFileName(PrintFileName) + QStringLiteral(".csv");
    // Folder is only the starting place; unlike in ChoosePrintFile, the chosen folder is not
    // handed back.
    QString fileName = FileChooser().SelectSaveFile(QDir(Folder).filePath(proposed), ToQtFileFilter(kCsvFilter));
    if (fileName.isEmpty()) return QString();
    // The dialog's default extension for a new name; an existing file is the one chosen.
    if (QFileInfo(fileName).suffix().isEmpty() && !QFileInfo::exists(fileName)) fileName += QStringLiteral(".csv");
    return fileName;
}

bool WriteCsvOutput(TCheckPrint &Print, const QString &FileName, const QSize &CanvasSize,
                    const std::function<void(QPainter &Canvas, const QSize &Size)> &SetUp,
                    const std::function<void()> &WriteBody)
{
    // At least 40 pixels each way, because a painter cannot begin on an empty image and SetUp
    // needs one to measure on. The image is declared before the painter so that it outlives it.
    QImage canvas(std::max(CanvasSize.width(), 40), std::max(CanvasSize.height(), 40), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    SetUp(painter, canvas.size());
    Print.CreateCSVFile(FileName);
    // When the file could not be opened, WriteBody is not called and the result is false, with no
    // message from here.
    bool written = Print.CsvOpen;
    if (written) {
        // No events are processed while the file is open: every number formatted meanwhile
        // would take the CSV decimal sign.
        try {
            WriteBody();
            // Closing stands inside the try, so an error raised while closing also counts as a
            // failed export.
            Print.CloseCSVFile();
        } catch (const EInOutError &error) {
            written = false;
            try {
                Print.CloseCSVFile();
            } catch (const EInOutError &) {
                // The write error is the one to report.
            }
            MessageDlg(error.Message(), TMsgDlgType::mtError, mbOK);
        }
    }
    // The painter is local to this function, so Print must not keep a pointer to it.
    Print.SetCanvas(nullptr);
    return written;
}
