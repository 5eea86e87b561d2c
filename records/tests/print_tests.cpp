/*
 * Checks the print object from page geometry over the drawn header, fonts, tables and wrapped text
 * to its CSV files, the CSV options dialog and the choice of printer and paper. SetupPage turns a
 * page rectangle, a target kind and the margins into a pixel frame and plot area; a canvas is set
 * after it, and the drawing calls work from both. Results are read back as pixels, as text of a
 * PDF or as lines of a file. The tests share process-wide state, namely the format settings, the
 * system configuration, the base folder and the clock, which the fixture sets before each test and
 * puts back after it.
 */
#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/config_ini_scope.h"
#include "common/testkit/paper_checks.h"
#include "common/testkit/test_printers.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"
#include "platform/paths/paths.h"
#include "platform/testkit/files.h"
#include "platform/testkit/format_settings_restorer.h"
#include "platform/testkit/pdf_text.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"
#include "records/print/check_print.h"
#include "records/print/csv_opt_form.h"
#include "records/print/csv_text_field.h"
#include "records/print/print_dialog_controls.h"
#include "records/print/print_targets.h"
#include "records/testkit/sample_print_header.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Ten pixels per millimetre of an A4 page (210 x 297 mm), so expected positions can be worked out
// by hand: a margin of 20 mm ends at pixel 200.
constexpr int kPageWidth = 2100;
constexpr int kPageHeight = 2970;

// qGray weighs the colours, so pure red comes to 255 x 11 / 32 = 87 and counts as dark. Red left
// over on a page that was not cleared is therefore found as ink.
bool Dark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// Exact comparison: a pixel tinted by smoothing is not white, though it may be too light for Dark
// as well. The tests use it where nothing at all may have been drawn.
bool White(const QImage &image, int x, int y)
{
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

// The smallest rectangle holding every dark pixel of the area; empty when there is none.
QRect DarkBounds(const QImage &image, const QRect &area)
{
    QRect bounds;
    // bottom() and right() of a QRect are the last row and column inside it, hence <=. Uniting
    // with the empty start rectangle gives the first pixel itself, so the origin does not slip
    // into the result. The area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Dark(image, x, y)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Cuts the last line end off before splitting, so "a CR LF b CR LF" gives two entries without an
// empty third. Only CR LF separates: a lone LF stays inside its entry and makes a comparison fail.
// An empty file gives one empty entry.
QStringList FileLines(const QString &path)
{
    QString text = QString::fromUtf8(ReadBytes(path));
    if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// Takes the first match from the top. Without a match the result is empty, so a following
// contains() fails with a message instead of needing a check of its own.
QString LineWith(const QString &text, const QString &part)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(part)) return line;
    return QString();
}

// Known date formats, a fixed clock, no system configuration unless a test opens one; all of
// it put back afterwards.
class PrintTest : public TempFolderTest
{
protected:
    // Gives every test the same surroundings. The separators and date formats decide the expected
    // header and CSV texts, and a null SysIni makes a print object start from its built-in
    // defaults until OpenSysIni is called.
    void SetUp() override
    {
        // A fatal failure in the base SetUp ends this one too, because everything below relies on
        // the temporary folder being there.
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        TFormatSettings &s = FormatSettings();
        s.DecimalSeparator = QLatin1Char('.');
        s.DateSeparator = QLatin1Char('/');
        s.TimeSeparator = QLatin1Char(':');
        s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        s.LongTimeFormat = QStringLiteral("hh:nn:ss");
        TGeneralData &g = GeneralData();
        // Both values must be saved before they are overwritten, since TearDown writes them back
        // for whatever runs next in the process.
        m_savedSysIni = g.SysIni;
        m_savedBasePath = g.BasePath;
        g.SysIni = nullptr;
        g.BasePath = m_dir.path();
        m_clock.SetNow(kNow);
    }

    // The configuration scope ends first and the saved pointer is assigned after it, so the
    // pointer found in SetUp is the one that remains, whatever the scope leaves behind.
    void TearDown() override
    {
        m_sysIni.reset();
        GeneralData().SysIni = m_savedSysIni;
        GeneralData().BasePath = m_savedBasePath;
    }

    // emplace destroys the scope of an earlier call before it builds the new one, so a loop can
    // open one configuration after another. A TCheckPrint takes its CSV settings when it is
    // created; call this before creating the object that is to see them.
    void OpenSysIni(const QByteArray &content)
    {
        m_sysIni.emplace(&TGeneralData::SysIni, Path(QStringLiteral("diroduro.ini")), content);
    }

    // Reads the file from disk while the configuration is still open, so a test using it also
    // shows that a setter has written its value through.
    QString SysIniText() const { return QString::fromUtf8(ReadBytes(Path(QStringLiteral("diroduro.ini")))); }

    // One header page of p into a 2100 x 2970 image that was red before.
    QImage RenderHeader(TCheckPrint &p)
    {
        QImage image = CreatePageImage(kPageWidth, kPageHeight);
        // A colour the page never uses: if printing did not clear the whole page, the corners
        // would still be red and the White checks would fail.
        image.fill(Qt::red);
        PrintToImage(p, image, p.Veterinary, [](TCheckPrint &print) {
            print.PrintHeader();
            // False says that no page follows. The PDF tests return true as long as they want
            // another one.
            return false;
        });
        return image;
    }

    // Date and time add up because a TDateTime counts days, with the time of day as the fraction.
    // The header prints this moment, 05/03/2024 14:07:09.
    const TDateTime kNow = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    TTestClock m_clock;
    // Declared after m_clock, so it is built on a finished clock and gone before that clock is
    // destroyed.
    TScopedClock m_clockScope{m_clock};

private:
    // As a member it is built before SetUp changes the formats and destroyed after TearDown, so it
    // spans all the changes a test makes.
    TFormatSettingsRestorer m_settings;
    TExtInifile *m_savedSysIni = nullptr;
    QString m_savedBasePath;
    std::optional<TScopedConfigIni> m_sysIni;
};

// A print object drawing on a 2100 x 2970 page image for the test's lifetime.
class PrintCanvasTest : public PrintTest
{
protected:
    // The order counts: the painter needs the finished image, and the page is set up before the
    // canvas is attached. Afterwards p has a line height, which is 0 on an object without canvas,
    // so tests can measure text at once.
    void SetUp() override
    {
        PrintTest::SetUp();
        m_image = CreatePageImage(kPageWidth, kPageHeight);
        m_painter.emplace(&m_image);
        p.SetupPage(QRect(0, 0, kPageWidth, kPageHeight), nullptr, okA4Bitmap, false);
        p.SetCanvas(&*m_painter);
    }

    // Takes the canvas from p before the painter is destroyed, so that p does not keep a pointer
    // to a dead painter. Both steps do no harm when Image() has already done them.
    void TearDown() override
    {
        p.SetCanvas(nullptr);
        m_painter.reset();
        PrintTest::TearDown();
    }

    // Ends painting so the image can be read.
    const QImage &Image()
    {
        // Call this once all drawing is done: from here on p has no canvas, and a later drawing
        // call would not reach the image. The reference stays valid for the rest of the test, as
        // the image belongs to the fixture.
        p.SetCanvas(nullptr);
        m_painter.reset();
        return m_image;
    }

    TCheckPrint p;

private:
    // Stands before the painter so that members, destroyed in reverse order, end the painting
    // before the image goes.
    QImage m_image;
    std::optional<QPainter> m_painter;
};

} // namespace

// ---- page geometry ----

TEST(PrintGeometry, A4BitmapOfTwentyOneHundredPixels)
{
    TPrintObj p;
    // 2100 pixels over 21 cm and 2970 over 29.7 cm both make 100 pixels per centimetre, or 10 per
    // millimetre.
    p.SetupPage(QRect(0, 0, kPageWidth, kPageHeight), nullptr, okA4Bitmap, false);
    EXPECT_EQ(p.PixPerCmX, 100);
    EXPECT_EQ(p.PixPerCmY, 100);
    EXPECT_FLOAT_EQ(p.PageWidthMM, 210);
    EXPECT_FLOAT_EQ(p.PageHeightMM, 297);
    // Default margins 20, 10, 5, 10 mm.
    EXPECT_EQ(p.FrameLeft, 200);
    // The margins count in the order left, right, top, bottom. So the top lies at 5 x 10 = 50, the
    // right edge at 2100 - 100 = 2000 and the bottom at 2970 - 100 = 2870, which leaves a frame of
    // 1800 x 2820.
    EXPECT_EQ(p.FrameTop, 50);
    EXPECT_EQ(p.FrameRight, 2000);
    EXPECT_EQ(p.FrameBottom, 2870);
    EXPECT_EQ(p.FrameWidth, 1800);
    EXPECT_EQ(p.FrameHeight, 2820);
    // Plot area: 2 pixels in at the sides, round(0.0707 x 2970) = 210 below the frame top,
    // round(0.0168 x 2970) = 50 above the frame bottom.
    EXPECT_EQ(p.PlotX, 202);
    EXPECT_EQ(p.PlotY, 260);
    // 1800 less 2 pixels on either side is 1796. The height runs from 260 to 2870 - 50 = 2820, so
    // it is 2560; the footer line is drawn at that 2820.
    EXPECT_EQ(p.PlotWidth, 1796);
    EXPECT_EQ(p.PlotHeight, 2560);
    EXPECT_EQ(p.PlotRect, QRect(202, 260, 1796, 2560));

    // Takes effect at once, without a new SetupPage: right 2100 - 150 = 1950, top 200, bottom 2970
    // - 250 = 2720.
    p.SetMargins(10, 15, 20, 25);
    EXPECT_EQ(p.FrameLeft, 100);
    EXPECT_EQ(p.FrameRight, 1950);
    EXPECT_EQ(p.FrameTop, 200);
    EXPECT_EQ(p.FrameBottom, 2720);
    // The margins stay for the next page set-up.
    p.SetupPage(QRect(10, 20, kPageWidth, kPageHeight), nullptr, okA4Bitmap, true);
    // The frame moves with the page origin: 10 + 100 across and 20 + 200 down, still with the
    // margins of 10 and 20 mm set above.
    EXPECT_EQ(p.FrameLeft, 110);
    EXPECT_EQ(p.FrameTop, 220);
    EXPECT_TRUE(p.Veterinary);
}

TEST(PrintGeometry, ResolutionOfEachTarget)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // A PDF printer needs no device, yet it has a resolution that SetupPage can ask for.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
    printer.setResolution(600);

    // A bitmap has no resolution of its own, so its pixels are spread over A4: 794 / 21 = 37.8
    // gives 38, and a page wider than high counts 29.7 cm across. A printer's dots per inch are
    // divided by 2.54 instead: 300 gives 118.1 and so 118. The result is a whole number of pixels
    // per centimetre in each case.
    struct Case
    {
        QSize page;
        uint8_t kind;
        QPrinter *printer;
        float x, y;
    } cases[] = {
        {{2970, 2100}, okA4Bitmap, nullptr, 100, 100}, // landscape: 297 mm across
        {{794, 1123}, okA4Bitmap, nullptr, 38, 38},    // 96 dpi
        {{525, 743}, okA4Bitmap, nullptr, 25, 25},
        {{2480, 3508}, okPrinter, nullptr, 118, 118},  // no printer to ask: 300 dpi
        {{4960, 7016}, okPrinter, &printer, 236, 236}, // 600 / 2.54
    };
    for (const Case &c : cases) {
        TPrintObj p;
        p.SetupPage(QRect(QPoint(0, 0), c.page), c.printer, c.kind, false);
        EXPECT_EQ(p.PixPerCmX, c.x) << c.page.width();
        EXPECT_EQ(p.PixPerCmY, c.y) << c.page.width();
        EXPECT_EQ(p.OutputKind, c.kind);
    }

    // An unknown kind keeps the resolution it had.
    TPrintObj p;
    // The first set-up gives the 100 pixels per centimetre that the second one, with a kind it
    // does not know, has to keep. The page size still follows the new rectangle: 500 pixels are 5
    // cm, hence 50 mm.
    p.SetupPage(QRect(0, 0, kPageWidth, kPageHeight), nullptr, okA4Bitmap, false);
    p.SetupPage(QRect(0, 0, 500, 500), nullptr, 7, false);
    EXPECT_EQ(p.PixPerCmX, 100);
    EXPECT_FLOAT_EQ(p.PageWidthMM, 50);
}

TEST(PrintGeometry, ConversionsRoundHalvesToEven)
{
    // The halves used here are exact in binary (0.25, 0.75, 0.125, 0.375), so each product really
    // ends in .5 and the rounding rule alone decides. Rounding halves up would turn 2.5 into 3 and
    // 224.5 into 225.
    TPrintObj p;
    p.SetupPage(QRect(0, 0, kPageWidth, kPageHeight), nullptr, okA4Bitmap, false);
    EXPECT_EQ(p.A4ToPixX(25), 250);
    EXPECT_EQ(p.A4ToPixY(21), 210);
    EXPECT_EQ(p.A4ToPixX(0.25f), 2); // 2.5
    EXPECT_EQ(p.A4ToPixX(0.75f), 8); // 7.5
    EXPECT_EQ(p.A4ToPixY(0.25f), 2);
    EXPECT_EQ(p.A4ToPixY(0.75f), 8);
    // Frame conversions add the frame origin to the scaled length: 200 + 250 = 450 and 50 + 80 =
    // 130.
    EXPECT_EQ(p.A4ToFrameX(25), 450);
    EXPECT_EQ(p.A4ToFrameY(8), 130);
    EXPECT_EQ(p.RelToPlotWidth(0.125f), 224); // 224.5
    EXPECT_EQ(p.RelToPlotWidth(0.375f), 674); // 673.5
    EXPECT_EQ(p.RelToPlotHeight(0.5f), 1280);
    // Positions add the plot origin, widths and heights do not: 202 + 898 = 1100 and 260 + 640 =
    // 900, while half the height alone is 1280.
    EXPECT_EQ(p.RelToPlotX(0.5f), 1100);
    EXPECT_EQ(p.RelToPlotY(0.25f), 900);
    EXPECT_FLOAT_EQ(p.PlotHeightToRel(1280), 0.5f);
    EXPECT_FLOAT_EQ(p.PlotYToRel(900), 0.25f);
    EXPECT_EQ(p.MMToPixX(15), 150);
    // Counted from the plot area, unlike MMToPixX above, which gives a bare length: 202 + 100 =
    // 302 and 260 + 100 = 360.
    EXPECT_EQ(p.MmToX(10), 302);
    EXPECT_EQ(p.MmToY(10), 360);
    // Relative to the A4 sheet, 21 / 210 and 297 / 297, and independent of any page set-up, which
    // is why no object is needed.
    EXPECT_FLOAT_EQ(TPrintObj::MMToRelX(21), 0.1f);
    EXPECT_FLOAT_EQ(TPrintObj::MMToRelY(297), 1.0f);

    // 25 pixels per centimetre: 2.5 pixels a millimetre.
    p.SetupPage(QRect(0, 0, 525, 743), nullptr, okA4Bitmap, false);
    // 2.5 goes down to 2, 7.5 up to 8 and 12.5 down to 12: the even neighbour each time.
    EXPECT_EQ(p.MMToPixX(1), 2);
    EXPECT_EQ(p.MMToPixX(3), 8);
    EXPECT_EQ(p.MMToPixY(5), 12);
}

TEST(PrintGeometry, CreationLeavesTheFrameToTheNextSetUp)
{
    TCheckPrint p;
    EXPECT_EQ(p.OutputKind, okA4Bitmap);
    EXPECT_EQ(p.PixPerCmX, 5); // 100 x 10 / 210
    EXPECT_EQ(p.PixPerCmY, 3); // 100 x 10 / 297
    // The margin fields already hold their defaults, but the frame of the starting page of 100
    // pixels ignores them and runs from 0 to 100. They count from the next SetupPage on, so code
    // must not rely on the frame before that call.
    EXPECT_EQ(p.FrameLeft, 0);
    EXPECT_EQ(p.FrameRight, 100);
    // 0.0707 x 100 = 7.07, measured from a frame top of 0.
    EXPECT_EQ(p.PlotY, 7);
    EXPECT_EQ(p.MarginLeft, 20);
    EXPECT_EQ(p.MarginRight, 10);
    EXPECT_EQ(p.MarginTop, 5);
    EXPECT_EQ(p.MarginBottom, 10);
    EXPECT_EQ(p.Orientation, 0);
    EXPECT_EQ(p.PrintFont.family(), QStringLiteral("Arial"));
    EXPECT_EQ(p.PrintFont.pointSize(), 8);
    EXPECT_FALSE(p.PrintFont.bold());
    // The object starts without a canvas; the font calls check for that and then do nothing, as
    // FontsFollowTheTargetResolution shows.
    EXPECT_EQ(p.GetCanvas(), nullptr);
    EXPECT_TRUE(p.ShowElectrode);
    EXPECT_FALSE(p.ShowPupilSize);
    EXPECT_EQ(p.GridStyle, 4);
    EXPECT_FALSE(p.CsvOpen);
    EXPECT_TRUE(p.PagePrefix.isEmpty());
}

TEST(PrintGeometry, ValueAndDateTexts)
{
    // Three significant digits rather than three decimals: 0.123456 keeps 0.123 but 12.345 only
    // 12.3. Zeros at the end are dropped, so 2 stays "2".
    EXPECT_EQ(TPrintObj::FormatValue(0.123456f), QStringLiteral("0.123"));
    EXPECT_EQ(TPrintObj::FormatValue(12.345f), QStringLiteral("12.3"));
    EXPECT_EQ(TPrintObj::FormatValue(2.0f), QStringLiteral("2"));
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0);
    EXPECT_EQ(TPrintObj::FormatDateText(true, t), QStringLiteral("2024-03-05 14:07"));
    EXPECT_EQ(TPrintObj::FormatDateText(false, t), QStringLiteral("2024-03-05"));
    // 0.5 is noon of day zero: a time without a date, which gives an empty text even when the time
    // is asked for.
    EXPECT_EQ(TPrintObj::FormatDateText(true, 0.5), QString());
}

// ---- the header page ----

TEST_F(PrintTest, HeaderPageInAnImage)
{
    TCheckPrint p;
    FillSampleHeader(p.Header);
    p.PageNumber = 1;
    const QImage image = RenderHeader(p);

    // The page is cleared, outside the frame too.
    EXPECT_TRUE(White(image, 10, 10));
    EXPECT_TRUE(White(image, 2090, 2960));
    // Punch mark at half the page height from 5 to 8 units.
    for (int x : {50, 65, 80})
        EXPECT_TRUE(Dark(image, x, 1485)) << x;
    // The mark is one pixel thick, so the rows directly above and below it have to be white.
    EXPECT_TRUE(White(image, 65, 1484));
    EXPECT_TRUE(White(image, 65, 1486));
    EXPECT_TRUE(White(image, 45, 1485));
    // Outer header box (200, 50)-(2000, 260): its outline covers up to 1999 and 259.
    EXPECT_TRUE(Dark(image, 200, 200));
    EXPECT_TRUE(White(image, 199, 200));
    EXPECT_TRUE(Dark(image, 1999, 200));
    EXPECT_TRUE(White(image, 2000, 200));
    EXPECT_TRUE(Dark(image, 1000, 50));
    EXPECT_TRUE(White(image, 1000, 49));
    EXPECT_TRUE(Dark(image, 300, 259));
    EXPECT_TRUE(White(image, 300, 260));
    // Logo cell closed at 25 units (x 450); title strip 8 units high (bottom line 129).
    EXPECT_TRUE(Dark(image, 450, 200));
    EXPECT_TRUE(White(image, 449, 200));
    EXPECT_TRUE(Dark(image, 1500, 129));
    EXPECT_TRUE(White(image, 1500, 131));
    // Footer line across the frame at the plot bottom (2820).
    EXPECT_TRUE(Dark(image, 201, 2820));
    EXPECT_TRUE(Dark(image, 1000, 2820));
    EXPECT_TRUE(Dark(image, 1998, 2820));
    EXPECT_TRUE(White(image, 1000, 2819));
    EXPECT_TRUE(White(image, 1000, 2821));
    EXPECT_TRUE(White(image, 150, 2820));
    // Footer texts one unit below it: left from the frame, right up to the frame, page centred.
    const QRect footer(0, 2826, kPageWidth, 44);
    // The footer band is searched in three parts, one for each text. Each part is asserted to hold
    // ink before its edges are compared, because the edges of an empty rectangle say nothing.
    const QRect left = DarkBounds(image, QRect(0, footer.y(), 600, footer.height()));
    ASSERT_FALSE(left.isEmpty());
    EXPECT_GE(left.left(), 200);
    EXPECT_LE(left.left(), 210);
    const QRect right = DarkBounds(image, QRect(1500, footer.y(), 600, footer.height()));
    ASSERT_FALSE(right.isEmpty());
    EXPECT_LE(right.right(), 2000);
    EXPECT_GE(right.right(), 1990);
    const QRect centre = DarkBounds(image, QRect(900, footer.y(), 400, footer.height()));
    ASSERT_FALSE(centre.isEmpty());
    // 1100 is the middle of the frame, (200 + 2000) / 2. The middle of the sheet would be 1050, so
    // the test tells the two kinds of centring apart.
    EXPECT_NEAR((centre.left() + centre.right()) / 2.0, 1100, 6);
    // One unit is 10 pixels here, so the text starts no higher than 2820 + 10.
    EXPECT_GE(centre.top(), 2830);
    // The plot area below the header stays empty.
    EXPECT_TRUE(DarkBounds(image, QRect(210, 300, 1780, 2500)).isEmpty());
    // Patient row 1 at 9 units (y 140) from x 45 units (650).
    const QRect patient = DarkBounds(image, QRect(640, 135, 500, 50));
    // The area searched starts 10 pixels left of the column, so text beginning too early would be
    // caught by the next check.
    ASSERT_FALSE(patient.isEmpty());
    EXPECT_GE(patient.left(), 650);
}

TEST_F(PrintTest, PrinterWithoutResolutionStillPrintsTheHeader)
{
    TCheckPrint p;
    FillSampleHeader(p.Header);
    QImage image = CreatePageImage(kPageWidth, kPageHeight);
    {
        QPainter painter(&image);
        // The target kind is a printer but there is none to ask, so 300 dots per inch are assumed,
        // although the page itself is the 2100-pixel one. The scale of the header therefore
        // differs from the bitmap test above.
        p.SetupPage(QRect(0, 0, kPageWidth, kPageHeight), nullptr, okPrinter, false);
        p.SetCanvas(&painter);
        p.PrintHeader();
        // The canvas is taken away while the painter still exists; p lives longer than the painter
        // of this block.
        p.SetCanvas(nullptr);
    }
    EXPECT_EQ(p.PixPerCmX, 118);
    // 20 mm at 118 pixels per centimetre: the frame starts at 236.
    EXPECT_EQ(p.FrameLeft, 236);
    EXPECT_TRUE(Dark(image, 236, 200));
    EXPECT_TRUE(White(image, 235, 200));
}

TEST_F(PrintTest, HeaderTextsInAPdf)
{
    if (!HasPdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    TCheckPrint p;
    FillSampleHeader(p.Header);
    const QString file = Path(QStringLiteral("header.pdf"));
    {
        // The writer lives in this block only, so the PDF is finished and closed before its text
        // is read.
        QPdfWriter writer(file);
        // 254 dots per inch are 100 per centimetre, the same scale as the 2100-pixel image.
        PreparePdfWriter(writer, 254);
        int page = 0;
        const int pages = PrintToPdf(p, writer, false, [&page](TCheckPrint &print) {
            ++page;
            // The second page anonymous, with a prefix before its number.
            print.Anonymous = page == 2;
            print.PagePrefix = page == 2 ? QStringLiteral("Series A") : QString();
            // Draws the header with the values the object has at this moment, so Anonymous and the
            // prefix must be set before. It also raises the page number, which is how "Page: 1"
            // and "Page: 2" come about without the test setting them.
            print.StartPage();
            return page < 2;
        });
        EXPECT_EQ(pages, 2);
    }
    // The birthday in June has not come by 05/03/2024, so the age is 2024 - 1950 - 1 = 73. The
    // print time comes from the fixed clock.
    const QString first = PdfText(file, 1);
    for (const char *text :
         {"Smith, Anna, 15/06/1950", "12345", "female/73", "05/03/2024 09:30:00", "Eye Clinic", "Main St 1, Town",
          "DAVIdidi", "ISCEV", "Dr. Who", "Patient:", "Examined:", "ID:", "Sex/Age:", "Operator:", "Electrode:", "DTL",
          "V6.2.0.1", "Printed: 05/03/2024 14:07:09", "Page: 1"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text << "\n" << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Pupil Size:")));
    EXPECT_FALSE(first.contains(QStringLiteral("Breed:")));

    // Anonymous printing stars both names, keeps only the year of birth and replaces the patient
    // number by a dash. The three negative checks look at the whole page, not only at the patient
    // row.
    const QString second = PdfText(file, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("*****, *****, 1950"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Series A, Page: 2"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("Smith")));
    EXPECT_FALSE(second.contains(QStringLiteral("12345")));
    EXPECT_FALSE(second.contains(QStringLiteral("15/06/1950")));
    EXPECT_TRUE(LineWith(PdfText(file, 2, true), QStringLiteral("ID:")).contains(QStringLiteral(" - ")));
}

TEST_F(PrintTest, ElectrodeColumnRows)
{
    if (!HasPdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    // The breed moves up into the first free row: beside "Examined" when no pupil size is shown,
    // beside "ID" when it is. With the electrode switched off the whole column goes, so neither
    // pupil size nor breed appears even when both are asked for.
    struct Case
    {
        bool electrode, pupil, veterinary;
        const char *row2; // label expected in the "Examined" row, or none
        const char *row3; // in the "ID" row
    } cases[] = {
        {true, false, true, "Breed:", nullptr},      {true, true, true, "Pupil Size:", "Breed:"},
        {true, true, false, "Pupil Size:", nullptr}, {true, false, false, nullptr, nullptr},
        {false, true, true, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        TCheckPrint p;
        FillSampleHeader(p.Header);
        p.ShowElectrode = c.electrode;
        p.ShowPupilSize = c.pupil;
        const QString file = Path(QStringLiteral("rows.pdf"));
        {
            QPdfWriter writer(file);
            PreparePdfWriter(writer, 254);
            EXPECT_EQ(PrintToPdf(p, writer, c.veterinary,
                                 [](TCheckPrint &print) {
                                     print.PrintHeader();
                                     return false;
                                 }),
                      1);
        }
        const QString text = PdfText(file, 1, true);
        const QString trace = QStringLiteral("%1%2%3\n").arg(c.electrode).arg(c.pupil).arg(c.veterinary) + text;
        EXPECT_EQ(text.contains(QStringLiteral("Electrode:")), c.electrode) << trace.toStdString();
        const QString row2 = LineWith(text, QStringLiteral("Examined:"));
        const QString row3 = LineWith(text, QStringLiteral("ID:"));
        if (c.row2) {
            EXPECT_TRUE(row2.contains(QString::fromUtf8(c.row2))) << trace.toStdString();
        }
        if (c.row3) {
            EXPECT_TRUE(row3.contains(QString::fromUtf8(c.row3))) << trace.toStdString();
        }
        // With no label expected, the whole page is searched, since the text could also have
        // landed in another row.
        if (!c.row2 && !c.row3) {
            EXPECT_FALSE(text.contains(QStringLiteral("Breed:"))) << trace.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Pupil Size:"))) << trace.toStdString();
        }
        if (c.row2 && c.pupil) {
            EXPECT_TRUE(row2.contains(QStringLiteral("7 mm")));
        }
        if (c.veterinary && c.electrode) {
            EXPECT_TRUE(text.contains(QStringLiteral("Beagle")));
        }
    }
}

TEST_F(PrintTest, SexAndAgeTexts)
{
    if (!HasPdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    // A birth date of 0 leaves the part after the slash empty. Under a year the age is given in
    // days: the second birth date is the fixed clock's moment less 200. A birth on 1 January 2004
    // makes 20 years by March 2024. A sex letter without a word of its own is printed as it is.
    struct Case
    {
        QChar sex;
        TDateTime birth;
        const char *expected;
    } cases[] = {
        {QLatin1Char(' '), 0, "-/"},
        {QLatin1Char('M'), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0) - 200, "male/200 days"},
        {QLatin1Char('F'), EncodeDate(2004, 1, 1), "female/20"},
        {QLatin1Char('C'), EncodeDate(2004, 1, 1), "male castrated/20"},
        {QLatin1Char('S'), EncodeDate(2004, 1, 1), "female spayed/20"},
        {QLatin1Char('X'), EncodeDate(2004, 1, 1), "X/20"},
    };
    const QString file = Path(QStringLiteral("sex.pdf"));
    TCheckPrint p;
    FillSampleHeader(p.Header);
    {
        QPdfWriter writer(file);
        PreparePdfWriter(writer, 254);
        size_t page = 0;
        // The cases share one document, one page each, so case i is read from page i + 1 below.
        // The index is raised only after the page is printed, and the comparison then tells
        // whether a case is left.
        const int pages = PrintToPdf(p, writer, false, [&](TCheckPrint &print) {
            print.Header.Sex = cases[page].sex;
            print.Header.BirthDate = cases[page].birth;
            print.StartPage();
            return ++page < std::size(cases);
        });
        EXPECT_EQ(pages, int(std::size(cases)));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString row = LineWith(PdfText(file, int(i) + 1, true), QStringLiteral("Sex/Age:"));
        // "Sex/Age:" has eight characters; what follows them up to the line end is the value. The
        // comparison is exact, so this row may hold no second label to its right.
        const QString value = row.mid(row.indexOf(QStringLiteral("Sex/Age:")) + 8).trimmed();
        EXPECT_EQ(value, QString::fromUtf8(cases[i].expected)) << i;
    }
    // No birth date: the patient line is the name alone.
    const QString patientRow = LineWith(PdfText(file, 1, true), QStringLiteral("Patient:"));
    EXPECT_TRUE(patientRow.contains(QStringLiteral("Smith, Anna"))) << patientRow.toStdString();
    EXPECT_FALSE(patientRow.contains(QStringLiteral("Smith, Anna,"))) << patientRow.toStdString();
    // A blank sex is stored as "-" from then on.
    TCheckPrint blank;
    blank.Header.Sex = QLatin1Char(' ');
    // Printing changes the header data itself, not just the text drawn: code that reads Sex after
    // a page sees the dash.
    RenderHeader(blank);
    EXPECT_EQ(blank.Header.Sex, QLatin1Char('-'));
}

TEST_F(PrintTest, PrinterTargetPrintsAtItsResolution)
{
    if (!HasPdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    const QString file = Path(QStringLiteral("printer.pdf"));
    TCheckPrint p;
    FillSampleHeader(p.Header);
    {
        // The printer must be gone before the file is read. Its 300 dots per inch make the 118
        // pixels per centimetre checked below.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setResolution(300);
        EXPECT_EQ(PrintToPrinter(p, printer, false,
                                 [](TCheckPrint &print) {
                                     print.StartPage();
                                     return false;
                                 }),
                  1);
    }
    EXPECT_EQ(p.PixPerCmX, 118);
    EXPECT_EQ(p.OutputKind, okPrinter);
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Page: 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Smith, Anna, 15/06/1950")));
}

TEST_F(PrintTest, LogoCell)
{
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(Path(QStringLiteral("oem.png"))));
    // Not square on purpose: when all corners of the logo square turn blue, the picture was
    // stretched without keeping its proportions.
    QImage blue(10, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(Path(QStringLiteral("program.png"))));
    WriteBytes(Path(QStringLiteral("broken.bmp")), "not an image");

    // The logo square: side 100, top 140, left 200 + 125 - 50.
    const QRect square(275, 140, 100, 100);
    enum Drawn { Oem, Empty, Maker };
    // The logo set in the program wins over the one in the configuration, as the second case
    // shows: blue, not red. A file that does not exist leads to the maker's emblem, but one that
    // exists and is no picture leaves the cell empty.
    struct Case
    {
        QString configLogo;
        QString programLogo;
        Drawn drawn;
        QRgb fill;
    } cases[] = {
        {Path(QStringLiteral("oem.png")), QString(), Oem, qRgb(255, 0, 0)},
        {Path(QStringLiteral("oem.png")), Path(QStringLiteral("program.png")), Oem, qRgb(0, 0, 255)},
        {Path(QStringLiteral("broken.bmp")), QString(), Empty, 0},
        {Path(QStringLiteral("missing.png")), Path(QStringLiteral("missing2.png")), Maker, 0},
        {QString(), QString(), Maker, 0},
    };
    for (const Case &c : cases) {
        // Opened before the object is created, so that the object meets this case's configuration
        // from the start.
        OpenSysIni("[OEM]\r\nLogo=" + c.configLogo.toUtf8() + "\r\n");
        TCheckPrint p;
        p.ShowOEMLogo = !c.programLogo.isEmpty();
        p.OEMLogo = c.programLogo;
        const QImage image = RenderHeader(p);
        const std::string trace = c.configLogo.toStdString() + " " + c.programLogo.toStdString();
        const QRect ink = DarkBounds(image, square);
        switch (c.drawn) {
        case Oem:
            // Stretched over the whole square.
            for (const QPoint &pt : {square.topLeft(), square.center(), square.bottomRight()})
                EXPECT_EQ(image.pixel(pt), c.fill) << trace << " " << pt.x();
            break;
        case Empty: EXPECT_TRUE(ink.isEmpty()) << trace; break;
        case Maker:
            // The maker's emblem with its name line under it, within the square.
            EXPECT_FALSE(ink.isEmpty()) << trace;
            EXPECT_GT(ink.height(), 80) << trace;
            EXPECT_GT(ink.width(), 60) << trace;
            break;
        }
        // Points just outside the square, whose last column is 374 and last row 239: nothing may
        // spill to the left, to the right or below.
        EXPECT_TRUE(White(image, 274, 190)) << trace;
        EXPECT_TRUE(White(image, 375, 190)) << trace;
        EXPECT_TRUE(White(image, 325, 241)) << trace;
    }
}

// ---- fonts, alignment, the current line ----

TEST_F(PrintCanvasTest, FontsFollowTheTargetResolution)
{
    EXPECT_EQ(p.PrintFont.pointSize(), 8);
    // Taken now, with the 8 points the object starts with, because the font is changed further
    // down.
    const int lineAt254 = p.LineHeight;
    const int widthAt254 = p.TextWidth(QStringLiteral("Electrophysiology"));

    QImage screenImage(794, 1123, QImage::Format_RGB32);
    // 3780 dots per metre are 96 per inch. The font takes its scale from the painter's device: 8
    // points are 8 x 96 / 72 = 10.7 pixels here but 28.2 at 254 dots per inch. Both are rounded to
    // whole pixels, hence the tolerances.
    screenImage.setDotsPerMeterX(3780);
    screenImage.setDotsPerMeterY(3780);
    TCheckPrint screen;
    QPainter painter(&screenImage);
    screen.SetupPage(screenImage.rect(), nullptr, okA4Bitmap, false);
    screen.SetCanvas(&painter);
    // The same 8 points are 254/96 times as many pixels on the finer page.
    EXPECT_NEAR(double(lineAt254) / screen.LineHeight, 254.0 / 96, 0.3);
    EXPECT_NEAR(double(widthAt254) / screen.TextWidth(QStringLiteral("Electrophysiology")), 254.0 / 96, 0.2);
    // The painter is declared after the print object and so destroyed before it; the canvas has to
    // be taken away first.
    screen.SetCanvas(nullptr);

    // The second argument selects the unit of the size. With 0 it is a share of the plot width:
    // 0.01 x 1796 = 17.96, so 18 pixels.
    p.SetTextFont(fsBold, 0, 0.01f); // 1 % of the plot width
    EXPECT_EQ(p.PrintFont.pixelSize(), 18);
    EXPECT_TRUE(p.PrintFont.bold());
    EXPECT_TRUE(p.GetCanvas()->font().bold());
    p.SetTextFont(0, 1, 3); // 3 A4 units
    EXPECT_EQ(p.PrintFont.pixelSize(), 30);
    EXPECT_FALSE(p.PrintFont.bold());
    EXPECT_GE(p.LineHeight, 30);
    EXPECT_LE(p.LineHeight, 40);
    // With the unit code 9 the size 3 is not read as A4 units: the font gets 11 pixels instead of
    // 30.
    p.SetTextFont(0, 9, 3);
    EXPECT_EQ(p.PrintFont.pixelSize(), 11);

    p.SetFontSizeStyle(12, fsItalic);
    EXPECT_EQ(p.PrintFont.pointSize(), 12);
    EXPECT_TRUE(p.GetCanvas()->font().italic());
    // Changes PrintFont only. The canvas keeps the 12 points until the next call that hands the
    // font over, here SetFontStyle.
    p.SetFontNameSize(QStringLiteral("Courier New"), 10);
    EXPECT_EQ(p.GetCanvas()->font().pointSize(), 12); // the canvas takes it later
    // The style goes to the canvas alone, so PrintFont stays regular and RestoreFont can bring the
    // canvas back to it.
    p.SetFontStyle(fsBold);
    EXPECT_EQ(p.GetCanvas()->font().pointSize(), 10);
    EXPECT_TRUE(p.GetCanvas()->font().bold());
    EXPECT_FALSE(p.PrintFont.bold());
    p.RestoreFont();
    EXPECT_FALSE(p.GetCanvas()->font().bold());

    // Without a canvas nothing changes.
    TCheckPrint bare;
    // Text cannot be measured without a canvas, so the call leaves the font alone and the line
    // height at 0.
    bare.SetTextFont(fsBold, 2, 20);
    EXPECT_EQ(bare.PrintFont.pointSize(), 8);
    EXPECT_EQ(bare.LineHeight, 0);
}

TEST_F(PrintTest, TextAlignment)
{
    // Horizontal codes: 0 starts at the point, 1 ends there, 2 is centred on it. Vertical codes: 0
    // hangs below the point, 1 stands above it, 2 is centred. Each case moves away from the page
    // edges so that no text is cut off.
    struct Case
    {
        uint8_t h, v;
        QPoint at;
    } cases[] = {
        {0, 0, {500, 500}}, {1, 0, {1500, 500}}, {2, 0, {1000, 500}}, {0, 1, {500, 1500}}, {0, 2, {500, 1500}}};
    for (const Case &c : cases) {
        QImage image = CreatePageImage(kPageWidth, kPageHeight);
        TCheckPrint p;
        int lineHeight = 0;
        PrintToImage(p, image, false, [&](TCheckPrint &print) {
            // Five A4 units are a font of 50 pixels, large enough for the few pixels of blank
            // beside a letter to be told from a wrong alignment.
            print.SetTextFont(0, 1, 5);
            // Carried out of the call-back because the line height exists only once the page is
            // set up and the font chosen.
            lineHeight = print.LineHeight;
            print.SetTextAlign(c.h, c.v);
            print.TextOutAligned(c.at.x(), c.at.y(), QStringLiteral("HHHH"));
            return false;
        });
        // No header was printed, so the text is the only ink and the whole page can be searched.
        const QRect ink = DarkBounds(image, QRect(0, 0, kPageWidth, kPageHeight));
        ASSERT_FALSE(ink.isEmpty());
        const std::string where = std::to_string(c.h) + "/" + std::to_string(c.v);
        if (c.h == 0) {
            EXPECT_NEAR(ink.left(), c.at.x() + 4, 5) << where;
        } else if (c.h == 1) {
            EXPECT_NEAR(ink.right(), c.at.x() - 4, 5) << where;
        } else {
            EXPECT_NEAR((ink.left() + ink.right()) / 2.0, c.at.x(), 3) << where;
        }
        // Capitals fill the cell from a little below its top to the base line.
        if (c.v == 0) {
            EXPECT_GT(ink.top(), c.at.y()) << where;
            EXPECT_LT(ink.bottom(), c.at.y() + lineHeight) << where;
        }
        if (c.v == 1) {
            EXPECT_LT(ink.bottom(), c.at.y()) << where;
        }
        if (c.v == 2) {
            EXPECT_LT(ink.top(), c.at.y()) << where;
            EXPECT_GT(ink.bottom(), c.at.y()) << where;
        }
    }
}

TEST_F(PrintCanvasTest, HeaderLeavesTheAlignmentItFound)
{
    FillSampleHeader(p.Header);
    const std::pair<uint8_t, uint8_t> alignments[] = {{0, 0}, {1, 2}, {2, 1}};
    for (const auto &[h, v] : alignments) {
        // The header sets alignments of its own, such as the centred page number, and has to put
        // back the one it met. Three different pairs are used, so a header that simply reset to a
        // fixed pair would fail.
        p.SetTextAlign(h, v);
        p.PrintHeader();
        EXPECT_EQ(p.HAlign, h);
        EXPECT_EQ(p.VAlign, v);
    }
    // Body text after the header starts at its point instead of being centred on it.
    p.SetTextAlign(0, 0);
    p.PrintHeader();
    p.SetTextFont(0, 1, 5);
    p.TextOutAligned(500, 1500, QStringLiteral("HHHHHHHH"));
    // The area starts 200 pixels left of the point. Text still centred on 500 would spread into it
    // and make the left edge smaller than 500.
    const QRect ink = DarkBounds(Image(), QRect(300, 1400, 1500, 300));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 500);
}

TEST_F(PrintCanvasTest, CurrentLineAndRoomLeft)
{
    const int lh = p.LineHeight;
    ASSERT_GT(lh, 0);
    // The first argument selects the unit: with 0 the value is a share of the plot height, 260 +
    // 0.5 x 2560 = 1540.
    p.SetPrintY(0, 0.5f);
    EXPECT_EQ(p.PrintY, 1540);
    EXPECT_FLOAT_EQ(p.PrintYRel, 0.5f);
    // Room means strictly more than what is asked for: with 0.5 left, 0.4 fits and 0.5 does not,
    // and with 1280 pixels left 1279 fit but 1280 do not.
    EXPECT_TRUE(p.HasRoomRel(0.4f));
    EXPECT_FALSE(p.HasRoomRel(0.5f));
    EXPECT_TRUE(p.HasRoomPix(1279)); // 260 + 2560 - 1540 = 1280 left
    EXPECT_FALSE(p.HasRoomPix(1280));
    // Unit 1 counts whole millimetres: 12.4 becomes 12 and so 260 + 120 = 380. PrintY and
    // PrintYRel are set together and have to agree.
    p.SetPrintY(1, 12.4f); // 12 mm below the plot top
    EXPECT_EQ(p.PrintY, 380);
    EXPECT_FLOAT_EQ(p.PrintYRel, 120.0f / 2560);
    // An unknown unit leaves the line where it is.
    p.SetPrintY(2, 0.9f);
    EXPECT_EQ(p.PrintY, 380);
    p.NewLine();
    EXPECT_EQ(p.PrintY, 380 + lh);
    p.NewLineAndHalf();
    // Whole-number arithmetic: a line height of 33 advances by 33 x 15 / 10 = 49, not 49.5.
    EXPECT_EQ(p.PrintY, 380 + lh + lh * 15 / 10);
    EXPECT_FLOAT_EQ(p.PrintYRel, p.PlotYToRel(p.PrintY));

    // The line stays once the next would start at the frame bottom.
    p.PrintY = p.FrameBottom - lh;
    p.NewLine();
    EXPECT_EQ(p.PrintY, p.FrameBottom - lh);
    p.PrintY = p.FrameBottom - lh - 1;
    p.NewLine();
    EXPECT_EQ(p.PrintY, p.FrameBottom - 1);

    // (footer line - PrintY - 10) div LineHeight: the lines end above the footer line (the plot
    // area's bottom), whose texts lie below it inside the frame.
    const int footerLine = p.PlotY + p.PlotHeight;
    ASSERT_LT(footerLine, p.FrameBottom);
    for (const auto &[room, lines] :
         std::initializer_list<std::pair<int, int>>{{10 * lh + lh - 1, 10}, {10 * lh, 10}, {10 * lh - 1, 9}}) {
        // Solves the formula for PrintY, so that exactly "room" pixels are left. Ten line heights
        // hold ten lines, one pixel less holds nine, and a rest of nearly a whole line adds none.
        p.PrintY = footerLine - 10 - room;
        EXPECT_EQ(p.GetLinesLeft(), lines) << room;
    }
    // Room above the frame bottom but not above the footer line holds no line.
    p.PrintY = footerLine - 10 - lh + 1;
    EXPECT_EQ(p.GetLinesLeft(), 0);
    // No font yet: no line height and no lines.
    TCheckPrint bare;
    // The line height is the divisor in the count, so the value 0 of an object without a font
    // needs an answer of its own.
    EXPECT_EQ(bare.GetLinesLeft(), 0);
}

TEST_F(PrintCanvasTest, StartPageCountsAndMovesToThePlotTop)
{
    p.PageNumber = 3;
    // Moves the line away from the top first; otherwise the return to PlotY would prove nothing.
    p.SetPrintY(0, 0.7f);
    p.StartPage();
    EXPECT_EQ(p.PageNumber, 4);
    EXPECT_EQ(p.PrintY, p.PlotY);
    EXPECT_FLOAT_EQ(p.PrintYRel, 0);
    EXPECT_TRUE(Dark(Image(), 200, 200)); // the header frame
}

TEST_F(PrintCanvasTest, ColumnsAndTables)
{
    // Shares of the plot width, counted from its left edge: 202 + 0.5 x 1796 = 1100 and 202 + 1796
    // = 1998. The stops not given are set to 0, so none remains from an earlier, longer list.
    p.SetColumns(0, {0, 0.5f, 1});
    EXPECT_EQ(p.Columns[0], 202);
    EXPECT_EQ(p.Columns[1], 1100);
    EXPECT_EQ(p.Columns[2], 1998);
    for (size_t i = 3; i < 32; ++i)
        EXPECT_EQ(p.Columns[i], 0) << i;
    // Whole millimetres again: 20.6 is rounded to 21, which gives 202 + 210 = 412 and not 408.
    p.SetColumns(1, {10, 20.6f});
    EXPECT_EQ(p.Columns[0], 302);
    EXPECT_EQ(p.Columns[1], 412);
    EXPECT_EQ(p.Columns[2], 0);
    // There are 32 stops; a longer list is cut there. The last one is 202 + 0.25 x 1796 = 651.
    p.SetColumns(0, std::vector<float>(40, 0.25f));
    EXPECT_EQ(p.Columns[31], 651);

    // Without a call-back: nothing printed, the line where it was.
    p.SetPrintY(0, 0.5f);
    EXPECT_FLOAT_EQ(p.PrintTable(3, 4, 1, 2, 0.1f, 0), 0.5f);
    EXPECT_EQ(p.PrintY, 1540);

    p.SetColumns(0, {0, 0.3f, 0.6f});
    struct Cell
    {
        int row, col;
        bool bold;
    };
    std::vector<Cell> cells;
    // Rows and columns count from 1. The call-back also notes the canvas font, which shows that
    // bold is switched on before the text of a cell is asked for.
    p.OnGetCell = [&cells](TCheckPrint *sender, int row, int col, QString &text) {
        cells.push_back({row, col, sender->GetCanvas()->font().bold()});
        text = QStringLiteral("R%1C%2").arg(row).arg(col);
    };
    const int lh = p.LineHeight;
    // Three columns and four rows, with the first column and the first two rows in bold. The table
    // starts at 0.1 of the plot height, apart from the current line, and returns the relative
    // position below its last row.
    const float after = p.PrintTable(3, 4, 1, 2, 0.1f, 0);
    const int top = 260 + 256; // 0.1 of the plot height
    EXPECT_FLOAT_EQ(after, p.PlotYToRel(top + 4 * lh));
    EXPECT_EQ(p.PrintY, 1540); // put back
    ASSERT_EQ(cells.size(), 12u);
    for (size_t i = 0; i < cells.size(); ++i) {
        // The cells come row by row from left to right: index 4 is row 4 / 3 + 1 = 2 and column 4
        // % 3 + 1 = 2.
        EXPECT_EQ(cells[i].row, int(i / 3) + 1);
        EXPECT_EQ(cells[i].col, int(i % 3) + 1);
        EXPECT_EQ(cells[i].bold, cells[i].row <= 2 || cells[i].col <= 1) << i;
    }
    // More columns than stops: only the 32 stops get cells.
    cells.clear();
    // Stops far down the page and to the right keep this second table out of the areas searched
    // below.
    p.SetColumns(0, std::vector<float>(32, 0.9f));
    p.PrintTable(40, 1, 0, 0, 0.9f, 0);
    EXPECT_EQ(cells.size(), 32u);

    const QImage &image = Image();
    EXPECT_FALSE(DarkBounds(image, QRect(202, top, 200, lh)).isEmpty());          // R1C1
    // The second stop lies at 202 + 0.3 x 1796 = 740.8, so 741, and the fourth row three line
    // heights below the top.
    EXPECT_FALSE(DarkBounds(image, QRect(741, top + 3 * lh, 200, lh)).isEmpty()); // R4C2
    EXPECT_TRUE(DarkBounds(image, QRect(202, top + 4 * lh + 2, 1500, 2 * lh)).isEmpty());
}

// ---- word wrap and text blocks ----

TEST_F(PrintCanvasTest, WrapTextToWidth)
{
    QStringList lines;
    bool hasTitle = false;
    int x = 0;
    // A title gets a colon and a line of its own, reported through hasTitle. Without text the list
    // ends there; with text an empty line closes the block, as the third call shows.
    p.WrapTextToWidth(0, QString(), 0, 1, QStringLiteral("Diagnosis"), lines, hasTitle, x);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Diagnosis:")});
    EXPECT_TRUE(hasTitle);
    // The same variables go in again: every call has to reset the list and the flag left by the
    // one before.
    p.WrapTextToWidth(0, QString(), 0, 1, QString(), lines, hasTitle, x);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(hasTitle);
    p.WrapTextToWidth(1, QStringLiteral("short\nsecond"), 10, 100, QStringLiteral("Result"), lines, hasTitle, x);
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Result:"), QStringLiteral("short"), QStringLiteral("second"), QString()}));
    // In millimetres the block starts at 202 + 10 x 10. x is handed back because PrintTextLines
    // needs it as a start position.
    EXPECT_EQ(x, 302);

    // Fractions that make the width a given number of pixels.
    const auto wrap = [&](const QString &text, int width) {
        p.WrapTextToWidth(0, text, 0, float(width - 1) / p.PlotWidth, QString(), lines, hasTitle, x);
        EXPECT_EQ(x, p.PlotX);
        return lines;
    };
    // Wide enough for two words and the blank behind them but not for the third. The blank at the
    // break is dropped from the line.
    const int words = p.TextWidth(QStringLiteral("alpha beta "));
    EXPECT_EQ(wrap(QStringLiteral("alpha beta gamma"), words + 2),
              (QStringList{QStringLiteral("alpha beta"), QStringLiteral("gamma"), QString()}));
    // Broken after a hyphen, a comma or a blank; a rest after a comma keeps its blank.
    EXPECT_EQ(wrap(QStringLiteral("well-known"), p.TextWidth(QStringLiteral("well-known")) - 1),
              (QStringList{QStringLiteral("well-"), QStringLiteral("known"), QString()}));
    // Only "one," fits, so the break falls after the comma and the blank opens the rest. In the
    // next case the blank still fits on the line, becomes the place of the break and disappears.
    EXPECT_EQ(wrap(QStringLiteral("one, t"), p.TextWidth(QStringLiteral("one,")) + 1),
              (QStringList{QStringLiteral("one,"), QStringLiteral(" t"), QString()}));
    EXPECT_EQ(wrap(QStringLiteral("one, two"), p.TextWidth(QStringLiteral("one, two")) - 1),
              (QStringList{QStringLiteral("one,"), QStringLiteral("two"), QString()}));

    // A word without delimiters is cut where it stops fitting.
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const int narrow = p.TextWidth(QStringLiteral("abcdefghij"));
    const QStringList cut = wrap(alphabet, narrow);
    ASSERT_GE(cut.size(), 3);
    // The last entry is the empty line that closes the block, so it is left out. Joined without
    // anything between them, the pieces must give the word again: no letter lost, none doubled, no
    // hyphen added.
    EXPECT_EQ(cut.mid(0, cut.size() - 1).join(QString()), alphabet);
    for (int i = 0; i + 1 < cut.size(); ++i)
        EXPECT_LE(p.TextWidth(cut[i]), narrow) << cut[i].toStdString();
    // One letter more would not have fitted, so the first piece is as long as the width allows.
    EXPECT_GT(p.TextWidth(alphabet.left(cut[0].size() + 1)), narrow);

    // A first word wider than the line is cut inside the word, not after its first letter.
    const QString longWord = QStringLiteral("Supercalifragilistic, and more");
    const int width = p.TextWidth(QStringLiteral("Supercali"));
    const QStringList parts = wrap(longWord, width);
    ASSERT_GE(parts.size(), 3);
    EXPECT_GE(parts[0].size(), 5) << parts.join(QLatin1Char('|')).toStdString();
    // The first piece together with the first letter of the second must still be the beginning of
    // the word, which shows that the cut lies inside it and skips nothing.
    EXPECT_TRUE(QStringLiteral("Supercalifragilistic,").startsWith(parts[0] + parts[1].left(1)));
    for (int i = 0; i + 1 < parts.size(); ++i)
        EXPECT_LE(p.TextWidth(parts[i]), width) << parts[i].toStdString();
    QString joined = parts.join(QString());
    // Blanks are taken out before comparing, since a blank is kept or dropped depending on where
    // the break falls.
    joined.remove(QLatin1Char(' '));
    EXPECT_EQ(joined, QStringLiteral("Supercalifragilistic,andmore"));
}

TEST_F(PrintCanvasTest, TextLinesContinueOnTheNextPage)
{
    QStringList block;
    for (int i = 1; i <= 25; ++i)
        block << QStringLiteral("line %1").arg(i);
    const int lh = p.LineHeight;

    // 10 lines left above the footer line: lines 1 to 10 are printed and 11 goes on.
    const int footerLine = p.PlotY + p.PlotHeight;
    // Leaves ten line heights and one pixel above the 10 pixels kept free over the footer line, so
    // GetLinesLeft gives 10.
    p.PrintY = footerLine - 10 - 10 * lh - 1;
    ASSERT_EQ(p.GetLinesLeft(), 10);
    const int start = p.PrintY;
    // The result is the number, counted from 1, of the first line not yet printed; 0 means that
    // the block is finished. The caller passes it back as the start on the next page.
    EXPECT_EQ(p.PrintTextLines(block, true, p.PlotX, 1), 11);
    EXPECT_EQ(p.PrintY, start + 10 * lh);
    p.SetPrintY(0, 0);
    EXPECT_EQ(p.PrintTextLines(block, true, p.PlotX, 11), 0);
    EXPECT_EQ(p.PrintY, p.PlotY + 15 * lh);

    // A title needs a line of text below it on the same page.
    p.PrintY = footerLine - 10 - lh - 1;
    // Just one line fits and the block begins with a title. Nothing is printed, the line stays,
    // and 1 comes back so that the whole block starts on the next page.
    EXPECT_EQ(p.PrintTextLines(block, true, p.PlotX, 1), 1);
    EXPECT_EQ(p.PrintY, footerLine - 10 - lh - 1);
    // A start behind the last of the 25 lines means there is nothing left to do.
    EXPECT_EQ(p.PrintTextLines(block, false, p.PlotX, 26), 0);

    // Below the frame no line is left, and the block goes on where it was.
    for (int from : {1, 5}) {
        // The room is negative here. The start number must come back unchanged, since a 0 would
        // tell the caller that the block is done.
        p.PrintY = p.FrameBottom + 40;
        EXPECT_EQ(p.PrintTextLines(block, false, p.PlotX, from), from);
    }
}

TEST_F(PrintTest, BlockSpreadOverPagesInAPdf)
{
    if (!HasPdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    // Every word is numbered with three digits, so its place in the text is known: a word lost,
    // doubled or cut at a line or page break changes the list found in the PDF.
    QStringList words;
    for (int i = 1; i <= 400; ++i)
        words << QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'));
    const QString file = Path(QStringLiteral("block.pdf"));
    TCheckPrint p;
    FillSampleHeader(p.Header);
    int pages = 0;
    {
        QPdfWriter writer(file);
        PreparePdfWriter(writer, 254);
        QStringList lines;
        // Lives outside the call-back because it carries the position in the block from one page
        // to the next.
        int next = 1;
        pages = PrintToPdf(p, writer, false, [&](TCheckPrint &print) {
            print.StartPage();
            // The font must be set before wrapping and printing, as both go by the text width or
            // line height of the canvas.
            print.SetFontSizeStyle(9, 0);
            print.SetPrintY(0, 0.02f);
            bool hasTitle = false;
            int x = 0;
            // Wrapped once, on the first page, since a canvas is needed to measure. Later pages go
            // on in the same list; wrapping again could move the line numbers that "next" refers
            // to.
            if (lines.isEmpty())
                print.WrapTextToWidth(0, words.join(QLatin1Char(' ')), 0, 0.15f, QStringLiteral("Diagnosis"), lines,
                                      hasTitle, x);
            // The title flag is passed only while the block has not begun, so the rule that keeps
            // a title with its text applies to the first line alone.
            next = print.PrintTextLines(lines, next == 1, print.PlotX, next);
            return next != 0;
        });
    }
    EXPECT_GE(pages, 2);
    const QString text = PdfText(file);
    QStringList found;
    QRegularExpression word(QStringLiteral("w\\d{3}"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    // The order is compared as well as the words, so the lines must also follow each other
    // correctly across the pages.
    EXPECT_EQ(found, words);
    EXPECT_EQ(text.count(QStringLiteral("Diagnosis:")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Page: %1").arg(pages)));
}

TEST_F(PrintCanvasTest, TextBlockAtOnce)
{
    const int lh = p.LineHeight;
    p.SetPrintY(0, 0.5f);
    // Title, one text line, the empty line of the block and one more line.
    const float after = p.PrintTextBlock(0, QStringLiteral("one two three"), QStringLiteral("Diagnosis"), 0, 1, 0.1f);
    EXPECT_FLOAT_EQ(after, p.PlotYToRel(516 + 4 * lh));
    EXPECT_EQ(p.PrintY, 1540);
    // A negative top means the current line, so this block starts at 1540, where the first one
    // left it.
    const float here = p.PrintTextBlock(0, QStringLiteral("one two three"), QStringLiteral("Result"), 0, 1, -1);
    EXPECT_FLOAT_EQ(here, p.PlotYToRel(1540 + 4 * lh));
    const QImage &image = Image();
    EXPECT_FALSE(DarkBounds(image, QRect(202, 516, 400, lh)).isEmpty());
    EXPECT_FALSE(DarkBounds(image, QRect(202, 1540 + lh, 400, lh)).isEmpty());
}

// ---- CSV settings and files ----

TEST_F(PrintTest, CsvSettingsFromTheConfiguration)
{
    // The options are a row of digits, one for each option in the order results, markers, traces,
    // filtered: 101 means results and traces. The tab is written in quotes so that it is kept as a
    // value.
    OpenSysIni("[CSVExport]\r\nSeparator=;\r\nDecimalSep=,\r\nInFieldSep=|\r\nInTxtReplacement=\"\t\"\r\n"
               "DefaultDir=/data/csv\r\nExtendedMode=1\r\nExtendedOpts=101\r\n");
    TCheckPrint p;
    EXPECT_EQ(p.CsvSeparator, QLatin1Char(';'));
    EXPECT_EQ(p.CsvDecimalSep, QLatin1Char(','));
    EXPECT_EQ(p.CsvInfieldSep, QLatin1Char('|'));
    EXPECT_EQ(p.CsvTextReplacement, QLatin1Char('\t'));
    EXPECT_EQ(p.CsvDefaultDir, QStringLiteral("/data/csv"));
    EXPECT_TRUE(p.CsvExtendedMode);
    EXPECT_EQ(p.CsvExtendedOpts, ceoResults | ceoTraces);

    // A separator made of blanks falls back to the comma, in quotes or not, while a quoted tab is
    // kept. Digits beyond the fourth are ignored: 111111 gives 1 + 2 + 4 + 8 = 15. A missing
    // section gives the defaults.
    struct Case
    {
        QByteArray ini;
        QChar separator;
        TCsvExtendedOpts options;
    } cases[] = {
        {"[CSVExport]\r\nSeparator=   \r\nExtendedOpts=1\r\n", QLatin1Char(','), ceoResults},
        {"[CSVExport]\r\nSeparator=\" \"\r\nExtendedOpts=0011\r\n", QLatin1Char(','), ceoTraces | ceoFiltered},
        {"[CSVExport]\r\nSeparator=\"\t\"\r\nExtendedOpts=111111\r\n", QLatin1Char('\t'), 15},
        {"[Other]\r\nA=1\r\n", QLatin1Char(','), 0},
    };
    for (const Case &c : cases) {
        OpenSysIni(c.ini);
        TCheckPrint q;
        EXPECT_EQ(q.CsvSeparator, c.separator) << c.ini.constData();
        EXPECT_EQ(q.CsvExtendedOpts, c.options) << c.ini.constData();
        EXPECT_EQ(q.CsvDecimalSep, QLatin1Char('.'));
        EXPECT_EQ(q.CsvInfieldSep, QLatin1Char(' '));
        EXPECT_EQ(q.CsvTextReplacement, QLatin1Char(' '));
        EXPECT_TRUE(q.CsvDefaultDir.isEmpty());
        EXPECT_FALSE(q.CsvExtendedMode);
    }
}

TEST_F(PrintTest, CsvDefaultsWithoutAConfiguration)
{
    TCheckPrint p;
    EXPECT_EQ(p.CsvSeparator, QLatin1Char(','));
    EXPECT_EQ(p.CsvDecimalSep, QLatin1Char('.'));
    EXPECT_EQ(p.CsvInfieldSep, QLatin1Char(' '));
    // Without any configuration the replacement is a null character and the folder "/"; with a
    // configuration that lacks the keys they are a blank and an empty text, as the test above
    // shows.
    EXPECT_TRUE(p.CsvTextReplacement.isNull());
    EXPECT_EQ(p.CsvDefaultDir, QStringLiteral("/"));
    EXPECT_FALSE(p.CsvExtendedMode);
    EXPECT_EQ(p.CsvExtendedOpts, 0);
    // Setters work on the object alone.
    p.SetCSVSeparator(QLatin1Char(';'));
    EXPECT_EQ(p.CsvSeparator, QLatin1Char(';'));
    EXPECT_EQ(CsvExtendedOptNames()[3], QStringLiteral("Filtered Curves"));
}

TEST_F(PrintTest, CsvSettersStoreUnderTheirKeys)
{
    OpenSysIni("");
    {
        TCheckPrint p;
        p.SetCSVSeparator(QLatin1Char(';'));
        p.SetCSVDecimalSep(QLatin1Char(','));
        p.SetCSVInfieldSep(QLatin1Char('|'));
        p.SetCSVTextReplacement(QLatin1Char('\t'));
        p.SetCSVExtendedMode(true);
        // First and fourth option, stored as the digits 1001.
        p.SetCSVExtendedOpts(ceoResults | ceoFiltered);
        EXPECT_EQ(p.CsvExtendedOpts, ceoResults | ceoFiltered);
    }
    const QString ini = SysIniText();
    for (const char *line : {"Separator=;", "DecimalSep=,", "InFieldSep=|", "InTxtReplacement=\"\t\"", "ExtendedMode=1",
                             "ExtendedOpts=1001"})
        EXPECT_TRUE(ini.contains(QString::fromUtf8(line))) << line << "\n" << ini.toStdString();
    // A second object, created after the first is gone, reads everything back, so writing and
    // reading have to agree on keys and quoting.
    TCheckPrint q;
    EXPECT_EQ(q.CsvSeparator, QLatin1Char(';'));
    EXPECT_EQ(q.CsvDecimalSep, QLatin1Char(','));
    EXPECT_EQ(q.CsvInfieldSep, QLatin1Char('|'));
    EXPECT_EQ(q.CsvTextReplacement, QLatin1Char('\t'));
    EXPECT_TRUE(q.CsvExtendedMode);
    EXPECT_EQ(q.CsvExtendedOpts, ceoResults | ceoFiltered);
}

TEST_F(PrintTest, CsvDefaultFolder)
{
    OpenSysIni("");
    TCheckPrint p;
    const QString fallback = m_dir.path() + QStringLiteral("/CSV");
    // A folder that does not exist is replaced by "CSV" in the base folder, which the fixture
    // points to the temporary folder. A blank name is treated the same way, and the replacement is
    // what gets stored.
    p.SetCSVDefaultDir(Path(QStringLiteral("missing")));
    EXPECT_EQ(p.CsvDefaultDir, fallback);
    p.SetCSVDefaultDir(QStringLiteral("   "));
    EXPECT_EQ(p.CsvDefaultDir, fallback);
    EXPECT_TRUE(SysIniText().contains(QStringLiteral("DefaultDir=") + fallback));
    p.SetCSVDefaultDir(m_dir.path());
    EXPECT_EQ(p.CsvDefaultDir, m_dir.path());
    EXPECT_EQ(TCheckPrint().CsvDefaultDir, m_dir.path());
}

TEST_F(PrintTest, CsvLinesWithTheConfiguredSeparator)
{
    // Lines are composed with a semicolon whatever the separator is, and WriteCSVLine exchanges it
    // while writing. Semicolons inside a quoted field stay, doubled quotes do not end such a
    // field, and a quote in the middle of a field, as in 5 "in", does not begin one.
    struct Case
    {
        QChar separator;
        QString composed;
        QString written;
    } cases[] = {
        {QLatin1Char(';'), QStringLiteral("a;b;c"), QStringLiteral("a;b;c")},
        {QLatin1Char(','), QStringLiteral("a;b;c"), QStringLiteral("a,b,c")},
        {QLatin1Char(','), QStringLiteral("x;Smith, Anna;y"), QStringLiteral("x,Smith, Anna,y")},
        {QLatin1Char(','), QStringLiteral("x;\"p;q\";y"), QStringLiteral("x,\"p;q\",y")},
        {QLatin1Char(','), QStringLiteral("x;\"say \"\"a;b\"\"\";5 \"in\";z"),
         QStringLiteral("x,\"say \"\"a;b\"\"\",5 \"in\",z")},
        {QLatin1Char('\t'), QStringLiteral("a;b;"), QStringLiteral("a\tb\t")},
    };
    for (const Case &c : cases) {
        TCheckPrint p;
        p.CsvSeparator = c.separator;
        const QString file = Path(QStringLiteral("lines.csv"));
        // Without this the second case would find the file of the first and be asked whether to
        // overwrite it.
        QFile::remove(file);
        p.CreateCSVFile(file);
        ASSERT_TRUE(p.CsvOpen);
        p.WriteCSVLine(c.composed);
        p.CloseCSVFile();
        EXPECT_EQ(ReadBytes(file), c.written.toUtf8() + "\r\n") << c.composed.toStdString();
    }

    TCheckPrint p;
    p.CsvSeparator = QLatin1Char(',');
    EXPECT_EQ(p.CsvTextField(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(p.CsvTextField(QStringLiteral("Smith, Anna")), QStringLiteral("\"Smith, Anna\""));
    // Quoted although the separator is a comma: left bare, the semicolon would be taken for a
    // field border and exchanged by WriteCSVLine.
    EXPECT_EQ(p.CsvTextField(QStringLiteral("a;b")), QStringLiteral("\"a;b\""));
    EXPECT_EQ(p.CsvTextField(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    // The CR LF pair becomes a single blank, since a record has to stay on one line.
    EXPECT_EQ(p.CsvTextField(QStringLiteral("Main St\r\nTown")), QStringLiteral("Main St Town"));
    p.CsvSeparator = QLatin1Char(';');
    EXPECT_EQ(p.CsvTextField(QStringLiteral("Smith, Anna")), QStringLiteral("Smith, Anna"));
}

TEST_F(PrintTest, CsvTextCellsThatWouldOpenAsFormulasGetTheApostrophe)
{
    // A text beginning with =, +, - or @ would be taken for a formula by a spreadsheet and gets an
    // apostrophe, unless it is a number or a sign alone. A phone number with blanks in it is no
    // number. The apostrophe is added before the quoting and so stands inside the quotes; -12,5 is
    // a number and is quoted only because of its comma.
    struct Case
    {
        const char *text;
        const char *written; // with "," as separator
    } cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+49 30 1234", "'+49 30 1234"},
        {"-Smith", "'-Smith"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=1,2", "\"'=1,2\""},
        {"-300.0 µV", "'-300.0 µV"},
        // Numbers, a sign alone and texts with the sign further on stay as they are.
        {"-3.81E-06", "-3.81E-06"},
        {"-12,5", "\"-12,5\""},
        {"+2", "+2"},
        {"-.5", "-.5"},
        {"-", "-"},
        {"+", "+"},
        {"Smith-Jones", "Smith-Jones"},
        {" =1", " =1"},
        {"", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CsvTextField(text, QLatin1Char(',')), QString::fromUtf8(c.written)) << c.text;
    }
}

TEST_F(PrintTest, SimpleCsvHeader)
{
    // The captions and the values follow the separator in use, and the address is quoted only
    // where its comma is the separator. Anonymous rows keep sex and age but star the names, reduce
    // the birth date to its year and put a dash for the number. Without a protocol the last row
    // ends after the class.
    struct Case
    {
        QChar separator;
        bool anonymous;
        QString protocol;
        QStringList lines;
    } cases[] = {
        {QLatin1Char(','),
         false,
         QStringLiteral("ISCEV"),
         {QStringLiteral("Clinic,Address,Operator,"), QStringLiteral("Eye Clinic,\"Main St 1, Town\",Dr. Who,"),
          QStringLiteral("Patient,Sex,Age,DateOfBirth,TestDate,PatId"),
          QStringLiteral("\"Smith, Anna\",F,73,1950-06-15,05/03/2024 09:30:00,12345"),
          QStringLiteral("Class,DAVIdidi,ProtocolType,ISCEV,")}},
        {QLatin1Char(','),
         true,
         QString(),
         {QStringLiteral("Clinic,Address,Operator,"), QStringLiteral("Eye Clinic,\"Main St 1, Town\",Dr. Who,"),
          QStringLiteral("Patient,Sex,Age,DateOfBirth,TestDate,PatId"),
          QStringLiteral("\"*****, *****\",F,73,1950,05/03/2024 09:30:00,-"), QStringLiteral("Class,DAVIdidi,")}},
        {QLatin1Char(';'),
         true,
         QStringLiteral("EOG"),
         {QStringLiteral("Clinic;Address;Operator;"), QStringLiteral("Eye Clinic;Main St 1, Town;Dr. Who;"),
          QStringLiteral("Patient;Sex;Age;DateOfBirth;TestDate;PatId"),
          QStringLiteral("*****, *****;F;73;1950;05/03/2024 09:30:00;-"),
          QStringLiteral("Class;DAVIdidi;ProtocolType;EOG;")}},
    };
    for (const Case &c : cases) {
        TCheckPrint p;
        FillSampleHeader(p.Header);
        // Set before the file is created, which puts these cases in control of the separator
        // whatever the defaults are.
        p.CsvSeparator = c.separator;
        p.Anonymous = c.anonymous;
        p.Header.ProtocolType = c.protocol;
        const QString file = Path(QStringLiteral("simple.csv"));
        QFile::remove(file);
        p.CreateCSVFile(file);
        p.PageNumber = 0;
        // With a CSV file open, the header goes into the file instead of onto a canvas; none is
        // set here. The page number is raised all the same.
        p.StartPage(); // as the EOG printout starts its page in CSV mode
        p.CloseCSVFile();
        EXPECT_EQ(FileLines(file), c.lines);
        EXPECT_EQ(p.PageNumber, 1);
    }
    // The age on the day of the examination: in days under a year.
    {
        TCheckPrint p;
        FillSampleHeader(p.Header);
        // From 5 January to 5 March of the leap year 2024: 31 + 29 = 60 days.
        p.Header.BirthDate = EncodeDate(2024, 1, 5);
        const QString file = Path(QStringLiteral("infant.csv"));
        p.CreateCSVFile(file);
        p.PrintHeader();
        p.CloseCSVFile();
        // The patient values are the fourth line. value() gives an empty text when the file is too
        // short, so the test fails instead of reading past the list.
        EXPECT_EQ(FileLines(file).value(3),
                  QStringLiteral("\"Smith, Anna\",F,60 days,2024-01-05,05/03/2024 09:30:00,12345"));
    }
    // A header without birth date leaves the birth date and the age empty.
    TCheckPrint p;
    FillSampleHeader(p.Header);
    // A birth date of 1 counts as none, just as 0 does. The commas stay, so the later columns keep
    // their places.
    p.Header.BirthDate = 1;
    const QString file = Path(QStringLiteral("nobirth.csv"));
    p.CreateCSVFile(file);
    p.PrintHeader();
    p.CloseCSVFile();
    EXPECT_EQ(FileLines(file).value(3), QStringLiteral("\"Smith, Anna\",F,,,05/03/2024 09:30:00,12345"));
}

TEST_F(PrintTest, ExtendedCsvHeader)
{
    OpenSysIni("[CSVExport]\r\nExtendedMode=1\r\nExtendedOpts=101\r\n");
    // The extended header has a column for the last name and one for the first, so the comma
    // between them is a field border here and no quotes are needed.
    const struct
    {
        QChar Separator;
        bool Anonymous;
        QString Patient;
    } cases[] = {
        {QLatin1Char(';'), false, QStringLiteral("Smith;Anna;F;1950-06-15;2024-03-05 09:30;12345")},
        {QLatin1Char(','), false, QStringLiteral("Smith,Anna,F,1950-06-15,2024-03-05 09:30,12345")},
        {QLatin1Char(';'), true, QStringLiteral("*****;*****;F;1950;2024-03-05 09:30;-")},
        {QLatin1Char(','), true, QStringLiteral("*****,*****,F,1950,2024-03-05 09:30,-")},
    };
    for (const auto &c : cases) {
        const QChar separator = c.Separator;
        TCheckPrint p;
        FillSampleHeader(p.Header);
        p.Header.Notice = QStringLiteral("first; line\r\nsecond, line");
        p.Anonymous = c.Anonymous;
        p.CsvSeparator = separator;
        const QString file = Path(QStringLiteral("extended.csv"));
        QFile::remove(file);
        p.CreateCSVFile(file);
        p.PrintHeader(); // nothing in extended mode
        // The names of the options switched on in the configuration are added to this text: 101
        // puts "Results Traces" at the end of the contents line.
        p.WriteCSVHeader(QStringLiteral("Patient Steps Amplifier Groups"));
        // TCheckPrint itself writes just one remark line as its body, the last of the lines
        // expected below.
        p.WriteCsvBody();
        p.CloseCSVFile();
        const bool comma = separator == QLatin1Char(',');
        // Lines beginning with # are remarks and keep their commas whatever the separator is. The
        // notice is quoted in every case because it holds both a semicolon and a comma, and its
        // line break has become a blank.
        EXPECT_EQ(
            FileLines(file),
            (QStringList{QStringLiteral("# DAVIdidi CSV-Exporter V2.1"),
                         QStringLiteral("# Contents: Patient Steps Amplifier Groups Results Traces"),
                         QStringLiteral("# SW_Version: 6.2.0.1"),
                         QStringLiteral("# Originator: Clinic, Address, Operator"),
                         comma ? QStringLiteral("Eye Clinic,\"Main St 1, Town\",Dr. Who")
                               : QStringLiteral("Eye Clinic;Main St 1, Town;Dr. Who"),
                         QStringLiteral("# Patient: LastName, FirstName, Sex, DateOfBirth, DateOfExamination, PatId"),
                         c.Patient, QStringLiteral("# Diagnosis"), QStringLiteral("\"first; line second, line\""),
                         QStringLiteral("#  **NO CSV BODY IMPLEMENTATION **")}));
    }
    // No contents, no notice, no dates.
    TCheckPrint p;
    FillSampleHeader(p.Header);
    // Neither 0 nor 1 counts as a date, so both fields stay empty between their separators.
    p.Header.BirthDate = 0;
    p.Header.ExamDate = 1;
    const QString file = Path(QStringLiteral("bare.csv"));
    p.CreateCSVFile(file);
    p.WriteCSVHeader(QString());
    p.CloseCSVFile();
    const QStringList lines = FileLines(file);
    // Of the ten lines above, the contents line, the two of the diagnosis and the body are
    // missing. The remarks and values that remain move up, so the version is now the second line.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], QStringLiteral("# SW_Version: 6.2.0.1"));
    EXPECT_EQ(lines[5], QStringLiteral("Smith,Anna,F,,,12345"));
}

TEST_F(PrintTest, TheDiagnosisOfTheExtendedCsvStaysOneField)
{
    OpenSysIni("[CSVExport]\r\nExtendedMode=1\r\n");
    // CR LF, a lone CR and a lone LF each become one blank, even at the end: the third notice
    // gives "a b c" with a blank behind it. Quotes inside the text are doubled once the field
    // needs quoting.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("normal findings"), QStringLiteral("normal findings")},
        {QStringLiteral("rods reduced\ncones normal"), QStringLiteral("rods reduced cones normal")},
        {QStringLiteral("a\r\nb\rc\n"), QStringLiteral("a b c ")},
        {QStringLiteral("left, right"), QStringLiteral("\"left, right\"")},
        {QStringLiteral("so-called \"flat\"\nERG"), QStringLiteral("\"so-called \"\"flat\"\" ERG\"")},
    };
    for (const auto &[notice, written] : cases) {
        SCOPED_TRACE(notice.toStdString());
        TCheckPrint p;
        FillSampleHeader(p.Header);
        p.Header.Notice = notice;
        p.CsvSeparator = QLatin1Char(',');
        const QString file = Path(QStringLiteral("notice.csv"));
        QFile::remove(file);
        p.CreateCSVFile(file);
        p.WriteCSVHeader(QString());
        p.CloseCSVFile();
        const QByteArray bytes = ReadBytes(file);
        // If each LF and each CR belongs to a CR LF pair, the counts are equal; a line break left
        // over from the notice would make one of them larger.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "every line ends with CR LF";
        EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
        const QStringList lines = FileLines(file);
        // Six lines of the header without contents, plus the two of the diagnosis. Checked first
        // because the indexes below need all eight.
        ASSERT_EQ(lines.size(), 8);
        EXPECT_EQ(lines[6], QStringLiteral("# Diagnosis"));
        EXPECT_EQ(lines[7], written);
    }
}

TEST_F(PrintTest, DecimalSignWhileTheFileIsOpen)
{
    TCheckPrint p;
    p.CsvSeparator = QLatin1Char(';');
    p.CsvDecimalSep = QLatin1Char(',');
    const QString file = Path(QStringLiteral("numbers.csv"));
    // Opening the file also switches the decimal sign of the whole process, so that FloatToStr
    // writes numbers the way the file needs them. The sign met is kept in SavedDecimalSep until
    // the file is closed.
    p.CreateCSVFile(file);
    ASSERT_TRUE(p.CsvOpen);
    EXPECT_EQ(p.SavedDecimalSep, QLatin1Char('.'));
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    p.WriteCSVLine(QStringLiteral("Value;") + FloatToStr(1.5));
    p.CloseCSVFile();
    EXPECT_FALSE(p.CsvOpen);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(FileLines(file), QStringList{QStringLiteral("Value;1,5")});
    // A second close changes nothing.
    FormatSettings().DecimalSeparator = QLatin1Char('#');
    p.CloseCSVFile();
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('#'));
}

TEST_F(PrintTest, CsvFilesClosedInAnyOrderLeaveTheSignTheProcessHad)
{
    // The signs go from "." over "," to ";". If each object simply put back what it had met,
    // closing the first one first would set the point while the second still writes, and closing
    // the second would then leave the comma for good. Both orders have to end at the point.
    for (const bool firstOpenedClosesFirst : {true, false}) {
        TCheckPrint first;
        TCheckPrint second;
        first.CsvDecimalSep = QLatin1Char(',');
        second.CsvDecimalSep = QLatin1Char(';');
        QFile::remove(Path(QStringLiteral("first.csv")));
        QFile::remove(Path(QStringLiteral("second.csv")));
        first.CreateCSVFile(Path(QStringLiteral("first.csv")));
        second.CreateCSVFile(Path(QStringLiteral("second.csv")));
        ASSERT_TRUE(first.CsvOpen && second.CsvOpen);
        // The file opened last decides the sign.
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(';'));
        // The file still open keeps the sign it writes with.
        if (firstOpenedClosesFirst) {
            first.CloseCSVFile();
            EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(';'));
            second.CloseCSVFile();
        } else {
            second.CloseCSVFile();
            EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
            first.CloseCSVFile();
        }
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.')) << firstOpenedClosesFirst;
        EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1.5"));
    }
}

TEST_F(PrintTest, GuardRestoresTheSignAfterErrorsAndDestruction)
{
    // /dev/full already exists, so creating a file there asks whether to overwrite; the prepared
    // answer is Yes.
    TRecordingResponder answers({mrYes});
    {
        // /dev/full takes the open and refuses every write.
        TCheckPrint p;
        p.CsvDecimalSep = QLatin1Char(',');
        p.CreateCSVFile(QStringLiteral("/dev/full"));
        ASSERT_TRUE(p.CsvOpen);
        // The error appears in the write itself and not only on closing, so the caller learns at
        // once that the line is missing.
        EXPECT_THROW(p.WriteCSVLine(QStringLiteral("a;1,5")), EInOutError);
        // The file stays open after the error, with its decimal sign.
        EXPECT_TRUE(p.CsvOpen);
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    }
    // No CloseCSVFile was called: destroying the object has put the sign back, even though the
    // last write had failed.
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));

    try {
        TCheckPrint p;
        p.CsvDecimalSep = QLatin1Char(',');
        p.CreateCSVFile(Path(QStringLiteral("thrown.csv")));
        ASSERT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
        // Leaves the block with the file open. The object is destroyed while the stack unwinds, so
        // the sign is back before the handler runs.
        throw std::runtime_error("export failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));

    // A new page set-up closes the file and restores the sign as well.
    TCheckPrint p;
    p.CsvDecimalSep = QLatin1Char(',');
    p.CreateCSVFile(Path(QStringLiteral("setup.csv")));
    // An object that is set up for a page no longer writes to a file, so SetupPage also ends the
    // CSV mode.
    p.SetupPage(QRect(0, 0, 100, 100), nullptr, okScreen, false);
    EXPECT_FALSE(p.CsvOpen);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
}

TEST_F(PrintTest, ExistingFileIsOverwrittenOnlyAfterYes)
{
    const QString file = Path(QStringLiteral("old.csv"));
    WriteBytes(file, "old content\r\n");
    {
        TRecordingResponder answers({mrNo});
        TCheckPrint p;
        p.CsvDecimalSep = QLatin1Char(',');
        // The answer No leaves the object without a file, and the decimal sign is not touched
        // either.
        p.CreateCSVFile(file);
        EXPECT_FALSE(p.CsvOpen);
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        // Writing and closing without an open file do nothing, so callers can go on after a No
        // without asking first. The old content checked below confirms it.
        p.WriteCSVLine(QStringLiteral("new"));
        p.CloseCSVFile();
        EXPECT_EQ(answers.Texts(), QStringList{QStringLiteral("File already exists - overwrite?")});
        EXPECT_EQ(answers.Requests().value(0).Buttons, TMsgDlgButtons(mbYes | mbNo));
    }
    EXPECT_EQ(ReadBytes(file), QByteArray("old content\r\n"));
    TRecordingResponder answers({mrYes});
    TCheckPrint p;
    p.CreateCSVFile(file);
    EXPECT_TRUE(p.CsvOpen);
    p.WriteCSVLine(QStringLiteral("new"));
    p.CloseCSVFile();
    // The old content is replaced, not added to.
    EXPECT_EQ(ReadBytes(file), QByteArray("new\r\n"));
}

TEST_F(PrintTest, FileThatCannotBeCreatedOrOpened)
{
    TRecordingResponder answers({mrOk});
    TCheckPrint p;
    p.CsvDecimalSep = QLatin1Char(',');
    // The folder is missing, so the file cannot be created; the second call fails because the file
    // to read is missing. Each of them shows one error with an OK button and leaves the decimal
    // sign alone.
    p.CreateCSVFile(Path(QStringLiteral("no/such/folder/out.csv")));
    EXPECT_FALSE(p.CsvOpen);
    p.OpenCsvForImport(Path(QStringLiteral("missing.csv")));
    EXPECT_FALSE(p.CsvOpen);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    ASSERT_EQ(answers.Requests().size(), 2);
    for (const TMessageRequest &request : answers.Requests()) {
        EXPECT_EQ(request.Type, TMsgDlgType::mtError);
        EXPECT_EQ(request.Buttons, TMsgDlgButtons(mbOK));
    }
    EXPECT_TRUE(answers.Texts()[0].contains(QStringLiteral("out.csv")));
    // Filled beforehand to show that reading without an open file empties the list instead of
    // leaving old fields in it.
    QStringList list{QStringLiteral("stale")};
    p.ReadCSVLine(list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(PrintTest, ImportReadsLinesWithTheCsvSigns)
{
    TCheckPrint p;
    p.CsvSeparator = QLatin1Char(';');
    p.CsvDecimalSep = QLatin1Char(',');
    p.OpenCsvForImport(QStringLiteral(OSTREL_TEST_DATA_DIR "/print_import.csv"));
    ASSERT_TRUE(p.CsvOpen);
    QStringList list;
    // A quoted field may hold the separator, and doubled quotes come back as single ones. An empty
    // field between two separators is kept as an empty text, so the columns do not shift, while a
    // read that yields no fields gives an empty list.
    const QList<QStringList> expected{
        {QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Note")},
        {QStringLiteral("M\u00fcller"), QStringLiteral("1,5"), QStringLiteral("plain")},
        {QStringLiteral("Smith; Anna"), QStringLiteral("2,25"), QStringLiteral("say \"hi\"")},
        {QStringLiteral("a"), QStringLiteral("b")},
        {},
        {QStringLiteral("last"), QString(), QStringLiteral("end")},
        {},
        {},
    };
    for (const QStringList &line : expected) {
        // The same list is used for every line, so each read has to replace its content. Here
        // lines with three, two and no fields follow each other.
        p.ReadCSVLine(list);
        EXPECT_EQ(list, line);
    }
    // While the import is open, the comma of the file is the decimal sign for reading numbers too;
    // closing brings the point back.
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("2,25")), 2.25);
    p.CloseCSVFile();
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
}

// ---- the options dialog ----

TEST_F(PrintTest, CsvOptionsDialogShowsTheCharacters)
{
    TCheckPrint p;
    p.CsvSeparator = QLatin1Char('\t');
    p.CsvDecimalSep = QLatin1Char(',');
    p.CsvInfieldSep = QLatin1Char(' ');
    p.CsvTextReplacement = QLatin1Char('_');
    {
        TfmCSVOpt form;
        // Has to be set before show(), which fills the edits from it; a form shown without it
        // closes by itself.
        form.CheckPrint = &p;
        form.show();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("CSV settings"));
        EXPECT_EQ(form.edCSVSep->text(), QStringLiteral("\\t"));
        EXPECT_EQ(form.edDecSep->text(), QStringLiteral(","));
        EXPECT_EQ(form.edIFSep->text(), QStringLiteral(" "));
        EXPECT_EQ(form.edTextRepl->text(), QStringLiteral("_"));
        // Two characters, because a tab is shown and typed as a backslash and a t.
        EXPECT_EQ(form.edCSVSep->maxLength(), 2);
        EXPECT_TRUE(form.edCSVSep->font().bold());
        EXPECT_FALSE(form.gbExtCSV->isVisible());
        EXPECT_TRUE(form.btnClose->isVisible());
    }
    // The group with the extended options is visible only in extended mode, so the second form is
    // shown after the mode is switched on.
    p.CsvExtendedMode = true;
    p.CsvExtendedOpts = ceoMarkers | ceoFiltered;
    TfmCSVOpt form;
    form.CheckPrint = &p;
    form.show();
    EXPECT_TRUE(form.gbExtCSV->isVisible());
    EXPECT_FALSE(form.cbExtResults->isChecked());
    EXPECT_TRUE(form.cbExtMarkers->isChecked());
    EXPECT_FALSE(form.cbExtTraces->isChecked());
    EXPECT_TRUE(form.cbFiltered->isChecked());
    // Closing stores the boxes as the options.
    form.cbExtResults->setChecked(true);
    form.cbFiltered->setChecked(false);
    form.btnClose->click();
    EXPECT_EQ(form.result(), int(mrOk));
    // Options are built from the boxes as they stand on closing: results was added, markers stayed
    // and filtered was removed.
    EXPECT_EQ(p.CsvExtendedOpts, ceoResults | ceoMarkers);
}

TEST_F(PrintTest, CsvOptionsDialogReadsEachEditOnExit)
{
    OpenSysIni("");
    TCheckPrint p;
    {
        TfmCSVOpt form;
        form.CheckPrint = &p;
        form.show();
        // "typed" goes into the edit, "shown" is what it holds afterwards and "stored" what
        // reaches the print object; the pointer to a member lets one loop check four different
        // fields. A backslash and a letter become a tab, of ",." only the first character is
        // stored although both stay visible, and an empty edit becomes a blank.
        struct Case
        {
            QLineEdit *edit;
            QString typed;
            QString shown;
            QChar stored;
            QChar TCheckPrint::*field;
        } cases[] = {
            {form.edCSVSep, QStringLiteral("\\x"), QStringLiteral("\\t"), QLatin1Char('\t'),
             &TCheckPrint::CsvSeparator},
            {form.edDecSep, QStringLiteral(",."), QStringLiteral(",."), QLatin1Char(','), &TCheckPrint::CsvDecimalSep},
            {form.edIFSep, QString(), QStringLiteral(" "), QLatin1Char(' '), &TCheckPrint::CsvInfieldSep},
            {form.edTextRepl, QStringLiteral("\\t"), QStringLiteral("\\t"), QLatin1Char('\t'),
             &TCheckPrint::CsvTextReplacement},
        };
        for (const Case &c : cases) {
            c.edit->setText(c.typed);
            // setText does not send this signal, so the test sends it as leaving the edit would.
            emit c.edit->editingFinished();
            EXPECT_EQ(c.edit->text(), c.shown) << c.edit->objectName().toStdString();
            EXPECT_EQ(p.*c.field, c.stored) << c.edit->objectName().toStdString();
        }
        form.btnClose->click();
    }
    // The tab itself is stored, in quotes, and not the backslash and t shown in the edit.
    EXPECT_TRUE(SysIniText().contains(QStringLiteral("InTxtReplacement=\"\t\"")));
    // The next object and dialog show the tab again.
    TCheckPrint next;
    EXPECT_EQ(next.CsvTextReplacement, QLatin1Char('\t'));
    TfmCSVOpt form;
    form.CheckPrint = &next;
    form.show();
    EXPECT_EQ(form.edTextRepl->text(), QStringLiteral("\\t"));

    // The preset fills separator, decimal sign and in-field separator together and stores them at
    // once, without the dialog being closed. The replacement is still the tab afterwards.
    form.btnPreset->click();
    EXPECT_EQ(next.CsvSeparator, QLatin1Char(','));
    EXPECT_EQ(next.CsvDecimalSep, QLatin1Char('.'));
    EXPECT_EQ(next.CsvInfieldSep, QLatin1Char(';'));
    EXPECT_EQ(next.CsvTextReplacement, QLatin1Char('\t'));
    EXPECT_EQ(form.edTextRepl->text(), QStringLiteral("\\t"));
    EXPECT_TRUE(SysIniText().contains(QStringLiteral("Separator=,")));
}

TEST_F(PrintTest, CsvOptionsDialogWithoutPrintObjectGoesAway)
{
    TfmCSVOpt form;
    form.show();
    // The form may close only after show() has returned, so the event loop runs until it is
    // hidden, for five seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&form] { return !form.isVisible(); }, 5000));
}

TEST_F(PrintTest, ThePictureFolderStartsInTheBaseFolderNotBesideTheProgram)
{
    QString folder, type;
    ReadPictureSettings(folder, type); // no system configuration
    // The folder of "Store" in the base folder, made for the first printout, and a PDF.
    EXPECT_EQ(folder, Path(QStringLiteral("Print")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(type, QStringLiteral(".pdf"));
    // Now both entries exist and are taken as they are, in place of the base folder and the PDF
    // type.
    OpenSysIni("[PrintCtrl]\r\nPicType=.gif\r\n[PrintToCS]\r\nDir=" + Path(QStringLiteral("clinic")).toUtf8() + "\r\n");
    ReadPictureSettings(folder, type);
    EXPECT_EQ(folder, Path(QStringLiteral("clinic")));
    EXPECT_NE(folder, ProgramDir());
    EXPECT_EQ(type, QStringLiteral(".gif"));
    // A folder chosen once is kept.
    WritePictureSettings(Path(QStringLiteral("out")), type);
    ReadPictureSettings(folder, type);
    EXPECT_EQ(folder, Path(QStringLiteral("out")));
}

TEST_F(PrintTest, APrinterChosenInTheListPrintsOnThePaperItTakes)
{
    // Two print queues: "Office" on Letter (the default printer), "Lab" on A4.
    TTestPrinters queues({QStringLiteral("Office"), QStringLiteral("Lab")}, QStringLiteral("Office"),
                         QPageSize(QPageSize::A4));
    queues.SetPaper(QStringLiteral("Office"), QPageSize(QPageSize::Letter));
    QComboBox list;
    QPrinter printer(QPrinter::HighResolution);
    // Starts on a paper that differs from the one of the default queue, so Letter below can only
    // come from filling the list.
    printer.setPageSize(QPageSize(QPageSize::A4)); // where QPrinter may start
    FillPrinterList(list, printer);
    EXPECT_EQ(list.currentText(), QStringLiteral("Office"));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);

    // A paper the operator chose in the page set-up stays when the dialog is shown again.
    printer.setPageSize(QPageSize(QPageSize::A5));
    FillPrinterList(list, printer);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);

    // Choosing the entry changes the list alone; SelectListedPrinter hands the choice to the
    // printer. A new queue brings its own paper, so the A5 chosen for the other one does not stay.
    list.setCurrentIndex(list.findText(QStringLiteral("Lab")));
    SelectListedPrinter(list, printer);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
}

TEST_F(PrintTest, APageLaysItselfOutOnA4AndOnLetter)
{
    if (!HasPdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    // Sizes in points of 1/72 inch: Letter is 8.5 x 11 inches, so 612 x 792, and A4 is 210 x 297
    // mm, so about 595 x 842.
    struct Case
    {
        QPageSize::PageSizeId Paper;
        QSizeF Points;
    } cases[] = {{QPageSize::A4, {595, 842}}, {QPageSize::Letter, {612, 792}}};
    for (const Case &c : cases) {
        const QString file = Path(QStringLiteral("page-%1.pdf").arg(int(c.Paper)));
        TCheckPrint p;
        FillSampleHeader(p.Header);
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            printer.setResolution(300);
            // The paper must be chosen before printing starts, because the page is laid out on it.
            printer.setPageSize(QPageSize(c.Paper));
            EXPECT_EQ(PrintToPrinter(p, printer, false,
                                     [](TCheckPrint &print) {
                                         print.StartPage();
                                         return false;
                                     }),
                      1);
        }
        const QSizeF size = PdfPageSize(file);
        EXPECT_NEAR(size.width(), c.Points.width(), 1) << int(c.Paper);
        EXPECT_NEAR(size.height(), c.Points.height(), 1) << int(c.Paper);
        // Every word of the header and of the page line lies on the paper, 5 mm inside its
        // edges, whatever the paper.
        EXPECT_EQ(WordsOffThePaper(file, 5), QStringList()) << int(c.Paper);
        // An empty page would pass the check above as well, so the patient and the page line are
        // looked for too.
        const QString found = PdfText(file);
        EXPECT_TRUE(found.contains(QStringLiteral("Smith, Anna"))) << found.toStdString();
        EXPECT_TRUE(found.contains(QStringLiteral("Page: 1"))) << found.toStdString();
    }
}
