#include "records/print/print_file_outputs.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintFileOutputs, PicturePagesAreNamedAfterTheChosenFile)
{
    struct TCase
    {
        const char *FileName;
        const char *Kind;
        const char *Base;
        const char *Extension;
    };
    const TCase cases[] = {
        {"out/report.jpg", ".jpg", "out/report", ".jpg"},
        // The name's own spelling of its extension stays.
        {"out/Report.JPEG", ".jpg", "out/Report", ".JPEG"},
        // Only an extension of the output kind is cut.
        {"out/report.gif", ".jpg", "out/report.gif", ".jpg"},
        {"out/St.John_2020", ".pdf", "out/St.John_2020", ".pdf"},
        // A configured "Store" type that is empty writes bitmaps and keeps the whole name.
        {"out/St.John_2020", "", "out/St.John_2020", ".bmp"},
        {"out/report.png", ".png", "out/report.png", ".png"},
    };
    for (const TCase &c : cases) {
        QString extension;
        EXPECT_EQ(PicturePagesBase(QLatin1String(c.FileName), QLatin1String(c.Kind), &extension), QLatin1String(c.Base))
            << c.FileName << " " << c.Kind;
        EXPECT_EQ(extension, QLatin1String(c.Extension)) << c.FileName << " " << c.Kind;
    }
}

TEST(PrintFileOutputs, TheFilterEntriesOfThePictureDialog)
{
    const char *const expected[] = {"", "bmp", "gif", "jpg", "pdf", ""};
    for (int index = 0; index <= 5; ++index)
        EXPECT_EQ(PictureFilterExtension(index), QLatin1String(expected[index])) << index;
}

} // namespace
