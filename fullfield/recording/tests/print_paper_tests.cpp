/*
 * Prints a two-page report through the dialog's own print button, once on A4 and once on Letter,
 * and measures the PDF that comes out. The dialog gets a printer that writes to a file in the
 * fixture's folder, so no device is needed, and poppler's tools read back page size, words and
 * positions.
 */
#include "print_fixture.h"

#include "common/testkit/paper_checks.h"
#include "common/testkit/scripted_choosers.h"
#include "fullfield/recording/print/print_query_form.h"
#include "platform/ui/message_dialogs.h"
#include "records/print/preview_form.h"

#include <QPageSize>
#include <QPrinter>
#include <QPushButton>

#include <memory>

namespace {
class PrintPaper : public PrintFixture
{
};
} // namespace

TEST_F(PrintPaper, TheReportLiesOnThePrintersPaperA4OrLetter)
{
    if (!HasPdfToText()) GTEST_SKIP() << "pdftotext is missing: run make deps";
    // The page break after Alpha puts Beta on page 2, which both the loop and the last checks
    // count on.
    AddGroup(QStringLiteral("Alpha")).PageBreak = true;
    AddGroup(QStringLiteral("Beta"));
    const struct
    {
        QPageSize::PageSizeId Paper;
        double Width, Height; // points
    } papers[] = {{QPageSize::A4, 595, 842}, {QPageSize::Letter, 612, 792}};
    for (const auto &paper : papers) {
        const QString file = Path(QStringLiteral("paper-%1.pdf").arg(int(paper.Paper)));
        TScriptedPrintSource source;
        TScriptedFileChooser chooser;
        TRecordingResponder boxes;
        TfmPreview preview;
        TfmPrintQuery form(Record(), &source, preview);
        form.show();
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setPageSize(QPageSize(paper.Paper));
        // The printer goes in with its page size set; the dialog owns it from here on.
        form.SetPrinter(std::move(printer));
        ASSERT_TRUE(form.btnPrint->isEnabled());
        form.btnPrint->click();
        EXPECT_EQ(boxes.Texts(), QStringList());
        for (int page = 1; page <= 2; ++page) {
            const QSizeF size = PdfPageSize(file, page);
            // A4 is 210 mm wide, 210 / 25.4 x 72 = 595.3 points, so the whole numbers in the table
            // need one point of room.
            EXPECT_NEAR(size.width(), paper.Width, 1) << "page " << page;
            EXPECT_NEAR(size.height(), paper.Height, 1) << "page " << page;
            // Nothing a printer would cut: every word at least 5 mm inside the paper's edges.
            EXPECT_EQ(WordsOffThePaper(file, 5, page), QStringList())
                << "page " << page << " on paper " << int(paper.Paper);
        }
        EXPECT_TRUE(PdfText(file, 2).contains(QStringLiteral("Beta")));
        EXPECT_TRUE(PdfText(file, 1).contains(QStringLiteral("Smith")));
    }
}
