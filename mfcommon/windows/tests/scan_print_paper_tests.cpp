/*
 * Prints two page kinds into a PDF, once on A4 and once on Letter, and reads the file back to
 * check the paper size, that no word lies off the paper and that the patient's name is there.
 * Writer and painter live in a block of their own, because the PDF must be finished before it is
 * read. Without the PDF tools the test is skipped.
 */
#include "scan_print_recording.h"

#include "common/testkit/paper_checks.h"
#include "platform/testkit/pdf_text.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace mfwindows;
using namespace printtest;

namespace {
class ScanPrintPaper : public ScanPrint
{
};
} // namespace

TEST_F(ScanPrintPaper, ThePagesLieOnThePrintersPaperA4OrLetter)
{
    if (!HasPdfToText()) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    OpenRecording();
    const struct
    {
        QPageSize::PageSizeId Paper;
        double Long, Short; // points; the pages are landscape
    } papers[] = {{QPageSize::A4, 842, 595}, {QPageSize::Letter, 792, 612}};
    const uint8_t kinds[] = {0, 10};
    for (const auto &paper : papers) {
        const QString file = Path(QStringLiteral("paper-%1.pdf").arg(int(paper.Paper)));
        {
            // As the print dialog lays a page out on the printer: 10 pixels inside its edges.
            QPdfWriter writer(file);
            writer.setResolution(300);
            writer.setPageLayout(QPageLayout(QPageSize(paper.Paper), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
            QPainter canvas(&writer);
            const QRect rect(10, 10, writer.width() - 20, writer.height() - 20);
            for (size_t i = 0; i < std::size(kinds); ++i) {
                // A writer starts with its first page open, so a new one is begun only from the
                // second kind on.
                if (i > 0) writer.newPage();
                // The resolution is passed in dots per centimetre: 300 / 2.54 = 118.
                PrintScanPage(kinds[i], 1, canvas, int(std::lround(300 / 2.54)), true, rect);
            }
        }
        for (int page = 1; page <= int(std::size(kinds)); ++page) {
            const QSizeF size = PdfPageSize(file, page);
            EXPECT_NEAR(size.width(), paper.Long, 1) << "page " << page;
            EXPECT_NEAR(size.height(), paper.Short, 1) << "page " << page;
            // Every word on the paper (the logo's words come within 2 mm of its edge).
            EXPECT_EQ(WordsOffThePaper(file, 0, page), QStringList())
                << "page " << page << " on paper " << int(paper.Paper);
            EXPECT_TRUE(PdfText(file, page).contains(QStringLiteral("Miller"))) << "page " << page;
        }
    }
}
