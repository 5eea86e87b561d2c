/*
 * Prints the report through QPrinter into a PDF, once on A4 and once on Letter, and checks that
 * the page has the paper's size and that its words keep clear of the edges. The examination is set
 * up once and serves both papers; the printer and the print object are new for each.
 */
#include "common/testkit/paper_checks.h"
#include "eog/main/eog_form.h"
#include "eog/tests/eog_print_fixture.h"

#include <QPageSize>
#include <QPrinter>

using namespace eogtest;

namespace {
class EOGPrintPaper : public EOGPrintFixture
{
};
} // namespace

TEST_F(EOGPrintPaper, TheReportLiesOnThePrintersPaperA4OrLetter)
{
    if (!HasPdfToText()) GTEST_SKIP() << "pdftotext is missing: run make deps";
    TfmEOG &form = Examined();
    const struct
    {
        QPageSize::PageSizeId Paper;
        // A4 is 210 x 297 mm, or 595 x 842 points after rounding; Letter is 8.5 x 11 inches of 72
        // points.
        double Width, Height; // points
    } papers[] = {{QPageSize::A4, 595, 842}, {QPageSize::Letter, 612, 792}};
    for (const auto &paper : papers) {
        const QString file = m_dir.filePath(QStringLiteral("paper-%1.pdf").arg(int(paper.Paper)));
        {
            // The inner block destroys the printer before the file is read below, so the PDF is
            // complete by then.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            printer.setPageSize(QPageSize(paper.Paper));
            TEOGPrint print;
            print.SetRecord(form.Record());
            print.SetSource(&form.PrintSource());
            EXPECT_EQ(PrintToPrinter(print, printer, false,
                                     [&](TCheckPrint &) {
                                         print.PrintPage();
                                         // False ends the job after this page, hence the expected
                                         // count of 1.
                                         return false;
                                     }),
                      1);
        }
        const QSizeF size = PdfPageSize(file);
        EXPECT_NEAR(size.width(), paper.Width, 1);
        EXPECT_NEAR(size.height(), paper.Height, 1);
        // Nothing a printer would cut: every word at least 5 mm inside the paper's edges.
        EXPECT_EQ(WordsOffThePaper(file, 5), QStringList()) << "paper " << int(paper.Paper);
        const QString text = PdfText(file);
        EXPECT_TRUE(text.contains(QStringLiteral("Saccades at markers:"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Smith"))) << text.toStdString();
    }
}
