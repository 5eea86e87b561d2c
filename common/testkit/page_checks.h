#pragma once

// What the printout tests of every program check a drawn page with: the reference tools of
// poppler, dark pixels one pixel either way, reference renderings with anti-aliasing allowed,
// a page that keeps each text with its place and font, and a page that keeps everything a
// printout draws, with the check that it is laid out.

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QImage;

// The standard output of a reference tool; null when it is missing or fails.
QString RunTool(const QString &Program, const QStringList &Arguments);

bool Dark(const QImage &Image, int X, int Y);
// A dark pixel at (X, Y) or one pixel off it.
bool DarkNear(const QImage &Image, int X, int Y);
// The pixels of A that match no pixel of B within one pixel (anti-aliasing allowed), outside
// Ignored.
int Mismatches(const QImage &A, const QImage &B, const QRect &Ignored);

// One word of a PDF page as pdftotext -bbox-layout boxes it, in points.
struct TPdfWord
{
    QString Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};
// The words of page Page (from 1); empty when the tool is missing or fails.
std::vector<TPdfWord> PdfWords(const QString &File, int Page = 1);

// A page of Width x Height pixels at Dpi that draws nothing and keeps every text with its
// baseline origin and font.
class TTextRecorder : public QPaintDevice
{
public:
    struct TText
    {
        QString Text;
        QPointF Origin; // device pixels: the left end of the baseline
        QFont Font;
    };

    TTextRecorder(int Width = 800, int Height = 1100, int Dpi = 96);
    ~TTextRecorder() override;
    QPaintEngine *paintEngine() const override;

    const std::vector<TText> &Texts() const;
    // The first text equal to Text; null when none is.
    const TText *Find(const QString &Text) const;
    // The font the first text holding Part was drawn with; the default font when none was.
    QFont FontOf(const QString &Part) const;

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    class TEngine;
    std::unique_ptr<TEngine> m_engine;
    int m_width;
    int m_height;
    int m_dpi;
};

// An A4 page at a printer's resolution that draws nothing and keeps, in device pixels, what
// the printout's painter code draws on it, each element with the clip in force and its place
// in the order of drawing:
// - each text item with its ink (the tight box of its glyphs, measured with the font metrics
//   of this device) and its font;
// - frames and cells: rectangles drawn as rectangles, as closed four-cornered polygons or
//   paths;
// - curves: a polyline, path, point set or set of lines of at least eight points drawn in one
//   call, or single lines drawn end to start one after another;
// - pictures (pixmaps and images).
class TPageRecorder : public QPaintDevice
{
public:
    enum class TOrientation { Portrait, Landscape };
    struct TText
    {
        QString Text;
        QRectF Ink;
        QFont Font;
        std::optional<QRectF> Clip;
        int Order = 0;
    };
    struct TCurve
    {
        QRectF Bounds;
        std::vector<QPointF> Points;
        std::optional<QRectF> Clip;
        int Order = 0;
    };
    struct TPicture
    {
        QRectF Rect;
        std::optional<QRectF> Clip;
        int Order = 0;
    };

    explicit TPageRecorder(TOrientation Orientation = TOrientation::Portrait, int Dpi = 300);
    ~TPageRecorder() override;
    QPaintEngine *paintEngine() const override;

    // "A4 portrait" or "A4 landscape".
    QString Format() const;
    int Dpi() const { return m_dpi; }
    // The whole page in device pixels.
    QRect Rect() const { return QRect(0, 0, width(), height()); }
    // Forgets what was drawn, for the next page (a painter may stay active on the page).
    void Clear();

    const std::vector<TText> &Texts() const;
    const std::vector<QRectF> &Frames() const;
    const std::vector<TCurve> &Curves() const;
    const std::vector<TPicture> &Pictures() const;

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    class TEngine;
    std::unique_ptr<TEngine> m_engine;
    TOrientation m_orientation;
    int m_dpi;
};

// Both A4 orientations, for a test that prints each page kind on each.
inline constexpr TPageRecorder::TOrientation kA4Orientations[] = {TPageRecorder::TOrientation::Portrait,
                                                                  TPageRecorder::TOrientation::Landscape};

// Checks the page last drawn on Page as a reader sees it on paper: every text lies inside the
// page and inside the smallest frame or cell around its centre, no two texts overlap, no text
// is cut by its clip, every curve lies inside the page and inside its plot frame (the smallest
// frame around half its points) or is clipped to that frame, and no picture is drawn over a text
// or curve drawn before it. A tolerance of a quarter millimetre allows for pen widths. Each
// fault fails the test, naming Page (e.g. "header page"), the page's format and the element
// with its rectangles in device pixels.
//
//   for (const auto orientation : kA4Orientations) {
//       TPageRecorder page(orientation);
//       QPainter painter(&page);
//       Printout.PaintPage(painter, page.Rect());   // the printout's own code
//       ExpectPageLaidOut(page, "header page");
//   }
void ExpectPageLaidOut(const TPageRecorder &Page, const QString &What);
