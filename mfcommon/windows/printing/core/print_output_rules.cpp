/*
 * Decides what an output run prints and how its results are named and sized. PrintJobs turns the
 * page selection into a list of jobs, where an empty Style means a standard page and a filled one
 * a user page. The picture functions map a type text to a kind, extension, bitmap size and file
 * name. UserPageSection guards the section names that the printout needs for itself.
 */
#include "mfcommon/windows/printing/core/print_output_rules.h"

#include "common/ini/ini_names.h"
#include "platform/delphi/delphi_math.h"

#include <QFileInfo>

namespace mfwindows {

namespace {
constexpr uint8_t kErgPage = 11;
constexpr int kPageKinds = 16;
const QString kStdErg = QStringLiteral("$$STDERG");
const QString kControls = QStringLiteral("Controls");
} // namespace

std::vector<TPrintJob> PrintJobs(uint32_t Pages, const QString &UserPage, int UserIndex)
{
    std::vector<TPrintJob> jobs;
    for (int kind = 0; kind < kPageKinds; ++kind) {
        if (!(Pages & (1u << kind))) continue;
        // Kind 0 appears in both sorts of job, so Style has to be looked at first: Pages 0x801
        // gives kind 0 without a style, then kind 0 with "$$STDERG".
        jobs.push_back(kind == kErgPage ? TPrintJob{0, kStdErg} : TPrintJob{uint8_t(kind), QString()});
    }
    if (UserIndex > 0 && !UserPage.isEmpty()) jobs.push_back({0, UserPage});
    return jobs;
}

TPictureType PictureTypeOf(const QString &Type)
{
    if (Type.compare(QLatin1String(".bmp"), Qt::CaseInsensitive) == 0) return TPictureType::Bmp;
    if (Type.compare(QLatin1String(".gif"), Qt::CaseInsensitive) == 0) return TPictureType::Gif;
    if (Type.compare(QLatin1String(".dcm"), Qt::CaseInsensitive) == 0) return TPictureType::Dicom;
    return TPictureType::Jpeg;
}

QString PictureExtension(TPictureType Type)
{
    switch (Type) {
    case TPictureType::Bmp: return QStringLiteral(".bmp");
    case TPictureType::Gif: return QStringLiteral(".gif");
    case TPictureType::Dicom: return QStringLiteral(".dcm");
    case TPictureType::Jpeg: break;
    }
    return QStringLiteral(".jpg");
}

QSize PictureSize(const QString &Type)
{
    // Looser than PictureTypeOf: "dcm" anywhere in the text is enough, with or without the dot.
    return Type.contains(QLatin1String("dcm"), Qt::CaseInsensitive) ? QSize(1024, 768) : QSize(2950, 2100);
}

QString PictureFileName(const QString &FileName, TPictureType Type)
{
    // Only a dot of the file's own name starts an extension, never one of a folder.
    const int name = int(FileName.lastIndexOf(QLatin1Char('/'))) + 1;
    const int dot = int(FileName.lastIndexOf(QLatin1Char('.')));
    // "out/scan.v2.bmp" keeps "out/scan.v2", and "a.b/scan" stays whole because its dot lies
    // before the name. With no dot at all, -1 is below any name start.
    const QString base = dot >= name ? FileName.left(dot) : FileName;
    return base + PictureExtension(Type);
}

QRect PrinterPageRect(int Width, int Height)
{
    // The size is 30 less because 10 pixels stay free at the left and top and 20 at the right and
    // bottom.
    return QRect(QPoint(10, 10), QSize(Width - 30, Height - 30));
}

int PixelsPerCmOf(int Dpi)
{
    // 300 dpi gives 118.11 and so 118.
    return int(Round(Dpi / 2.54));
}

QString UserPageSection(const QString &Name, QString *Refusal)
{
    // The checks below run on the cleaned name, since that is what would clash in the file.
    const QString section = SafeIniName(Name);
    QString refusal;
    if (section.trimmed().isEmpty())
        refusal = QStringLiteral("Please enter a page name.");
    else if (section.compare(kStdErg, Qt::CaseInsensitive) == 0 || section.compare(kControls, Qt::CaseInsensitive) == 0)
        refusal = QStringLiteral("The name \"%1\" is used by the printout itself; please choose another page name.")
                      .arg(section);
    // Also written on success, which clears an earlier message in the caller's string.
    if (Refusal) *Refusal = refusal;
    return refusal.isEmpty() ? section : QString();
}

bool IsUserPageSection(const QString &Section)
{
    // "$$STDERG" passes here although UserPageSection refuses it as a new name.
    return Section.compare(kControls, Qt::CaseInsensitive) != 0;
}

} // namespace mfwindows
