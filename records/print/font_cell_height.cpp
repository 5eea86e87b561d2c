#include "records/print/font_cell_height.h"

#include "platform/delphi/delphi_math.h"

#include <QFont>
#include <QRawFont>

#include <algorithm>

void SetFontCellHeight(QFont &Font, int Height)
{
    // The font file's own proportions, read at a large size so rounding does not blur them.
    constexpr int kProbe = 2048;
    QFont probe(Font);
    probe.setPixelSize(kProbe);
    const QRawFont raw = QRawFont::fromFont(probe);
    const double cell = raw.isValid() ? raw.ascent() + raw.descent() : 0;
    const double size = cell > 0 ? Height * kProbe / cell : Height;
    Font.setPixelSize(std::max(1, int(Round(size))));
}
