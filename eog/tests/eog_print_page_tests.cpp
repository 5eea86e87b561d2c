/*
 * Checks the EOG report in its two forms, the printed page and the CSV export. The tests put a
 * filled examination on the analysis page, give a TEOGPrint the form's record and plot source, and
 * read the result back as PDF text, image pixels, measured page positions or file lines. Both
 * forms come from the same PrintPage call: once CreateCSVFile has opened a file, that call fills
 * it, so the CSV tests set up a page and a canvas as well. The print works on the plots of the
 * running form and the CSV export changes the global decimal sign, so some tests also compare the
 * state afterwards.
 */
#include "common/convert/si_text.h"
#include "eog/main/eog_form.h"
#include "eog/tests/eog_print_fixture.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format_settings.h"
#include "records/print/check_print.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <utility>

using namespace eogtest;

namespace {

class EOGPrintPage : public EOGPrintFixture
{
};

// The search is exact and case-sensitive. Text() keeps runs of blanks, so a part written with one
// blank is not found where the page text has two.
bool Has(const QString &Text, const QString &Part)
{
    return Text.contains(Part);
}

TEST_F(EOGPrintPage, TheBlocksFollowTheSwitches)
{
    struct TCase
    {
        bool SO, FO, Complete;
    };
    // The first four rows are the combinations of SO and FO without the complete responses; the
    // last adds the complete responses to SO alone.
    const TCase cases[] = {
        {true, true, false}, {true, false, false}, {false, true, false}, {false, false, false}, {true, false, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "SO " << c.SO << " FO " << c.FO << " complete " << c.Complete);
        TfmEOG &form = Examined(c.SO, c.FO);
        // The key is written after Examined has launched the program and before PrintPdf makes its
        // print object, so the page has to pick up the value at print time, not at program start.
        SetProg("CompleteResp", c.Complete ? QStringLiteral("1") : QStringLiteral("0"));
        const QString text = Text(PrintPdf(form));
        EXPECT_EQ(Has(text, QStringLiteral("Fast oszillations:")), c.FO);
        EXPECT_EQ(Has(text, QStringLiteral("FO Ratio")), c.FO);
        // The slow block gets this heading only beside a fast block. With SO alone the page goes
        // straight to the saccades at the markers.
        EXPECT_EQ(Has(text, QStringLiteral("Slow oszillations:")), c.FO && c.SO);
        EXPECT_EQ(Has(text, QStringLiteral("Saccades at markers:")), c.SO);
        EXPECT_EQ(Has(text, QStringLiteral("Arden Ratio")), c.SO);
        // From here on the texts do not depend on the switches and must stand on the page even
        // when both blocks are off.
        EXPECT_TRUE(Has(text, QStringLiteral("Controls:")));
        EXPECT_TRUE(Has(text, QStringLiteral("Diagnosis:")));
        EXPECT_TRUE(Has(text, QStringLiteral("Suspected Best disease")));
        EXPECT_TRUE(Has(text, QStringLiteral("Exam. Result:")));
        EXPECT_TRUE(Has(text, QStringLiteral("Arden ratio reduced on both eyes")));
        // The header block of the print base, with the program's class and check type.
        EXPECT_TRUE(Has(text, QStringLiteral("Smith")));
        EXPECT_TRUE(Has(text, QStringLiteral("DAVIdidi32")));
    }
}

TEST_F(EOGPrintPage, ThePreviewKeepsThePageAsPrintedAtEverySize)
{
    TfmEOG &form = Examined(true, true);
    // The share of the page a text line takes and where the page's text ends: on an A4 page
    // at the screen's resolution, as the PDF is made, and in the preview of a 1024 x 768 and
    // a 1280 x 1024 screen, zoomed in too.
    const auto shares = [&form](const QSize &Size, bool Preview) {
        // A new print object for each measurement, so that no line height or print position is
        // carried over from another page size.
        TEOGPrint print;
        print.SetRecord(form.Record());
        print.SetSource(&form.PrintSource());
        QImage canvas(Size, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        if (Preview) {
            // PaintPreview gets the painter and the rectangle and does the page setup itself. The
            // other branch needs SetupPage, SetCanvas and PrintPage in this order.
            print.PaintPreview(nullptr, &painter, canvas.rect());
        } else {
            print.SetupPage(canvas.rect(), nullptr, okA4Bitmap, false);
            print.SetCanvas(&painter);
            print.PrintPage();
        }
        // Dividing by the page height takes the pixels out, which makes pages of different sizes
        // comparable. PrintY is read after printing and so marks where the text ended.
        return std::pair(double(print.LineHeight) / print.PageHeight, double(print.PrintY) / print.PageHeight);
    };
    // A4 at 96 dots per inch: 210 / 25.4 * 96 = 794 and 297 / 25.4 * 96 = 1123 pixels.
    const auto [line, end] = shares(QSize(794, 1123), false);
    // With a line height of zero the relative tolerance below would be zero too, and an equally
    // empty preview would pass.
    ASSERT_GT(line, 0);
    for (const QSize size : {QSize(455, 650), QSize(580, 830), QSize(870, 1245)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const auto [previewLine, previewEnd] = shares(size, true);
        EXPECT_NEAR(previewLine, line, line * 0.1);
        // An absolute tolerance of 2 % of the page height: 13 pixels on the preview of 650, 25 on
        // that of 1245. The line height above is held to a tenth of its own value instead.
        EXPECT_NEAR(previewEnd, end, 0.02);
    }
}

TEST_F(EOGPrintPage, TheSOCurvesFillTheirPlotsAndPrintWithTheirScale)
{
    TfmEOG &form = Examined(true, true);
    // The right eye's peak of 700 uV stands above the middle of its plot, on screen as printed.
    const TEOGData &record = *form.Record();
    // The amplitudes were computed by ComputeSOCurves when the record was filled, so the peak is
    // the 700 uV of block 15. The loop sets this one value against the range of both plots; in a
    // range of 0 to 1 mV, for example, it would lie at 0.7.
    const float peak = *std::max_element(record.BlockAmpRight.begin(), record.BlockAmpRight.end());
    for (TGraph2D *plot : {form.sscpR, form.sscpL})
        EXPECT_GT((peak - plot->SampleMin()) / (plot->SampleMax() - plot->SampleMin()), 0.5f)
            << plot->objectName().toStdString();
    // With the grid switched off the page still carries the amplitudes: the axis with its
    // divisions and the amplitude of a division on each SO and the right FO plot.
    TEOGPrint print;
    // PrintPdf makes its own TEOGPrint and leaves the grid style alone. This default therefore
    // proves that the page read below was printed without a grid.
    ASSERT_EQ(print.GridStyle, gsOff);
    const QString text = Text(PrintPdf(form));
    // The expected label is built from the grid step of the screen plot, so the test follows the
    // scaling and holds no fixed amplitude.
    const QString division = FormatVolts(2, form.sscpR->GridSizeY()) + QStringLiteral("/div");
    EXPECT_GE(text.count(division), 3) << division.toStdString() << "\n" << text.toStdString();
    // The plots on screen keep their own value labels.
    EXPECT_EQ(form.sscpR->AutoYGrid(), QStringLiteral("V"));
    // Read after PrintPdf, so this also shows that printing leaves no text behind in caption 0 of
    // the screen plot.
    EXPECT_EQ(form.sscpR->GetCaption(0), QString());
}

TEST_F(EOGPrintPage, TheCompleteResponsesMoveTheSaccadesDown)
{
    TfmEOG &form = Examined(true, false);
    SetProg("CompleteResp", QStringLiteral("0"));
    // WordTop matches whole words, so the "Saccade time" of the controls line is not taken for the
    // heading. The two pages go to different files.
    const double without = WordTop(PrintPdf(form, QStringLiteral("a.pdf")), QStringLiteral("Saccades"));
    SetProg("CompleteResp", QStringLiteral("1"));
    const double with = WordTop(PrintPdf(form, QStringLiteral("b.pdf")), QStringLiteral("Saccades"));
    // WordTop gives -1 for a missing word, and a distance measured from that would mean nothing.
    ASSERT_GT(without, 0);
    // The row is a tenth of the plot width: 18 mm on A4 with the default margins of 20 and 10 mm.
    EXPECT_NEAR(with - without, 18 / 25.4 * 72, 4.0);
}

TEST_F(EOGPrintPage, TheTablesHoldTheCellsOfThePage)
{
    TfmEOG &form = Examined(true, true);
    const QString text = Text(PrintPdf(form));
    for (int row = 1; row <= 5; ++row)
        for (int col = 1; col <= 2; ++col) {
            const QString cell = form.sgSORes->item(row, col)->text();
            SCOPED_TRACE(cell.toStdString());
            // An empty text is contained in any text, so an empty cell would pass the search below
            // unnoticed.
            ASSERT_FALSE(cell.isEmpty());
            EXPECT_TRUE(Has(text, cell));
        }
    // Here the header row and column are compared too. The values come from the FOMax and FOMin
    // that Examined sets before it calls ShowFOTable.
    for (int row = 0; row <= 3; ++row)
        for (int col = 0; col <= 2; ++col)
            EXPECT_TRUE(Has(text, form.sgFORes->item(row, col)->text())) << row << " " << col;
    EXPECT_TRUE(Has(text, QStringLiteral("Trough")));
    EXPECT_TRUE(Has(text, QStringLiteral("Peak")));
}

TEST_F(EOGPrintPage, TheControlLinesAsTheyAreSpelt)
{
    TfmEOG &form = Examined(true, false);
    TEOGData &record = *form.Record();
    // The record is changed after the form has shown it, so the control line must be made from the
    // record at print time.
    record.SaccadeTime = 1.5f;
    record.Viewangle = 30;
    record.DAdapt = 5;
    // The light-phase pause in the upper half is no adaptation time.
    record.SetLAdapt(3);
    // GetLAdapt and the page have to separate this pause from the 3 minutes set before; otherwise
    // the number after the slash would not be 3.
    record.SetLPAdapt(2);
    const QString text = Text(PrintPdf(form));
    // The dark adaptation stands before the slash and the light adaptation after it. The \s+
    // accepts the run of blanks between the two parts, whatever its length in the extracted text.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Adaption times: 5 / 3,\\s+Saccade time: 1.5sec, "
                                                                "View angle: 30deg"))))
        << text.toStdString();
    // The two frequencies are those of channel 1, but the range is the session's display range, so
    // it is formatted here and not written out.
    const QString range = FormatVolts(2, form.Session().DisplayRange);
    EXPECT_TRUE(Has(text, QStringLiteral("Amplifier: 0.05 - 30Hz, +-") + range)) << text.toStdString();
}

// Colour pixels of a page: the curves of the right eye are red, the left eye's green.
int CountColour(const QImage &Image, bool Red)
{
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QColor c = Image.pixelColor(x, y);
            const int main = Red ? c.red() : c.green();
            const int other = Red ? std::max(c.green(), c.blue()) : std::max(c.red(), c.blue());
            // A pixel counts when its main part is strong and both others are weak: pure red (255,
            // 0, 0) does, while white, grey and a pale edge such as (255, 128, 128) do not.
            if (main > 100 && other < 80) ++n;
        }
    return n;
}

TEST_F(EOGPrintPage, ThePlotsArePaintedAndPutBack)
{
    TfmEOG &form = Examined(true, true);
    // A text in caption 3 gives the comparison after printing something to lose, should the print
    // clear or overwrite the captions.
    for (TGraph2D *plot : {form.sscpR, form.sscpL})
        plot->SetCaption(3, QStringLiteral("kept"), clWhite, 9);
    // Takes copies of the texts of captions 0 to 5, so that the lists made before printing stay as
    // they were while the plots are in use.
    const auto captions = [](TGraph2D *Plot) {
        QStringList texts;
        for (int c = 0; c <= 5; ++c)
            texts << Plot->GetCaption(c);
        return texts;
    };
    const QStringList right = captions(form.sscpR), left = captions(form.sscpL);
    const TGridStyle style = form.sscpR->GridStyle();

    TEOGPrint print;
    print.SetRecord(form.Record());
    print.SetSource(&form.PrintSource());
    print.Colored = true;
    // Dots instead of the default gsOff, so that this page is printed with a grid and the screen
    // plots' own style has to survive it.
    print.GridStyle = gsDots;
    QImage page = CreatePageImage(1050, 1500);
    PrintToImage(print, page, false, [&](TCheckPrint &) {
        print.PrintPage();
        return false;
    });
    // The name is relative, so the image goes to the working directory and outlasts the test's
    // temporary folder.
    page.save(QStringLiteral("eog_print_page.png"));
    EXPECT_GT(CountColour(page, true), 300);
    EXPECT_GT(CountColour(page, false), 300);

    EXPECT_EQ(captions(form.sscpR), right);
    EXPECT_EQ(captions(form.sscpL), left);
    for (TGraph2D *plot : {form.sscpR, form.sscpL}) {
        EXPECT_EQ(plot->GridStyle(), style);
        // One step wider than the curve: no vertical grid line on screen.
        EXPECT_EQ(plot->GridSizeX(), float(plot->SampleCount() + 1));
    }
}

TEST_F(EOGPrintPage, WithoutBlocksPerMinuteTheSOBlockIsLeftOut)
{
    TfmEOG &form = Examined(true, false);
    // The zero is set after Examined, so markers and tables exist and the print itself has to
    // notice that the SO block cannot be laid out.
    form.Record()->BlocksPerMinute = 0;
    const QString text = Text(PrintPdf(form));
    EXPECT_FALSE(Has(text, QStringLiteral("Saccades at markers:")));
    EXPECT_TRUE(Has(text, QStringLiteral("Controls:")));
}

// --- CSV ---------------------------------------------------------------------------------

class EOGCsv : public EOGPrintFixture
{
protected:
    // The export of the main window's examination into Name with the options given.
    QStringList Export(TfmEOG &Form, QChar Separator, QChar Decimal, bool Extended, const QString &Name = "e.csv")
    {
        const QString path = m_dir.filePath(Name);
        TEOGPrint print;
        print.SetRecord(Form.Record());
        print.SetSource(&Form.PrintSource());
        print.CsvSeparator = Separator;
        print.CsvDecimalSep = Decimal;
        print.CsvExtendedMode = Extended;
        // The canvas is only there because PrintPage needs one; its pixels are not looked at.
        QImage canvas(200, 200, QImage::Format_RGB32);
        QPainter painter(&canvas);
        print.SetupPage(canvas.rect(), nullptr, okA4Bitmap, false);
        print.SetCanvas(&painter);
        // While the file is open the global decimal separator is the one chosen for the export.
        // CloseCSVFile puts the old one back, which is checked below because other number
        // formatting depends on it.
        print.CreateCSVFile(path);
        EXPECT_TRUE(print.CsvOpen);
        print.PrintPage();
        print.CloseCSVFile();
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
        return Lines(path);
    }

    // The separator follows the last cell too, as in the exported rows: a and b give "a,b,". Cells
    // are not quoted here, so this suits only cells without the separator.
    static QString Row(const QStringList &Cells, QChar Separator)
    {
        QString line;
        for (const QString &cell : Cells)
            line += cell + Separator;
        return line;
    }
};

// The 20 block amplitudes in volts: ten dark ones of 300 uV with 200 uV at block 4, then ten light
// ones of 500 uV with 700 uV at block 15.
const QString kRightCurve = QStringLiteral(
    "3.000E-0004,3.000E-0004,3.000E-0004,2.000E-0004,3.000E-0004,3.000E-0004,3.000E-0004,3.000E-0004,3.000E-0004,"
    "3.000E-0004,5.000E-0004,5.000E-0004,5.000E-0004,5.000E-0004,7.000E-0004,5.000E-0004,5.000E-0004,5.000E-0004,"
    "5.000E-0004,5.000E-0004,");
// Half of the right eye's values, with the trough of 100 uV at block 6 and the peak of 350 uV at
// block 18.
const QString kLeftCurve = QStringLiteral(
    "1.500E-0004,1.500E-0004,1.500E-0004,1.500E-0004,1.500E-0004,1.000E-0004,1.500E-0004,1.500E-0004,1.500E-0004,"
    "1.500E-0004,2.500E-0004,2.500E-0004,2.500E-0004,2.500E-0004,2.500E-0004,2.500E-0004,2.500E-0004,3.500E-0004,"
    "2.500E-0004,2.500E-0004,");

TEST_F(EOGCsv, TheDefaultFileAfterItsHeader)
{
    TfmEOG &form = Examined(true, true);
    const QStringList lines = Export(form, QLatin1Char(','), QLatin1Char('.'), false);
    ASSERT_GE(lines.size(), 18);
    EXPECT_EQ(lines[0], QStringLiteral("Clinic,Address,Operator,"));
    EXPECT_EQ(lines[2], QStringLiteral("Patient,Sex,Age,DateOfBirth,TestDate,PatId"));
    // The name field joins both names with a comma. That is the separator here, so the field is
    // quoted.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("\"Smith, John\",")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(",P-17")));
    EXPECT_EQ(lines[4], QStringLiteral("Class,DAVIdidi32,ProtocolType,EOG,"));
    // The header takes five lines. In extended mode it is left out and the file begins with the
    // amplifier, as the next test shows.
    const QStringList body = lines.mid(5);
    const QStringList expected = {
        QStringLiteral("Amplifier"),
        QStringLiteral("Range(+/-[V]),LowCut[Hz],HighCut[Hz],Chan R,Chan L"),
        QStringLiteral("2m,0.05,30,1,2,"),
        QStringLiteral("Controls"),
        // The field holds the separator and so stays one field.
        QStringLiteral("\"Adaption times: 0 / 0,  Saccade time: 1sec, View angle: 30deg\""),
        QStringLiteral("Right Result"),
        kRightCurve,
        QStringLiteral("Left Result"),
        kLeftCurve,
        QStringLiteral("Result Table"),
    };
    ASSERT_EQ(body.mid(0, expected.size()), expected);
    // The result table as the page shows it, header row and column included; no FO values.
    const QStringList table = body.mid(expected.size());
    // The exact size proves that nothing follows the table, although the FO block is switched on
    // in this record.
    ASSERT_EQ(table.size(), form.sgSORes->rowCount());
    for (int r = 0; r < form.sgSORes->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < form.sgSORes->columnCount(); ++c)
            cells << form.sgSORes->item(r, c)->text();
        EXPECT_EQ(table[r], Row(cells, QLatin1Char(',')));
    }
    EXPECT_EQ(table[0], QStringLiteral("SO Values,Right,Left,"));
    // 700 / 200 uV on the right and 350 / 100 uV on the left both give 3.5.
    EXPECT_TRUE(table[5].startsWith(QStringLiteral("Arden Ratio,3.5,3.5,")));
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("FO")));
}

TEST_F(EOGCsv, SeparatorDecimalSignAndModes)
{
    TfmEOG &form = Examined(true, false);
    // A tick with a fraction, so that the decimal sign shows in the controls text as well as in
    // the numbers.
    form.Record()->SaccadeTime = 1.5f;
    {
        SCOPED_TRACE("extended, ';' and ','");
        const QStringList lines = Export(form, QLatin1Char(';'), QLatin1Char(','), true);
        ASSERT_GE(lines.size(), 7);
        EXPECT_EQ(lines[0], QStringLiteral("Amplifier"));
        EXPECT_EQ(lines[1], QStringLiteral("Range(+/-[V]);LowCut[Hz];HighCut[Hz];Chan R;Chan L"));
        EXPECT_EQ(lines[2], QStringLiteral("2m;0,05;30;1;2;"));
        // The same text was quoted in the default file. With ';' as separator its commas are
        // ordinary characters and no quotes are needed.
        EXPECT_EQ(lines[4], QStringLiteral("Adaption times: 0 / 0,  Saccade time: 1,5sec, View angle: 30deg"));
        EXPECT_TRUE(lines[6].startsWith(QStringLiteral("3,000E-0004;3,000E-0004;")));
    }
    {
        SCOPED_TRACE("SO off ends with the controls line");
        form.Record()->SOEnabled = false;
        // A second name, because CreateCSVFile asks before it replaces an existing file.
        const QStringList lines = Export(form, QLatin1Char(','), QLatin1Char('.'), true, QStringLiteral("b.csv"));
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines[3], QStringLiteral("Controls"));
        EXPECT_TRUE(lines[4].contains(QStringLiteral("Adaption times: ")));
    }
}

TEST_F(EOGCsv, ACellHoldingTheSeparatorStaysInItsField)
{
    TfmEOG &form = Examined(true, false);
    form.sgSORes->item(0, 0)->setText(QStringLiteral("SO, \"mean\"; values"));
    const QStringList lines = Export(form, QLatin1Char(','), QLatin1Char('.'), true);
    ASSERT_FALSE(lines.isEmpty());
    // The whole field is put in quotes and the quotes inside it are doubled, so a reader gets the
    // cell's text back unchanged.
    EXPECT_TRUE(lines.contains(QStringLiteral("\"SO, \"\"mean\"\"; values\",Right,Left,")))
        << lines.join("\n").toStdString();
}

TEST_F(EOGCsv, TheHeaderHoldsTheAgeAndFormulaTextsOpenAsText)
{
    TfmEOG &form = Examined(true, false);
    TEOGData &record = *form.Record();
    record.Patient.Name = QStringLiteral("=Smith");
    record.Patient.BDate = EncodeDate(1980, 5, 2);
    // One day before the birthday, where the difference of the years alone would give 46.
    record.CreationDate = EncodeDate(2026, 5, 1) + EncodeTime(10, 0, 0, 0);
    form.sgSORes->item(2, 1)->setText(QStringLiteral("+1+1"));
    form.sgSORes->item(2, 2)->setText(QStringLiteral("-0.5"));
    const QStringList lines = Export(form, QLatin1Char(','), QLatin1Char('.'), false);
    ASSERT_GE(lines.size(), 4);
    // Born on 2 May 1980, examined on 1 May 2026: 45 years.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("\"'=Smith, John\",M,45,1980-05-02,"))) << lines[3].toStdString();
    // A text cell that starts with a sign is guarded, a negative number is not.
    EXPECT_TRUE(lines.contains(QStringLiteral(",'+1+1,-0.5,"))) << lines.join("\n").toStdString();
}

TEST_F(EOGCsv, AWriteErrorIsRaisedAndTheSignRestored)
{
    TfmEOG &form = Examined(true, false);
    TEOGPrint print;
    print.SetRecord(form.Record());
    print.SetSource(&form.PrintSource());
    // A comma differs from the program's own point, so the test can tell the restored sign from
    // the export's.
    print.CsvDecimalSep = QLatin1Char(',');
    // The device file exists already, so the question comes up and its answer must be ready before
    // CreateCSVFile is called.
    Answer(QStringLiteral("File already exists"), mrYes);
    QImage canvas(200, 200, QImage::Format_RGB32);
    QPainter painter(&canvas);
    print.SetupPage(canvas.rect(), nullptr, okA4Bitmap, false);
    print.SetCanvas(&painter);
    // This device can be opened, but writes to it fail as on a full disk.
    print.CreateCSVFile(QStringLiteral("/dev/full"));
    ASSERT_TRUE(print.CsvOpen);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
    EXPECT_THROW(print.PrintPage(), EInOutError);
    // Closing may raise the error once more or not. What counts is the state afterwards: file
    // closed, sign restored.
    try {
        print.CloseCSVFile();
    } catch (const EInOutError &) {
    }
    EXPECT_FALSE(print.CsvOpen);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
}

} // namespace
