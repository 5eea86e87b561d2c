/*
 * Converts the font record of the drawing into a QFont sized in pixels and copies such records
 * attribute by attribute.
 */
#include "mfcommon/display/fieldmap/comb_font.h"

#include <cstdlib>

namespace {
const int DefaultHeight = 11;
}

QFont TCombFont::PaintFont() const
{
    QFont F = Font;
    // The sign of Height is dropped, so -14 paints at 14 pixels; 0 is replaced because QFont needs
    // a positive pixel size.
    F.setPixelSize(Height == 0 ? DefaultHeight : std::abs(Height));
    return F;
}

void CopyFont(const TCombFont &Source, TCombFont &Target)
{
    Target.Font.setFamily(Source.Font.family());
    Target.Font.setBold(Source.Font.bold());
    Target.Font.setItalic(Source.Font.italic());
    Target.Font.setUnderline(Source.Font.underline());
    Target.Font.setStrikeOut(Source.Font.strikeOut());
    Target.Color = Source.Color;
    Target.Height = Source.Height;
}

void SetSmallFont(TCombFont &Font)
{
    Font.Font.setFamily(QStringLiteral("Arial"));
}
