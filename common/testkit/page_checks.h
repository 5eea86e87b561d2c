#pragma once

// What the printout tests of every program check a drawn page with: the reference tools of
// poppler, dark pixels one pixel either way, reference renderings with anti-aliasing allowed,
// and a page that keeps each text with its place and font.

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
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
