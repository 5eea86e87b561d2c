// A font height meant as the cell height: ascent plus descent fill the row.

#include "records/print/font_cell_height.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>

#include <gtest/gtest.h>

namespace {

TEST(FontCellHeight, AscentPlusDescentIsTheHeight)
{
    // Liberation Sans (fonts-liberation2) stands in for Arial: ascent 0.905 and descent 0.212 of
    // the em, so a cell of 37 pixels is an em of 37 / 1.117 = 33.1 pixels.
    QImage page(100, 100, QImage::Format_RGB32);
    for (const bool bold : {false, true})
        for (const int height : {8, 25, 37, 74, 300}) {
            SCOPED_TRACE(height);
            QFont font(QStringLiteral("Arial"));
            font.setBold(bold);
            SetFontCellHeight(font, height);
            const QFontMetricsF metrics(font, &page);
            EXPECT_NEAR(metrics.ascent() + metrics.descent(), height, 1.0);
            if (QRawFont::fromFont(font).familyName() == QStringLiteral("Liberation Sans")) {
                EXPECT_NEAR(font.pixelSize(), height / 1.117, 0.5 + 0.01 * height);
            }
        }
}

TEST(FontCellHeight, NoHeightIsStillAFont)
{
    QFont font(QStringLiteral("Arial"));
    SetFontCellHeight(font, 0);
    EXPECT_EQ(font.pixelSize(), 1);
}

} // namespace
