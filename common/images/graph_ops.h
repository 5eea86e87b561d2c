#pragma once

#include "platform/delphi/tcolor.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;
class TImage;

// Picture files for the camera frames, the patient pictures and the printouts, conversions to
// 8-bit colour and grey, aspect fitting and small marks.
//
// A QRect here stands for the rectangle (Left, Top, Right, Bottom) = (x, y, x + width, y + height).
// The kind of a picture file is the extension of its own name, in any case: ".jp..." is JPEG,
// ".gif" GIF and ".bmp" BMP; the folders of the path play no part.

// Loads a JPEG, GIF or BMP file. JPEG and GIF pictures come out as 24-bit bitmaps, a BMP file
// keeps its own depth (a 24-bit file gives a 24-bit bitmap). False, with the bitmap unchanged,
// for a missing file, another kind or a picture that does not decode.
[[nodiscard]] bool LoadPictureFile(QImage &Bitmap, const QString &FileName);
// LoadPictureFile into the image's picture, which is cleared on failure.
[[nodiscard]] bool LoadPictureToImage(TImage &Image, const QString &FileName);
// Saves as JPEG of the quality (at most 100), as GIF (through BitmapTo8Bit unless the bitmap
// is 8-bit already) or as BMP. True when written.
[[nodiscard]] bool SaveBitmapToFile(const QImage &Bitmap, const QString &FileName, uint8_t Quality);
// An 8-bit copy: a picture of at most 256 colours keeps them exactly, any other gets a palette
// of 256 colours fitted to it. Null for a null bitmap or on failure.
QImage BitmapTo8Bit(const QImage &Bitmap);
// Grey levels round(0.299 R + 0.587 G + 0.114 B) of a 24-bit bitmap, row by row, into Buffer
// (width x height bytes, when given) and into the bitmap itself when InPlace. False for
// another depth, and then nothing changes.
[[nodiscard]] bool BitmapToGray(QImage &Bitmap, uint8_t *Buffer, bool InPlace);

// The largest rectangle of the bitmap's proportions centred in Rect, whose size counts
// inclusively (Right - Left + 1).
QRect FitBitmapInRect(const QRect &Rect, const QImage &Bitmap);
// Stretch-draws the bitmap into FitBitmapInRect; Drawn is that rectangle.
void DrawBitmapFitted(QPainter &Canvas, const QRect &Rect, const QImage &Bitmap, QRect &Drawn);
// LoadPictureFile and DrawBitmapFitted; false (Drawn empty, nothing drawn) when it does not load.
[[nodiscard]] bool DrawPictureFileFitted(QPainter &Canvas, const QRect &Rect, const QString &FileName, QRect &Drawn);
// The largest rectangle of ratio Width : Height centred in Rect; Rect itself when either is degenerate.
QRect FitRectToAspect(const QRect &Rect, int Width, int Height);

// Unfilled circle in Color from (X - Radius, Y - Radius) to (X + Radius, Y + Radius).
void DrawCircle(QPainter &Canvas, int X, int Y, TColor Color, int Radius);
// Line with the current pen.
void DrawSegment(QPainter &Canvas, int X1, int Y1, int X2, int Y2);
// Plus sign of arm length HalfSize through (X, Y), with the current pen.
void DrawCross(QPainter &Canvas, int X, int Y, int HalfSize);
// Text whose left (0), right (1) or centre (2) and top (0), bottom (1) or middle (2) is at (X, Y).
void TextOutAt(QPainter &Canvas, int X, int Y, int VAlign, int HAlign, const QString &Text);
