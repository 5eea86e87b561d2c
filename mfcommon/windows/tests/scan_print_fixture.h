#pragma once

// The analysis window offscreen with a synthetic record taken in as a user takes one in, and
// its printout pages drawn onto an image, a text recorder and PDF pages.

#include "analysis_fixture.h"

#include "common/testkit/page_checks.h"
#include "mfcommon/windows/analysis/core/analysis_rules.h"
#include "mfcommon/windows/printing/core/page_model.h"
#include "mfcommon/windows/printing/scan_print.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace printtest {

// The image page of 2950 x 2100 pixels, its rectangle (0, 0, 2950, 2100).
inline const QRect kImageRect(0, 0, 2950, 2100);

class ScanPrintFixture : public anatest::AnalysisFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        // Absolute output, so every value is the plain wave value in µV.
        Ini().WriteInteger("Presets", "NormalizedStartMode", 1);
    }
    void TearDown() override
    {
        m_form.reset();
        AnalysisFixture::TearDown();
    }

    mfwindows::TfmAnalysis &Form() { return *m_form; }

    using TDraw = std::function<void(QPainter &, const QRect &)>;
    static TDraw Page(uint8_t Kind, bool Colored = true, int Channel = 1)
    {
        return [=](QPainter &Canvas, const QRect &Rect) {
            mfwindows::PrintScanPage(Kind, Channel, Canvas, 100, Colored, Rect);
        };
    }
    static TDraw UserPage(const QString &Style, bool Colored = true)
    {
        return [=](QPainter &Canvas, const QRect &Rect) {
            mfwindows::PrintScanUserPage(Style, 1, Canvas, 100, Colored, Rect);
        };
    }

    static QImage Image(const TDraw &Draw)
    {
        QImage image(kImageRect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter canvas(&image);
        Draw(canvas, kImageRect);
        return image;
    }
    // The texts of the page as drawn on the image page.
    static std::unique_ptr<TTextRecorder> Texts(const TDraw &Draw)
    {
        auto recorder = std::make_unique<TTextRecorder>(kImageRect.width(), kImageRect.height(), 96);
        QPainter canvas(recorder.get());
        Draw(canvas, kImageRect);
        return recorder;
    }
    // A4 landscape pages at 96 dpi, each drawn into (10, 10, width - 20, height - 20).
    QString Pdf(const QString &Name, const std::vector<TDraw> &Pages, QRect *Rect = nullptr)
    {
        const QString path = Path(Name);
        QPdfWriter writer(path);
        writer.setResolution(96);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        QPainter canvas(&writer);
        const QRect rect(10, 10, writer.width() - 20, writer.height() - 20);
        if (Rect) *Rect = rect;
        for (size_t i = 0; i < Pages.size(); ++i) {
            if (i > 0) writer.newPage();
            Pages[i](canvas, rect);
        }
        canvas.end();
        return path;
    }

    std::unique_ptr<mfwindows::TfmAnalysis> m_form;
};

// The top left of a recorded text: its origin less the ascent of its font on the page.
inline QPointF TopLeft(const TTextRecorder::TText &Text, const QPaintDevice &Device)
{
    return Text.Origin - QPointF(0, QFontMetricsF(Text.Font, &Device).ascent());
}

} // namespace printtest
