#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace mfwindows {

// One page of an output run: a standard page of Kind, or with a Style the user page of that
// name (the standard ERG page is the user page "$$STDERG").
struct TPrintJob
{
    uint8_t Kind = 0;
    QString Style;
};

// The pages of an output run: the page kinds of Pages (bit k for kind k) in ascending order,
// then the user page UserPage when it is chosen (UserIndex above 0, a text).
std::vector<TPrintJob> PrintJobs(uint32_t Pages, const QString &UserPage, int UserIndex);

// The picture a page is saved as, by the type (an extension with its dot) in any case: ".bmp",
// ".gif" and ".dcm" are their own kinds, any other type is a JPEG.
enum class TPictureType { Bmp, Gif, Dicom, Jpeg };
TPictureType PictureTypeOf(const QString &Type);
// The extension a picture of that type is written with.
QString PictureExtension(TPictureType Type);
// The bitmap a page of that type is drawn in: 1024 x 768 when the type names DICOM, else
// 2950 x 2100.
QSize PictureSize(const QString &Type);
// The file of a picture: FileName without its extension (from its last "." of the name) and
// the type's own extension.
QString PictureFileName(const QString &FileName, TPictureType Type);

// The page rectangle on a printer or PDF page of Width x Height pixels: 10, 10 to Width - 20,
// Height - 20 as corners.
QRect PrinterPageRect(int Width, int Height);
// Pixels per cm of a device of Dpi dots per inch, rounded.
int PixelsPerCmOf(int Dpi);

// A page name as a section of userprint.ini: ";", "=", "[", "]" and control characters become
// "_". Empty, with Refusal set, for the names the printout keeps for itself ("$$STDERG" and
// "Controls", in any case) and for an empty name.
QString UserPageSection(const QString &Name, QString *Refusal = nullptr);
// Whether a section of userprint.ini is a user page: every section but the printout's own
// options in [Controls].
bool IsUserPageSection(const QString &Section);

} // namespace mfwindows
