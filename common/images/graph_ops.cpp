/*
 * Reads, writes, converts and draws pictures. Loading and saving both pick the format from the
 * file name through PictureKind; Qt handles the coding except for GIF output, which WriteGif sends
 * through giflib. Pictures of more than 256 colours are reduced with libimagequant before they can
 * become a GIF. Both writers use QSaveFile, so an existing file is replaced only after a complete
 * write. The drawing functions fit a picture into a rectangle first, and the two fitting functions
 * count the size of that rectangle differently.
 */
#include "common/images/graph_ops.h"

#include "common/images/image_view.h"
#include "platform/delphi/delphi_math.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

enum class TPictureKind { None, Jpeg, Gif, Bmp };

// The file's own extension decides, in any case; a folder named "x.jpg" does not.
TPictureKind PictureKind(const QString &FileName)
{
    // suffix() is the part after the last dot, so "scan.old.JPG" gives "jpg".
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    // The prefix test covers "jpg", "jpeg" and "jpe" alike.
    if (suffix.startsWith(QLatin1String("jp"))) return TPictureKind::Jpeg;
    if (suffix == QLatin1String("gif")) return TPictureKind::Gif;
    if (suffix == QLatin1String("bmp")) return TPictureKind::Bmp;
    return TPictureKind::None;
}

QImage ReadImage(QIODevice &Device, const char *Format)
{
    QImageReader reader(&Device, Format);
    // With detection off the extension alone picks the decoder, so a PNG file renamed to ".jpg"
    // fails to load.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// A decoded JPEG or GIF drawn onto a fresh white 24-bit bitmap of its size.
QImage OntoBitmap(const QImage &Decoded)
{
    QImage canvas(Decoded.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, which would show through the transparent parts of a
    // GIF.
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is converted.
        QPainter painter(&canvas);
        painter.drawImage(0, 0, Decoded);
    }
    return canvas.convertToFormat(QImage::Format_RGB888);
}

// Bits per pixel from the info header of a BMP file; 0 when the header is short.
int BmpBitCount(QFile &File)
{
    // peek leaves the file position at the start, so the decoder still sees the whole file. The
    // count is stored low byte first: 24 and 0 give 24.
    const QByteArray header = File.peek(30);
    if (header.size() < 30) return 0;
    return uchar(header[28]) | (uchar(header[29]) << 8);
}

int WriteToDevice(GifFileType *Gif, const GifByteType *Data, int Length)
{
    // UserData is the device passed to EGifOpen. giflib treats a count other than Length as a
    // write error.
    auto *device = static_cast<QIODevice *>(Gif->UserData);
    return int(device->write(reinterpret_cast<const char *>(Data), Length));
}

// Expects one byte per pixel, an index into the colour table. Every early return leaves the
// QSaveFile uncommitted, which drops the new data and keeps the old file.
bool WriteGif(const QImage &Indexed, const QString &FileName)
{
    const int w = Indexed.width(), h = Indexed.height();
    const QList<QRgb> table = Indexed.colorTable();
    if (w <= 0 || h <= 0 || table.isEmpty() || table.size() > 256) return false;
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    int error = 0;
    GifFileType *gif = EGifOpen(&file, WriteToDevice, &error);
    if (!gif) return false;
    // Readers expect the 89a header; giflib writes 87a unless told.
    EGifSetGifVersion(gif, true);

    // giflib wants a colour map of a power-of-two size.
    int mapSize = 2;
    // A table of 5 colours gets a map of 8, one of 200 a map of 256; the entries beyond the table
    // are filled with black.
    while (mapSize < table.size())
        mapSize *= 2;
    ColorMapObject *map = GifMakeMapObject(mapSize, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int i = 0; i < mapSize; ++i) {
            const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
            map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
        }
        // The map goes in as the global one, and the image descriptor gets none of its own. giflib
        // keeps its own copy, so the map can be freed before the file is closed.
        ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        for (int y = 0; ok && y < h; ++y) {
            const uchar *row = Indexed.constScanLine(y);
            // EGifPutLine wants a writable buffer, so each row is copied; an index outside the
            // table becomes 0 on the way.
            std::transform(row, row + w, line.begin(),
                           [&table](uchar index) { return GifPixelType(index < table.size() ? index : 0); });
            ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
        }
        GifFreeMapObject(map);
    }
    // Has to run after a failed step too, because it frees the giflib state. It also writes the
    // end of the file, so the commit must come after it.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    return ok && file.commit();
}

bool HasAtMost256Colours(const QImage &Bitmap)
{
    // One 32-bit value per pixel lets whole colours be compared, whatever the source format.
    const QImage rgb = Bitmap.convertToFormat(QImage::Format_RGB32);
    std::unordered_set<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        // The scan stops at the 257th distinct colour, so a photograph seldom has to be read to
        // the end.
        for (int x = 0; x < rgb.width(); ++x)
            if (colours.insert(row[x]).second && colours.size() > 256) return false;
    }
    return true;
}

// One deleter serves the three kinds of libimagequant handle, so each early return below releases
// what exists by then.
struct TLiqDelete
{
    void operator()(liq_attr *Attr) const { liq_attr_destroy(Attr); }
    void operator()(liq_image *Image) const { liq_image_destroy(Image); }
    void operator()(liq_result *Result) const { liq_result_destroy(Result); }
};

// A palette fitted to the picture: a fixed colour cube bands the gradients of a photograph and
// spends most of its entries on colours the picture does not have.
QImage QuantizeAdaptive(const QImage &Bitmap)
{
    // The byte order R, G, B, 255 is what libimagequant reads. The library works on these rows in
    // place, so rgba has to outlive the image handle.
    const QImage rgba = Bitmap.convertToFormat(QImage::Format_RGBX8888);
    const int w = rgba.width(), h = rgba.height();
    const std::unique_ptr<liq_attr, TLiqDelete> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), 256) != LIQ_OK) return QImage();
    // QImage pads rows to a multiple of four bytes, so the library gets a pointer per row and not
    // one block; an 8-bit row of 5 pixels takes 8 bytes.
    std::vector<void *> inRows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        inRows[size_t(y)] = const_cast<uchar *>(rgba.constScanLine(y));
    const std::unique_ptr<liq_image, TLiqDelete> image(liq_image_create_rgba_rows(attr.get(), inRows.data(), w, h, 0));
    liq_result *quantized = nullptr;
    if (!image || liq_image_quantize(image.get(), attr.get(), &quantized) != LIQ_OK) return QImage();
    const std::unique_ptr<liq_result, TLiqDelete> result(quantized);

    QImage indexed(w, h, QImage::Format_Indexed8);
    if (indexed.isNull()) return QImage();
    std::vector<unsigned char *> outRows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        outRows[size_t(y)] = indexed.scanLine(y);
    if (liq_write_remapped_image_rows(result.get(), image.get(), outRows.data()) != LIQ_OK) return QImage();
    // The palette is final only after the remapping.
    const liq_palette *palette = liq_get_palette(result.get());
    // The table can be shorter than 256 entries, as it takes only the count the library reports.
    QList<QRgb> table;
    for (unsigned i = 0; i < palette->count; ++i)
        table.append(qRgb(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b));
    indexed.setColorTable(table);
    return indexed;
}

bool WriteWithQt(const QImage &Bitmap, const QString &FileName, const char *Format, int Quality)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, Format);
    // A negative quality keeps the writer's default; BMP files are saved that way.
    if (Quality >= 0) writer.setQuality(Quality);
    return writer.write(Bitmap) && file.commit();
}

} // namespace

// The result is assigned only after decoding succeeded, which is how the caller's bitmap survives
// a failure.
bool LoadPictureFile(QImage &Bitmap, const QString &FileName)
{
    try {
        if (!QFileInfo(FileName).isFile()) return false;
        const TPictureKind kind = PictureKind(FileName);
        if (kind == TPictureKind::None) return false;
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly)) return false;
        QImage picture;
        if (kind == TPictureKind::Bmp) {
            // Has to come before ReadImage, which moves the file position past the header.
            const int bits = BmpBitCount(file);
            picture = ReadImage(file, "bmp");
            // Qt decodes a 24-bit BMP to 32 bits per pixel. Converting it back gives the RGB888
            // layout that BitmapToGray accepts.
            if (bits == 24 && !picture.isNull()) picture = picture.convertToFormat(QImage::Format_RGB888);
        } else {
            const QImage decoded = ReadImage(file, kind == TPictureKind::Jpeg ? "jpeg" : "gif");
            if (!decoded.isNull()) picture = OntoBitmap(decoded);
        }
        if (picture.isNull()) return false;
        Bitmap = picture;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool LoadPictureToImage(TImage &Image, const QString &FileName)
{
    QImage bitmap;
    const bool loaded = LoadPictureFile(bitmap, FileName);
    Image.SetPicture(loaded ? bitmap : QImage());
    return loaded;
}

bool SaveBitmapToFile(const QImage &Bitmap, const QString &FileName, uint8_t Quality)
{
    try {
        if (Bitmap.isNull()) return false;
        switch (PictureKind(FileName)) {
        // The quality type reaches 255, so larger values are capped: 200 is written as 100.
        case TPictureKind::Jpeg: return WriteWithQt(Bitmap, FileName, "jpeg", std::min<int>(Quality, 100));
        case TPictureKind::Gif: {
            const QImage indexed = Bitmap.format() == QImage::Format_Indexed8 ? Bitmap : BitmapTo8Bit(Bitmap);
            return !indexed.isNull() && WriteGif(indexed, FileName);
        }
        case TPictureKind::Bmp: return WriteWithQt(Bitmap, FileName, "bmp", -1);
        case TPictureKind::None: break;
        }
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

QImage BitmapTo8Bit(const QImage &Bitmap)
{
    try {
        if (Bitmap.isNull()) return QImage();
        // Qt's own reduction keeps a picture of up to 256 colours exact.
        if (HasAtMost256Colours(Bitmap)) return Bitmap.convertToFormat(QImage::Format_Indexed8);
        return QuantizeAdaptive(Bitmap);
    } catch (const std::exception &) {
        return QImage();
    }
}

bool BitmapToGray(QImage &Bitmap, uint8_t *Buffer, bool InPlace)
{
    const QImage::Format format = Bitmap.format();
    if (format != QImage::Format_RGB888 && format != QImage::Format_BGR888) return false;
    // Green is in the middle of both layouts, and red and blue swap the outer places.
    const int redAt = format == QImage::Format_RGB888 ? 0 : 2;
    const int blueAt = 2 - redAt;
    uint8_t *next = Buffer;
    for (int y = 0; y < Bitmap.height(); ++y) {
        // scanLine detaches shared pixel data so that other copies of the image keep their
        // colours. When only the buffer is wanted, constScanLine avoids that copy.
        uchar *row = InPlace ? Bitmap.scanLine(y) : const_cast<uchar *>(Bitmap.constScanLine(y));
        for (int x = 0; x < Bitmap.width(); ++x) {
            uchar *pixel = row + 3 * x;
            // The weights add up to 1, so white stays 255. A pixel of (100, 150, 200) gives 29.9 +
            // 88.05 + 22.8 = 140.75, stored as 141.
            const double level = 0.299 * pixel[redAt] + 0.587 * pixel[1] + 0.114 * pixel[blueAt];
            const uint8_t grey = uint8_t(std::min<int64_t>(Round(level), 255));
            // The buffer has no row padding: a row of 5 pixels takes 5 bytes here, though 16 in
            // the bitmap.
            if (next) *next++ = grey;
            if (InPlace) pixel[0] = pixel[1] = pixel[2] = grey;
        }
    }
    return true;
}

QRect FitBitmapInRect(const QRect &Rect, const QImage &Bitmap)
{
    // The inclusive count adds one to each side. A QRect of 99 x 99 at (0, 0) counts as 100 x 100,
    // so a 200 x 100 bitmap is scaled by 0.5 and lands at (0, 25) with size 100 x 50.
    const int w = Rect.width() + 1, h = Rect.height() + 1;
    const int bw = Bitmap.width(), bh = Bitmap.height();
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return Rect;
    // The relatively wider of the two decides: a wider bitmap is limited by the width, otherwise
    // by the height.
    const double scale = double(bw) / bh >= double(w) / h ? double(w) / bw : double(h) / bh;
    const int width = int(Round(bw * scale));
    const int height = int(Round(bh * scale));
    return QRect(Rect.left() + (w - width) / 2, Rect.top() + (h - height) / 2, width, height);
}

void DrawBitmapFitted(QPainter &Canvas, const QRect &Rect, const QImage &Bitmap, QRect &Drawn)
{
    // Drawn is set for a null bitmap too; it is then Rect itself, and nothing is painted.
    Drawn = FitBitmapInRect(Rect, Bitmap);
    if (!Bitmap.isNull()) Canvas.drawImage(Drawn, Bitmap);
}

bool DrawPictureFileFitted(QPainter &Canvas, const QRect &Rect, const QString &FileName, QRect &Drawn)
{
    QImage bitmap;
    if (!LoadPictureFile(bitmap, FileName)) {
        Drawn = QRect();
        return false;
    }
    DrawBitmapFitted(Canvas, Rect, bitmap, Drawn);
    return true;
}

QRect FitRectToAspect(const QRect &Rect, int Width, int Height)
{
    const int rw = Rect.width(), rh = Rect.height();
    if (rw <= 0 || rh <= 0 || Width <= 0 || Height <= 0) return Rect;
    if (double(Width) / Height > double(rw) / rh) {
        // Working with half the size from the middle always gives an even extent. For 300 : 200 in
        // a 100 x 100 rectangle at (0, 0), half is Round(33.3) = 33, so the result starts at y =
        // 17 and is 66 high.
        const int half = int(Round(double(rw) * Height / Width / 2));
        const int middle = (Rect.top() + Rect.top() + rh) / 2;
        return QRect(Rect.left(), middle - half, rw, 2 * half);
    }
    const int half = int(Round(double(rh) * Width / Height / 2));
    const int middle = (Rect.left() + Rect.left() + rw) / 2;
    return QRect(middle - half, Rect.top(), 2 * half, rh);
}

void DrawCircle(QPainter &Canvas, int X, int Y, TColor Color, int Radius)
{
    // Saving and restoring keeps the caller's pen and brush; only the colour of the pen changes
    // for the circle, not its width.
    Canvas.save();
    Canvas.setBrush(Qt::NoBrush);
    QPen pen = Canvas.pen();
    pen.setColor(TColorToQColor(Color));
    Canvas.setPen(pen);
    Canvas.drawEllipse(QRect(X - Radius, Y - Radius, 2 * Radius, 2 * Radius));
    Canvas.restore();
}

void DrawSegment(QPainter &Canvas, int X1, int Y1, int X2, int Y2)
{
    Canvas.drawLine(X1, Y1, X2, Y2);
}

void DrawCross(QPainter &Canvas, int X, int Y, int HalfSize)
{
    Canvas.drawLine(X - HalfSize, Y, X + HalfSize, Y);
    Canvas.drawLine(X, Y - HalfSize, X, Y + HalfSize);
}

void TextOutAt(QPainter &Canvas, int X, int Y, int VAlign, int HAlign, const QString &Text)
{
    // Measured for the device being painted, since a printer's resolution gives other text sizes
    // than the screen.
    const QFontMetrics fm(Canvas.font(), Canvas.device());
    const int tw = fm.horizontalAdvance(Text);
    const int th = fm.height();
    const int x = X - (HAlign == 1 ? tw : HAlign == 2 ? tw / 2 : 0);
    const int y = Y - (VAlign == 1 ? th : VAlign == 2 ? th / 2 : 0);
    // The rectangle comes from the font metrics, and glyphs may reach slightly beyond it;
    // TextDontClip keeps those parts.
    Canvas.drawText(QRect(x, y, tw, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, Text);
}
