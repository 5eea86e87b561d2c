/*
 * Prints two pages through the print dialog to a PDF printer set to A4 and then to Letter, and
 * reads page sizes, words and a title back from the files. The examination has to be recorded
 * before the dialog is opened. Without the PDF text tool the test is skipped.
 */
#include "printout_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/paper_checks.h"
#include "platform/testkit/pdf_text.h"

#include <QCheckBox>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>

#include <memory>

using namespace printtest;

namespace {
class PrintoutPaper : public PrintoutFixture
{
};
} // namespace

TEST_F(PrintoutPaper, ThePagesLieOnThePrintersPaperA4OrLetter)
{
    if (!HasPdfToText()) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    ASSERT_NO_FATAL_FAILURE(Record());
    const struct
    {
        QPageSize::PageSizeId Paper;
        double Long, Short; // points; the pages are landscape
    } papers[] = {{QPageSize::A4, 842, 595}, {QPageSize::Letter, 792, 612}};
    for (const auto &paper : papers) {
        const QString file = Path(QStringLiteral("paper-%1.pdf").arg(int(paper.Paper)));
        ASSERT_NO_FATAL_FAILURE(PrintDialog([&](mfwindows::TfmPrint &Dialog) {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            printer->setPageSize(QPageSize(paper.Paper));
            // The dialog takes over the printer, so output file and paper are set before this.
            Dialog.SetPrinter(std::move(printer));
            CheckOnly(Dialog, {Dialog.cbWaves, Dialog.cb2D});
            ASSERT_TRUE(ClickVisible(Dialog.btnPrint));
        }));
        for (int page = 1; page <= 2; ++page) {
            const QSizeF size = PdfPageSize(file, page);
            EXPECT_NEAR(size.width(), paper.Long, 1) << "page " << page;
            EXPECT_NEAR(size.height(), paper.Short, 1) << "page " << page;
            // Every word on the paper, 2 mm inside its edges (the logo's name starts 3 mm from
            // the left edge of a landscape Letter page).
            EXPECT_EQ(WordsOffThePaper(file, 2, page), QStringList())
                << "page " << page << " on paper " << int(paper.Paper);
        }
        // Pages follow the order of their kinds, not that of the boxes listed: the 2D page comes
        // first and the one of cbWaves second.
        EXPECT_TRUE(PdfText(file, 2).contains(QStringLiteral("Amplitudes + Peak Times")));
    }
}
