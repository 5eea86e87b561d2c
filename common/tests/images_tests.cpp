#include "common/dialogs/modal_runner.h"
#include "common/images/full_image_form.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/testkit/test_printers.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/testkit/files.h"
#include "platform/testkit/pdf_text.h"
#include "platform/ui/message_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

// The folder is fixed when the tests are compiled and has no slash at its end, so the fixture
// names are appended with a leading one.
const QString DataDir = QStringLiteral(OSTREL_TEST_DATA_DIR);

// A 5 x 3 picture of five colours, one per column.
QImage FiveColours()
{
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(17, 34, 51),
                              QColor(250, 240, 230)};
    // A new QImage holds undefined pixels, so the loops have to set all fifteen. Five pixels of
    // three bytes make 15, which QImage pads to 16 per line, so code that ignores the line stride
    // goes wrong from the second row on.
    QImage image(5, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixelColor(x, y, colours[x]);
    return image;
}

// Decodes a file by its content, whatever its name says.
QImage DecodeByContent(const QString &Path, QByteArray *Format = nullptr)
{
    QImageReader reader(Path);
    // Without this the reader would start from the file's extension, and a BMP saved under a wrong
    // name could go unnoticed. The format is asked for before read(), while the device still
    // stands at the start of the picture.
    reader.setDecideFormatFromContent(true);
    if (Format) *Format = reader.format();
    return reader.read();
}

// A reddish picture as a fundus camera takes it: smooth shading that falls off towards the
// edges, slow waves of hue, and sensor grain, mostly in brightness as a camera's is.
QImage ReddishPhotograph()
{
    const int w = 320, h = 240;
    QImage image(w, h, QImage::Format_RGB888);
    // The fixed seed repeats the same numbers on each run. The standard does not fix how
    // normal_distribution uses them, so the exact grain may differ between standard libraries, and
    // tests should compare against a tolerance rather than stored pixels.
    std::mt19937 random(20240611);
    std::normal_distribution<double> grain(0, 0.03), chroma(0, 0.5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Both run from -1 to just under 1, with 0 in the middle. The shade is therefore 1 at
            // the centre and about 0.36 in the corners (0.3 + 0.7 * exp(-2.4)), which takes red
            // from about 225 down to about 82.
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            const double shade = 0.3 + 0.7 * std::exp(-1.2 * (dx * dx + dy * dy));
            const double hue = std::sin(x * 0.031 + y * 0.017) + 0.5 * std::cos(y * 0.043 - x * 0.011);
            // Drawn once per pixel and shared by the three channels, so this grain changes the
            // brightness and hardly the hue. The much weaker chroma noise is drawn anew for each
            // channel inside level.
            const double brightness = 1 + grain(random);
            const auto level = [&](double v) {
                // Adding 0.5 before floor rounds to the nearest level. The clamp is needed because
                // qRgb keeps only the low eight bits, so 256 would turn into 0.
                return std::clamp(int(std::floor(v * brightness + chroma(random) + 0.5)), 0, 255);
            };
            image.setPixel(
                x, y, qRgb(level(225 * shade + 6 * hue), level(90 * shade + 9 * hue), level(45 * shade - 4 * hue)));
        }
    return image;
}

// Peak signal to noise ratio over the red, green and blue values, in dB.
double Psnr(const QImage &Original, const QImage &Copy)
{
    // Copy must be at least as large as Original, which the caller asserts first. Equal pictures
    // give a mean square of 0 and so an infinite ratio, which still passes a lower bound.
    double squares = 0;
    for (int y = 0; y < Original.height(); ++y)
        for (int x = 0; x < Original.width(); ++x) {
            const QRgb a = Original.pixel(x, y), b = Copy.pixel(x, y);
            for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                squares += double(d) * d;
        }
    const double mse = squares / (3.0 * Original.width() * Original.height());
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// Compares colours and not stored bytes, so an indexed picture can equal a 24-bit one. Two null
// pictures count as the same, so a test that must rule out a failed decode needs a non-null
// picture on one side.
bool SamePixels(const QImage &A, const QImage &B)
{
    if (A.size() != B.size()) return false;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if (A.pixel(x, y) != B.pixel(x, y)) return false;
    return true;
}

} // namespace

// --- files ---

TEST(PictureFiles, SaveByTheFileNamesOwnExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // These are folders in spite of their names. They put an extension into the directory part of
    // a path, where a search for the last dot in the whole path, or for the first known extension,
    // would pick the wrong format.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("x.jpg")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("y.bmp")));
    const struct
    {
        const char *Name;
        const char *Magic; // first bytes of the file, empty when nothing may be written
        const char *Format;
    } cases[] = {
        {"a.jpg", "\xFF\xD8\xFF", "jpeg"},
        {"b.JPG", "\xFF\xD8\xFF", "jpeg"},
        {"c.jpeg", "\xFF\xD8\xFF", "jpeg"},
        {"d.gif", "GIF89a", "gif"},
        {"e.GIF", "GIF89a", "gif"},
        {"f.bmp", "BM", "bmp"},
        {"g.Bmp", "BM", "bmp"},
        {"x.jpg/pic.bmp", "BM", "bmp"},
        {"y.bmp/pic.gif", "GIF89a", "gif"},
        {"h.png", "", ""},
        {"y.bmp/pic", "", ""},
        {"i.jpg.txt", "", ""},
    };
    const QImage picture = FiveColours();
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.Name));
        // An empty Magic marks a name that must be refused. "y.bmp/pic" is one: its only dot
        // belongs to the folder, so the file itself has no extension.
        const bool expected = *c.Magic != 0;
        EXPECT_EQ(SaveBitmapToFile(picture, path, 90), expected) << c.Name;
        if (!expected) {
            EXPECT_FALSE(QFileInfo::exists(path)) << c.Name;
            continue;
        }
        EXPECT_TRUE(ReadBytes(path).startsWith(QByteArray(c.Magic))) << c.Name;
        QByteArray format;
        // The saved file is judged by Qt's own reader and not by LoadPictureFile, so a saver and a
        // loader that share the same mistake cannot hide it from each other.
        const QImage decoded = DecodeByContent(path, &format);
        EXPECT_EQ(format, QByteArray(c.Format)) << c.Name;
        EXPECT_EQ(decoded.size(), QSize(5, 3)) << c.Name;
    }
}

TEST(PictureFiles, GifAndBmpKeepTheColoursExactly)
{
    QTemporaryDir dir;
    const QImage picture = FiveColours();
    for (const char *name : {"exact.gif", "exact.bmp"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // The quality of 75 must not cost these two formats any colour, since neither is stored
        // with JPEG's losses.
        ASSERT_TRUE(SaveBitmapToFile(picture, path, 75)) << name;
        // The file is checked with Qt's reader first and with LoadPictureFile afterwards, so the
        // first failing line tells whether saving or loading went wrong. The loader must also hand
        // back 24 bits for the GIF, although a GIF stores palette indices.
        EXPECT_TRUE(SamePixels(DecodeByContent(path), picture)) << name;
        QImage loaded;
        ASSERT_TRUE(LoadPictureFile(loaded, path)) << name;
        EXPECT_EQ(loaded.format(), QImage::Format_RGB888) << name;
        EXPECT_TRUE(SamePixels(loaded, picture)) << name;
    }
    // An 8-bit picture goes out with its own palette.
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
    const QString path = dir.filePath(QStringLiteral("indexed.gif"));
    ASSERT_TRUE(SaveBitmapToFile(indexed, path, 75));
    EXPECT_TRUE(SamePixels(DecodeByContent(path), picture));
}

TEST(PictureFiles, GifOfAPhotographKeepsItsShades)
{
    QTemporaryDir dir;
    const QImage picture = ReddishPhotograph();
    const QString path = dir.filePath(QStringLiteral("photo.gif"));
    ASSERT_TRUE(SaveBitmapToFile(picture, path, 75));
    const QImage decoded(path, "gif");
    ASSERT_EQ(decoded.size(), picture.size());
    // 45 dB allows a mean squared error of about 2.06 (255 * 255 / 10^4.5), or roughly 1.4 levels
    // per channel. Some loss has to be allowed, because a GIF colour table holds at most 256
    // colours and the grainy picture has far more.
    EXPECT_GE(Psnr(picture, decoded), 45.0);
}

TEST(PictureFiles, JpegQuality)
{
    QTemporaryDir dir;
    QImage picture(64, 64, QImage::Format_RGB888);
    // The steps of 4 end at 252, so the ramps stay in range, and their smoothness suits JPEG: a
    // large error at quality 100 then points to swapped channels or a wrong quality rather than to
    // hard edges.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixelColor(x, y, QColor(4 * x, 4 * y, 128));
    // The quality becomes part of the name, so the three files do not overwrite each other. It is
    // passed on as uint8_t, which makes 255 the largest value that can be tried.
    auto save = [&](int Quality) {
        const QString path = dir.filePath(QStringLiteral("q%1.jpg").arg(Quality));
        EXPECT_TRUE(SaveBitmapToFile(picture, path, uint8_t(Quality)));
        return ReadBytes(path);
    };
    const QByteArray q10 = save(10), q100 = save(100), q255 = save(255);
    EXPECT_LT(q10.size(), q100.size());
    // Comparing whole files works because the same pixels at the same effective quality encode to
    // the same bytes.
    EXPECT_EQ(q255, q100); // the quality stops at 100
    QImage decoded = QImage::fromData(q100, "JPEG").convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(decoded.size(), picture.size());
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QColor a = decoded.pixelColor(x, y), b = picture.pixelColor(x, y);
            // Keeps the largest difference of any single channel over all pixels, so one bad pixel
            // is enough to fail, where an average would hide it.
            worst = std::max(
                {worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        }
    EXPECT_LT(worst, 8);
}

TEST(PictureFiles, LoadTheFixtures)
{
    QImage rgb;
    ASSERT_TRUE(LoadPictureFile(rgb, DataDir + QStringLiteral("/img_rgb24_3x2.bmp")));
    EXPECT_EQ(rgb.format(), QImage::Format_RGB888);
    EXPECT_EQ(rgb.size(), QSize(3, 2));
    // Red at the left and blue at the right would change places if the bytes were read in the
    // wrong channel order. The pixel at (2, 1) has three different values and lies in the lower
    // row, so it also shows rows read upside down.
    EXPECT_EQ(rgb.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(rgb.pixelColor(2, 0), QColor(0, 0, 255));
    EXPECT_EQ(rgb.pixelColor(2, 1), QColor(10, 20, 30));

    QImage indexed;
    ASSERT_TRUE(LoadPictureFile(indexed, DataDir + QStringLiteral("/img_pal8_2x2.bmp")));
    // An 8-bit BMP keeps its palette when loaded, while the GIF below arrives as 24 bits. Callers
    // therefore cannot count on one pixel format.
    EXPECT_EQ(indexed.format(), QImage::Format_Indexed8);
    EXPECT_EQ(indexed.pixelColor(0, 0), QColor(200, 100, 50));
    EXPECT_EQ(indexed.pixelColor(1, 0), QColor(0, 128, 255));
    EXPECT_EQ(indexed.pixelColor(0, 1), QColor(255, 255, 255));

    QImage gif;
    ASSERT_TRUE(LoadPictureFile(gif, DataDir + QStringLiteral("/img_four_colours.gif")));
    EXPECT_EQ(gif.format(), QImage::Format_RGB888);
    EXPECT_EQ(gif.size(), QSize(4, 2));
    EXPECT_EQ(gif.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(gif.pixelColor(3, 0), QColor(17, 34, 51));
    EXPECT_EQ(gif.pixelColor(1, 1), QColor(0, 0, 255));
}

TEST(PictureFiles, LoadFailuresLeaveTheBitmap)
{
    QTemporaryDir dir;
    const QString bmp = DataDir + QStringLiteral("/img_rgb24_3x2.bmp");
    const QString jpegNamedBmp = dir.filePath(QStringLiteral("bmp_in_disguise.jpg"));
    // A valid BMP under a JPEG name: it has to fail because the name chooses the decoder, not
    // because the data is damaged.
    ASSERT_TRUE(QFile::copy(bmp, jpegNamedBmp));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder.bmp")));
    const QString upper = dir.filePath(QStringLiteral("UPPER.JPG"));
    ASSERT_TRUE(SaveBitmapToFile(FiveColours(), upper, 100));

    const struct
    {
        QString Path;
        bool Loads;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.bmp")), false},
        {DataDir + QStringLiteral("/img_not_a_picture.jpg"), false},
        {jpegNamedBmp, false}, // decoded as the JPEG its name says
        {dir.filePath(QStringLiteral("folder.bmp")), false},
        {DataDir + QStringLiteral("/img_rgb24_3x2.bmp"), true},
        {upper, true},
    };
    for (const auto &c : cases) {
        // None of the files used here is 7 x 7, so finding this size after a failed load shows
        // that the caller's bitmap was not replaced.
        QImage bitmap(7, 7, QImage::Format_RGB888);
        bitmap.fill(Qt::cyan);
        EXPECT_EQ(LoadPictureFile(bitmap, c.Path), c.Loads) << c.Path.toStdString();
        if (!c.Loads) {
            EXPECT_EQ(bitmap.size(), QSize(7, 7)) << c.Path.toStdString();
        }
    }

    TImage image;
    EXPECT_TRUE(LoadPictureToImage(image, upper));
    EXPECT_EQ(image.Picture().size(), QSize(5, 3));
    // The order matters: the control must already hold a picture for this to show that a failed
    // load clears it. LoadPictureFile does the opposite and leaves the caller's bitmap as it was.
    EXPECT_FALSE(LoadPictureToImage(image, jpegNamedBmp));
    EXPECT_TRUE(image.Picture().isNull());
}

TEST(PictureFiles, SaveFailures)
{
    QTemporaryDir dir;
    EXPECT_FALSE(SaveBitmapToFile(QImage(), dir.filePath(QStringLiteral("null.bmp")), 90));
    // Folders that do not exist make the save fail; the caller has to create them beforehand.
    EXPECT_FALSE(SaveBitmapToFile(FiveColours(), dir.filePath(QStringLiteral("no/such/folder.bmp")), 90));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("null.bmp"))));
}

// --- conversions ---

TEST(BitmapConversions, To8BitKeepsFewColours)
{
    EXPECT_TRUE(BitmapTo8Bit(QImage()).isNull());
    const QImage picture = FiveColours();
    const QImage indexed = BitmapTo8Bit(picture);
    EXPECT_EQ(indexed.format(), QImage::Format_Indexed8);
    // Five colours fit easily into a palette of 256, so the conversion has no reason to shift any
    // of them and an exact comparison is fair.
    EXPECT_TRUE(SamePixels(indexed, picture));
}

TEST(BitmapConversions, GreyLevels)
{
    // grey = round(0.299 R + 0.587 G + 0.114 B), by hand.
    const struct
    {
        // For (10, 20, 30) the sum is 2.99 + 11.74 + 3.42 = 18.15, which gives 18. Pure green
        // gives 149.685 and must become 150, so cutting off the fraction would fail.
        QColor Colour;
        int Grey;
    } cases[] = {{QColor(255, 0, 0), 76},      {QColor(0, 255, 0), 150}, {QColor(0, 0, 255), 29},
                 {QColor(255, 255, 255), 255}, {QColor(0, 0, 0), 0},     {QColor(10, 20, 30), 18}};
    // Both 24-bit byte orders must give the same grey. Weights applied to the wrong bytes would
    // turn pure red into 29 instead of 76.
    for (QImage::Format format : {QImage::Format_RGB888, QImage::Format_BGR888}) {
        QImage bitmap(int(std::size(cases)), 2, format);
        for (int x = 0; x < bitmap.width(); ++x) {
            bitmap.setPixelColor(x, 0, cases[x].Colour);
            // The second row holds the colours in reverse, so swapped or repeated rows cannot
            // pass.
            bitmap.setPixelColor(x, 1, cases[bitmap.width() - 1 - x].Colour);
        }
        const QImage original = bitmap;
        // One byte per pixel without padding: 6 x 2 makes 12, and the second row starts at index
        // 6. The bitmap's own lines are 18 bytes padded to 20, so the two need separate strides.
        std::array<uint8_t, 12> buffer{};
        // With false as the last argument the grey goes only into the buffer and the bitmap must
        // stay as it was. Further down, a null buffer with true greys the bitmap itself, so either
        // output can be had alone.
        ASSERT_TRUE(BitmapToGray(bitmap, buffer.data(), false));
        EXPECT_EQ(bitmap, original);
        for (int x = 0; x < bitmap.width(); ++x) {
            EXPECT_EQ(buffer[size_t(x)], cases[x].Grey) << x;
            EXPECT_EQ(buffer[size_t(6 + x)], cases[5 - x].Grey) << x;
        }
        ASSERT_TRUE(BitmapToGray(bitmap, nullptr, true));
        for (int x = 0; x < bitmap.width(); ++x) {
            const int g = cases[x].Grey;
            EXPECT_EQ(bitmap.pixelColor(x, 0), QColor(g, g, g)) << x;
        }
    }
}

TEST(BitmapConversions, GreyNeeds24Bits)
{
    // An 8-bit grey picture is refused too, although it is grey already: the test is on the pixel
    // format, not on the colours. The buffer of sevens and the copy show that a refusal touches
    // neither output.
    for (QImage::Format format : {QImage::Format_Indexed8, QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        QImage bitmap = QImage(4, 4, QImage::Format_RGB888).convertToFormat(format);
        const QImage original = bitmap;
        std::array<uint8_t, 16> buffer;
        buffer.fill(7);
        EXPECT_FALSE(BitmapToGray(bitmap, buffer.data(), true)) << format;
        EXPECT_EQ(bitmap, original);
        EXPECT_EQ(buffer[0], 7);
    }
}

// --- fitting ---

TEST(Fitting, BitmapInRect)
{
    // The rectangle's size counts inclusively: QRect(0, 0, 99, 99) stands for (0, 0, 99, 99), 100 wide.
    const struct
    {
        // Only the size is inclusive, not the position: (10, 20, 59, 39) is an area of 60 x 40
        // starting at (10, 20). A 300 x 100 bitmap becomes 60 x 20 there, and half of the 20 spare
        // rows moves its top to 30.
        QRect Rect;
        QSize Bitmap;
        // An ordinary QRect with its true width and height. The exception is an empty bitmap, for
        // which the given rectangle comes back unchanged, as in the last case.
        QRect Fitted;
    } cases[] = {
        {QRect(0, 0, 99, 99), QSize(200, 100), QRect(0, 25, 100, 50)},
        {QRect(0, 0, 99, 99), QSize(100, 200), QRect(25, 0, 50, 100)},
        {QRect(10, 20, 59, 39), QSize(300, 100), QRect(10, 30, 60, 20)},
        {QRect(0, 0, 100, 50), QSize(100, 100), QRect(25, 0, 51, 51)},
        {QRect(0, 0, 9, 9), QSize(1000, 1000), QRect(0, 0, 10, 10)},
        {QRect(5, 5, 9, 9), QSize(0, 10), QRect(5, 5, 9, 9)},
    };
    for (const auto &c : cases) {
        const QImage bitmap = c.Bitmap.isEmpty() ? QImage() : QImage(c.Bitmap, QImage::Format_RGB888);
        EXPECT_EQ(FitBitmapInRect(c.Rect, bitmap), c.Fitted) << c.Bitmap.width() << "x" << c.Bitmap.height();
    }
}

TEST(Fitting, RectToAspect)
{
    const struct
    {
        // Here a width of 200 means 200 pixels, unlike in FitBitmapInRect, so the two kinds of
        // rectangle must not be exchanged. An empty rectangle, or an aspect with a zero or
        // negative side, returns the rectangle as it came.
        QRect Rect;
        int Width, Height;
        QRect Fitted;
    } cases[] = {
        {QRect(0, 0, 200, 100), 1, 1, QRect(50, 0, 100, 100)},  {QRect(0, 0, 100, 200), 1, 1, QRect(0, 50, 100, 100)},
        {QRect(10, 10, 100, 51), 4, 1, QRect(10, 23, 100, 24)}, // half of 25 rounds to even 12, middle 35
        {QRect(0, 0, 160, 90), 16, 9, QRect(0, 0, 160, 90)},    {QRect(0, 0, 0, 90), 16, 9, QRect(0, 0, 0, 90)},
        {QRect(0, 0, 160, 90), 0, 9, QRect(0, 0, 160, 90)},     {QRect(0, 0, 160, 90), 16, -9, QRect(0, 0, 160, 90)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitRectToAspect(c.Rect, c.Width, c.Height), c.Fitted) << c.Width << ":" << c.Height;
}

TEST(Fitting, DrawFitted)
{
    QImage canvas(120, 120, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QImage red(200, 100, QImage::Format_RGB888);
    red.fill(Qt::red);
    QRect drawn;
    {
        // The inner block ends this painter before the pixels are read and before the next painter
        // starts, as a paint device can have only one active painter at a time.
        QPainter painter(&canvas);
        DrawBitmapFitted(painter, QRect(10, 10, 99, 99), red, drawn);
    }
    // The area is 100 x 100 from (10, 10), so the 200 x 100 picture shrinks to 100 x 50 and its
    // top moves down by 25 to 35. It covers rows 35 to 84, and the white checks sit just outside,
    // at 34 and 85.
    EXPECT_EQ(drawn, QRect(10, 35, 100, 50));
    EXPECT_EQ(canvas.pixelColor(10, 35), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(109, 84), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(60, 34), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(60, 85), QColor(Qt::white));

    QPainter painter(&canvas);
    EXPECT_TRUE(
        DrawPictureFileFitted(painter, QRect(0, 0, 29, 19), DataDir + QStringLiteral("/img_rgb24_3x2.bmp"), drawn));
    EXPECT_EQ(drawn, QRect(0, 0, 30, 20));
    EXPECT_FALSE(DrawPictureFileFitted(painter, QRect(0, 0, 29, 19), DataDir + QStringLiteral("/none.bmp"), drawn));
    // The rectangle still held 30 x 20 from the call before, so this shows that a failure resets
    // it rather than leaving an old position behind.
    EXPECT_TRUE(drawn.isNull());
}

// --- marks ---

TEST(Marks, CircleCrossAndText)
{
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        // The circle takes its colour as an argument, while the cross and the segment use the pen
        // that is set on the painter.
        DrawCircle(painter, 30, 30, clRed, 10);
        painter.setPen(Qt::blue);
        DrawCross(painter, 70, 70, 5);
        DrawSegment(painter, 0, 99, 20, 99);
    }
    EXPECT_EQ(canvas.pixelColor(30, 20), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(20, 30), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(30, 30), QColor(Qt::white)); // not filled
    // An arm of 5 reaches from 65 to 75 with both ends drawn, so 64 is the first pixel that must
    // stay white.
    EXPECT_EQ(canvas.pixelColor(65, 70), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(75, 70), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(70, 65), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(70, 75), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(64, 70), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(10, 99), QColor(Qt::blue));
}

TEST(Marks, TextOutAtAnchors)
{
    // VAlign 0 top, 1 bottom, 2 middle; HAlign 0 left, 1 right, 2 centre: where the ink lies around (60, 60).
    const struct
    {
        int VAlign, HAlign;
        // The case 0, 1 guards against swapped arguments: top and right put the ink at the lower
        // left of the anchor, while the swapped pair would put it at the upper right.
        bool Left, Right, Above, Below;
    } cases[] = {{0, 0, false, true, false, true},
                 {1, 1, true, false, true, false},
                 {2, 2, true, true, true, true},
                 {0, 1, true, false, false, true}};
    for (const auto &c : cases) {
        QImage canvas(120, 120, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(20);
            painter.setFont(font);
            painter.setPen(Qt::black);
            TextOutAt(painter, 60, 60, c.VAlign, c.HAlign, QStringLiteral("HHHH"));
        }
        bool left = false, right = false, above = false, below = false;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (canvas.pixelColor(x, y).lightness() < 128) {
                    left |= x < 60;
                    right |= x >= 60;
                    above |= y < 60;
                    below |= y >= 60;
                }
        EXPECT_EQ(left, c.Left) << c.VAlign << c.HAlign;
        EXPECT_EQ(right, c.Right) << c.VAlign << c.HAlign;
        EXPECT_EQ(above, c.Above) << c.VAlign << c.HAlign;
        EXPECT_EQ(below, c.Below) << c.VAlign << c.HAlign;
    }
}

// --- picture control ---

TEST(ImageControl, CentredProportionalStretched)
{
    TImage image;
    image.resize(200, 100);
    image.SetPicture(QImage(50, 50, QImage::Format_RGB888));
    // The settings build on each other from here, so the order of the calls matters. Centring
    // leaves (200 - 50) / 2 = 75 and (100 - 50) / 2 = 25 around the picture.
    EXPECT_EQ(image.DestRect(), QRect(0, 0, 50, 50));
    image.SetCenter(true);
    EXPECT_EQ(image.DestRect(), QRect(75, 25, 50, 50));
    image.SetProportional(true);
    EXPECT_EQ(image.DestRect(), QRect(75, 25, 50, 50)); // small pictures do not grow
    image.SetStretch(true);
    // Stretching lets the picture grow, and with the proportions kept the smaller factor wins: 200
    // / 50 is 4 and 100 / 50 is 2, so it becomes 100 x 100, still centred at x 50.
    EXPECT_EQ(image.DestRect(), QRect(50, 0, 100, 100));
    image.SetProportional(false);
    EXPECT_EQ(image.DestRect(), QRect(0, 0, 200, 100));
}

// The contents margins keep a border free: the picture fits, stretches and centres in the rest.
TEST(ImageControl, PictureKeepsOutOfTheContentsMargins)
{
    TImage image;
    image.resize(200, 100);
    // The order is left, top, right, bottom, which leaves 160 x 80 starting at (10, 4). Centring
    // then gives x = 10 + (160 - 50) / 2 = 65 and y = 4 + (80 - 50) / 2 = 19.
    image.setContentsMargins(10, 4, 30, 16);
    image.SetPicture(QImage(50, 50, QImage::Format_RGB888));
    EXPECT_EQ(image.DestRect(), QRect(10, 4, 50, 50));
    image.SetCenter(true);
    EXPECT_EQ(image.DestRect(), QRect(65, 19, 50, 50));
    image.SetStretch(true);
    image.SetProportional(true);
    EXPECT_EQ(image.DestRect(), QRect(50, 4, 80, 80));
    image.SetProportional(false);
    image.SetCenter(false);
    EXPECT_EQ(image.DestRect(), QRect(10, 4, 160, 80));
    image.SetPicture(QImage(400, 400, QImage::Format_RGB888));
    image.SetStretch(false);
    image.SetProportional(true); // a large picture shrinks into the rest
    EXPECT_EQ(image.DestRect(), QRect(10, 4, 80, 80));
}

// --- full-size view ---

class FullImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here makes the framework skip the test body, so the tests can count
        // on the folder and the picture being there.
        ASSERT_TRUE(dir.isValid());
        picture = dir.filePath(QStringLiteral("patient.bmp"));
        QImage blue(100, 100, QImage::Format_RGB888);
        blue.fill(Qt::blue);
        ASSERT_TRUE(SaveBitmapToFile(blue, picture, 90));
        clock.SetNow(EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 15, 0));
    }

    // Prints the prepared form into a PDF and returns its text; what pdfinfo reports is left in
    // info, so read info only after this call. Each call overwrites page.pdf and info. The pdfinfo
    // program must be found on the machine.
    QString PdfText(TfmFullImage &Form)
    {
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        {
            // The writer has to be destroyed before the file is read, since the PDF is only
            // completed when it closes.
            QPdfWriter writer(path);
            EXPECT_TRUE(Form.PrintTo(writer));
        }
        QString text;
        EXPECT_TRUE(RunPdfToText(path, text, 0, true));
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), {path});
        EXPECT_TRUE(pdfinfo.waitForFinished(30000));
        info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
        return text;
    }

    QTemporaryDir dir;
    QString picture;
    TTestClock clock;
    // Has to stay below clock: members are built in the order of their declaration and destroyed
    // in reverse, so the clock exists for as long as this uses it.
    TScopedClock useClock{clock};
    QString info;
};

TEST_F(FullImage, ShowsThePictureAndItsTexts)
{
    TfmFullImage form;
    EXPECT_EQ(form.windowTitle(), "SIRO image preview/printout");
    EXPECT_EQ(form.lbFailed->text(), "Failed to load image.");
    EXPECT_EQ(form.btnSetup->text(), "Setup...");
    int shown = 0;
    {
        // Takes the place of the modal loop while it is in scope, so ShowImage returns without a
        // user. Counting the calls shows that the form was really run, and only once.
        const TScopedModalRunner runner([&](QDialog &Dialog) {
            ++shown;
            EXPECT_EQ(&Dialog, &form);
            return 1;
        });
        form.ShowImage(QStringLiteral("Doe, John"), picture, QStringLiteral("OD"), QStringLiteral("fundus"));
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(form.lbName->text(), "Doe, John");
    EXPECT_EQ(form.lbDescr->text(), "Description: fundus");
    // The label shows when the file was last changed, not the time of the test clock, so the
    // expected text is made from the file itself.
    const QString stamp = DateTimeToStr(QDateTimeToDateTime(QFileInfo(picture).lastModified()));
    EXPECT_EQ(form.lbFile->text(), QStringLiteral("patient.bmp (") + stamp + QStringLiteral(")"));
    // isHidden() is asked because the form never appears on screen: isVisible() would be false for
    // its labels whether or not they had been hidden.
    EXPECT_TRUE(form.lbFailed->isHidden());
    EXPECT_EQ(form.imPict->Picture().size(), QSize(100, 100));

    // The same form is prepared a second time, so texts or a picture left over from the first
    // patient would show up here.
    form.Prepare(QStringLiteral("Roe"), dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("OS"), QString());
    EXPECT_FALSE(form.lbFailed->isHidden());
    EXPECT_EQ(form.lbFile->text(), "");
    EXPECT_TRUE(form.imPict->Picture().isNull());
}

TEST_F(FullImage, PrintsALandscapePage)
{
    TfmFullImage form;
    form.Prepare(QStringLiteral("Doe, John"), picture, QStringLiteral("OD"), QStringLiteral("fundus"));
    const QString text = PdfText(form);
    for (const char *expected : {"Eye: OD", "DUREdeduro Image Print", "Patient:", "Doe, John", "File:", "patient.bmp",
                                 "Descr. :", "fundus", "Printed:", "OSTREL"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("SIRO image print"))) << info.toStdString();
    // The print time comes from the test clock, so it can be compared exactly however long the
    // printing takes.
    EXPECT_TRUE(text.contains(DateTimeToStr(clock.Now())));
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size: +([0-9.]+) x ([0-9.]+)")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()); // landscape

    // A dash for the eye means that none is given, and the label has to disappear along with the
    // value.
    form.Prepare(QStringLiteral("Doe, John"), picture, QStringLiteral("-"), QStringLiteral("fundus"));
    EXPECT_FALSE(PdfText(form).contains(QStringLiteral("Eye:")));
}

TEST_F(FullImage, PageLayout)
{
    TfmFullImage form;
    form.Prepare(QStringLiteral("Doe"), picture, QStringLiteral("OD"), QString());
    // W 1400, H 990: frame (95, 94)-(1305, 896), line at y 189; picture area (190, 270)-(1210, 802),
    // fitted square of 532 around x 700: 434..965.
    QImage page(1400, 990, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        form.PaintPage(painter, 1400, 990);
    }
    EXPECT_EQ(page.pixelColor(95, 500), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(1304, 500), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(700, 94), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(700, 189), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(190, 150), QColor(Qt::black));
    // Column 190 has ink at y 150, above the line at y 189, but none at y 250, which is below that
    // line and still above the picture area.
    EXPECT_EQ(page.pixelColor(190, 250), QColor(Qt::white));
    // Row 536 is the middle of the picture area, (270 + 802) / 2. The area is wider than high, so
    // its height of 532 sets the size of the square. The white checks stay two or three pixels
    // away from the edges to leave room for rounding.
    EXPECT_EQ(page.pixelColor(434, 536), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(965, 536), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(700, 270), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(700, 801), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(432, 536), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(968, 536), QColor(Qt::white));

    // A picture that failed to load leaves the area empty.
    form.Prepare(QStringLiteral("Doe"), dir.filePath(QStringLiteral("gone.bmp")), QStringLiteral("OD"), QString());
    // Clears the first page, as its blue square would otherwise still be there and hide the result
    // of the second painting.
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        form.PaintPage(painter, 1400, 990);
    }
    EXPECT_EQ(page.pixelColor(700, 536), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(95, 500), QColor(Qt::black));
}

TEST_F(FullImage, ThePrinterListOffersThePrintersWithTheDefaultChosen)
{
    // The default is deliberately the second name, so a list that simply selects its first entry
    // fails. Ward before Desk also shows that the given order is kept and not sorted.
    const TTestPrinters printers({QStringLiteral("Ward"), QStringLiteral("Desk")}, QStringLiteral("Desk"));
    TfmFullImage form;
    form.Prepare(QStringLiteral("Doe"), picture, QStringLiteral("OD"), QString());
    ASSERT_EQ(form.cbPrinters->count(), 2);
    EXPECT_EQ(form.cbPrinters->itemText(0), QStringLiteral("Ward"));
    EXPECT_EQ(form.cbPrinters->currentText(), QStringLiteral("Desk"));
}

TEST_F(FullImage, PrinterButtons)
{
    const TTestPrinters none;
    TfmFullImage form;
    form.Prepare(QStringLiteral("Doe"), picture, QStringLiteral("OD"), QString());
    EXPECT_EQ(form.cbPrinters->count(), 0);
    QString opened;
    {
        const TScopedModalRunner runner([&opened](QDialog &Dialog) {
            // The class name is noted while the dialog exists, because it may be gone once the
            // click returns. The result 0 stands for a cancelled dialog.
            opened = QString::fromLatin1(Dialog.metaObject()->className());
            return 0;
        });
        form.btnSetup->click();
    }
    EXPECT_EQ(opened, "QPrintDialog");

    // Without a printer nothing is printed, whatever printer the machine has.
    const TRecordingResponder responder;
    form.btnPrint->click();
    // The responder answers the message box and keeps its text, so the click does not wait for a
    // user. Exactly one message must appear.
    ASSERT_EQ(responder.Texts().size(), 1);
    EXPECT_TRUE(responder.Texts()[0].contains(QStringLiteral("no printer"))) << responder.Texts()[0].toStdString();
}
