// The perimetry printout on a recorded dartboard examination: through the print dialog to PDF,
// pictures and DICOM; the frame, tables, curve pages and user pages placed on text recorders;
// branding, the read-only user-page file and the views the printout leaves behind.

#include "printout_fixture.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/version/version_info.h"
#include "mfcommon/windows/printing/core/page_model.h"
#include "mfcommon/windows/printing/user_print_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/print/core/print_layout.h"
#include "perimetry/startup/program_switches.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

using namespace printtest;
using mfwindows::TPageModel;

namespace {

// At the 100 pixels per centimetre the fixture's Draw passes, a page of 29.5 x 21 cm. The pictures
// the dialog writes to file have the same size.
constexpr int kWidth = 2950;
constexpr int kHeight = 2100;

// Looks the tool up on the search path, so that tests depending on it can skip themselves or leave
// out a check.
bool HasTool(const char *Name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(Name)).isEmpty();
}

// Pages count from 1. Giving the same number as first and last page limits the output to that
// page, -layout keeps texts that stand side by side on one line, and the final dash sends the
// result to standard output instead of a file.
QString PdfPageText(const QString &File, int Page)
{
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QString::number(Page), QStringLiteral("-l"), QString::number(Page),
                    QStringLiteral("-layout"), File, QStringLiteral("-")});
}

// The texts equal to Text whose origin lies within a pixel of X.
int CountAtX(const TTextRecorder &Page, const QString &Text, int X)
{
    // The pixel of tolerance takes up the difference between a rounded position and the painter's
    // own.
    int n = 0;
    for (const auto &t : Page.Texts())
        n += t.Text == Text && std::abs(t.Origin.x() - X) <= 1.0 ? 1 : 0;
    return n;
}

// Compares the whole text, so "1" does not count "10", and a label such as "Q1 " has to be given
// with its blank.
int CountOf(const TTextRecorder &Page, const QString &Text)
{
    int n = 0;
    for (const auto &t : Page.Texts())
        n += t.Text == Text ? 1 : 0;
    return n;
}

// The panel titles of a user page: bold texts of 9 points.
int PanelTitles(const TTextRecorder &Page)
{
    int n = 0;
    for (const auto &t : Page.Texts())
        n += t.Font.bold() && t.Font.pointSize() == 9 ? 1 : 0;
    return n;
}

// QRect's right and bottom are the last pixels inside it, hence the <= in both loops. The
// rectangle has to lie within the image, and an empty one counts as white.
bool AllWhite(const QImage &Image, const QRect &Rect)
{
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
        for (int x = Rect.left(); x <= Rect.right(); ++x)
            if (Image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

// Counts exact matches, so a pixel blended at an edge is left out. The images here are opaque, as
// qRgb colours are, and the two can be compared directly.
int CountColour(const QImage &Image, const QRect &Rect, QRgb Colour)
{
    int n = 0;
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
        for (int x = Rect.left(); x <= Rect.right(); ++x)
            n += Image.pixel(x, y) == Colour ? 1 : 0;
    return n;
}

// Two decimals, the form in which the value table prints its numbers.
QString Fixed2(double Value)
{
    return QString::number(Value, 'f', 2);
}

class Printout : public PrintoutFixture
{
};

// The printout that records what the dialog asks of it before drawing.
class TRecordingPrintout : public TPervanePrintout
{
public:
    // One request of the dialog. Page holds the kind as a number or the name of the user page, so
    // that both sorts share one list in the order they were printed.
    struct TCall
    {
        QString Page;
        int PixelsPerCm;
        QRect Rect;
    };
    using TPervanePrintout::TPervanePrintout;
    // This overload, with the rectangle last, is the one the dialog calls; the fixture's Draw uses
    // the one that takes the rectangle before the colour flag. The call is noted and then passed
    // on, so the PDF still gets its page.
    void PrintScanPage(uint8_t Kind, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                       const QRect &Rect) override
    {
        Calls.push_back({QString::number(Kind), PixelsPerCm, Rect});
        TPervanePrintout::PrintScanPage(Kind, Channel, Canvas, PixelsPerCm, Colored, Rect);
    }
    // The same for a user page, noted under its style name instead of a kind number.
    void PrintScanUserPage(const QString &Style, int Channel, QPainter &Canvas, int PixelsPerCm, bool Colored,
                           const QRect &Rect) override
    {
        Calls.push_back({Style, PixelsPerCm, Rect});
        TPervanePrintout::PrintScanUserPage(Style, Channel, Canvas, PixelsPerCm, Colored, Rect);
    }
    // Static because the printout is created by the maker function and the test never holds the
    // object. The list therefore outlives a print job and has to be cleared before the next one.
    static inline std::vector<TCall> Calls;
};

// Replaces the printout by the recording one and prints two kinds and a user page, then checks
// both sides: what the dialog asked for and what arrived in the file.
TEST_F(Printout, PrinterPagesAreLandscapeTitledAndTenPixelsOffTheEdges)
{
    if (!HasTool("pdfinfo")) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    ASSERT_NO_FATAL_FAILURE(Record());
    // Written before the dialog opens, because the dialog's list of user pages has to contain
    // "Mine" when it is looked up by name.
    WriteUserIni(QStringLiteral("[Mine]\nStyle=0\nV1=2\n"));
    TRecordingPrintout::Calls.clear();
    // The fixture's TearDown puts an empty maker back, so later tests do not draw through this
    // class.
    SetPrintoutMaker([](TScanPrintSource &Source) -> std::unique_ptr<TScanPrintout> {
        return std::make_unique<TRecordingPrintout>(Source);
    });
    const QString file = Path(QStringLiteral("printer.pdf"));
    int width = 0, height = 0, resolution = 0;
    ASSERT_NO_FATAL_FAILURE(PrintDialog([&](mfwindows::TfmPrint &Dialog) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        // Ownership goes to the dialog and the local pointer is empty afterwards; the sizes below
        // are therefore asked of Dialog.Printer().
        Dialog.SetPrinter(std::move(printer));
        CheckOnly(Dialog, {Dialog.cbWaves, Dialog.cb2D});
        Dialog.cbUsr->setCurrentIndex(Dialog.cbUsr->findText(QStringLiteral("Mine")));
        ASSERT_TRUE(ClickVisible(Dialog.btnPrint));
        // Copied out while the dialog still exists, and after printing, so that they describe the
        // page as it was printed.
        width = Dialog.Printer().width();
        height = Dialog.Printer().height();
        resolution = Dialog.Printer().resolution();
    }));
    // The loop below reads three entries, so a shorter list has to end the test here.
    ASSERT_EQ(TRecordingPrintout::Calls.size(), 3u);
    // Kinds come in rising order, whatever the order of the boxes, and the user page follows them.
    const QStringList pages{"2", "8", "Mine"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TRecordingPrintout::Calls[i].Page, pages[qsizetype(i)]);
        EXPECT_EQ(TRecordingPrintout::Calls[i].Rect, QRect(10, 10, width - 20, height - 20));
        // An inch is 2.54 cm, so one centimetre holds 0.3937 of the resolution: 1200 dots per inch
        // give 472.44, rounded to 472.
        EXPECT_EQ(TRecordingPrintout::Calls[i].PixelsPerCm, int(std::nearbyint(resolution * 0.3937)));
    }
    // No orientation was set on the printer above, so a page wider than high shows that the dialog
    // turned it.
    EXPECT_GT(width, height);
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    // The job and the file bear this program's name, not the multifocal program's.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+VUDOroro vaZIR\\n")))) << info.toStdString();
    EXPECT_TRUE(PdfPageText(file, 2).contains(QStringLiteral("Amplitudes + Peak Times")));
}

// Three kinds and a user page go into one PDF by the dialog's own PDF button. The texts are read
// back page by page, which fixes the order as well as the content.
TEST_F(Printout, PdfThroughTheDialogPrintsTheKindsInOrderAndTheUserPageLast)
{
    if (!HasTool("pdftotext") || !HasTool("pdfinfo")) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    ASSERT_NO_FATAL_FAILURE(Record());
    WriteUserIni(QStringLiteral("[Mine]\nStyle=0\nV1=1\nPT1=Amplitude P1(b)\nV2=5\nPT2=Amplitude P1(b)\n"));
    // The titles expected below name P1 amplitudes, so the window has to stand on kind 0 before it
    // prints.
    W().SetAnalyse(0);
    const QString pdf = Path(QStringLiteral("exam.pdf"));
    // Queued before the dialog runs: with no answer left the chooser returns an empty name, which
    // cancels the save.
    m_chooser.Answers << pdf;
    ASSERT_NO_FATAL_FAILURE(PrintDialog([&](mfwindows::TfmPrint &Dialog) {
        // The box named cb3D offers the Good/Bad page in this program. The ampersand marks the
        // shortcut key and is taken out before comparing.
        EXPECT_EQ(Dialog.cb3D->text().remove(QLatin1Char('&')), QStringLiteral("Good/Bad"));
        EXPECT_FALSE(Dialog.cbRings->isVisible());
        // These are kinds 0, 3 and 9; with the user page they make the four pages expected.
        CheckOnly(Dialog, {Dialog.cbPlots, Dialog.cb3D, Dialog.cbValues});
        Dialog.cbUsr->setCurrentIndex(Dialog.cbUsr->findText(QStringLiteral("Mine")));
        ASSERT_TRUE(Dialog.btnPrintPDF->isEnabled());
        ClickVisible(Dialog.btnPrintPDF);
    }));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // The line end in the pattern keeps a count such as 40 from passing as 4.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+VUDOroro vaZIR\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+VUDOroro vaZIR\\n"))))
        << info.toStdString();
    const QString channel = D().RawData().GetChannelRecord(C()).Name;
    // The header is drawn anew on each page, so its texts, the patient's name and the channel have
    // to be found on all four.
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(p);
        const QString text = PdfPageText(pdf, p);
        for (const QString &s :
             {QStringLiteral("Name:"), QStringLiteral("Diagnosis:"), QStringLiteral("Operat. Mode:"),
              QStringLiteral("mf Perimetry"), GetShortVersion(), QStringLiteral("CRT Dartboard"),
              QStringLiteral("60 Segments"), QStringLiteral("Dartboard"), QStringLiteral("Miller"), channel})
            EXPECT_TRUE(text.contains(s)) << s.toStdString();
    }
    // The plots and the Good/Bad page show the same analysis kind and therefore share a title.
    EXPECT_TRUE(PdfPageText(pdf, 1).contains(QStringLiteral("Amplitudes P1(b)")));
    EXPECT_TRUE(PdfPageText(pdf, 2).contains(QStringLiteral("Amplitudes P1(b)")));
    EXPECT_TRUE(PdfPageText(pdf, 3).contains(QStringLiteral("Values (area-")));
    // The user page's second panel is type 5, the quadrants, and carries the title of their curve
    // page.
    EXPECT_TRUE(PdfPageText(pdf, 4).contains(QStringLiteral("Quadrants - Amp.P1")));
}

// The recording stores 61 segments and the board shows 58, so the third block has to stop at 58
// while the first two hold 20 each.
TEST_F(Printout, ValueTableHasThreeBlocksEndingAtTheBoardsLastSegment)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    // 254 dots per inch are 100 pixels per centimetre, the scale Draw hands to the printout.
    TTextRecorder page(kWidth, kHeight, 254);
    Draw(page, 9);
    const TPageModel model(QRect(0, 0, kWidth, kHeight));
    const std::pair<int, int> blocks[] = {{1, 20}, {21, 40}, {41, 58}};
    // Results are multiplied by the display factor of their kind before they are printed; the
    // expected texts need the same factors, index 0 for the amplitude and 6 for the signal/noise
    // ratio.
    const double factor0 = W().DisplayFactors()[0], factor6 = W().DisplayFactors()[6];
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const double x = TableBlockX(k, 3);
        const auto [first, last] = blocks[k - 1];
        EXPECT_EQ(CountAtX(page, QString::number(first), model.X(x)), 1);
        EXPECT_EQ(CountAtX(page, QString::number(last), model.X(x)), 1);
        // The number after the last must not continue the block: 21 stands at the second block's
        // place, not below 20 in the first.
        EXPECT_EQ(CountAtX(page, QString::number(last + 1), model.X(x)), 0);
        EXPECT_EQ(CountAtX(page, QStringLiteral("Seg."), model.X(x)), 1);
        // The values stand under their heading, which stands at its place or, where the column
        // before reaches into it, further right.
        const auto headingX = [&](const QString &Name, double Offset) {
            // Searches from one pixel left of the nominal place to 0.03 of the page right of it.
            // The limit keeps the same heading of the next block from being taken.
            for (const auto &t : page.Texts())
                if (t.Text == Name && t.Origin.x() >= model.X(x + Offset) - 1 &&
                    t.Origin.x() < model.X(x + Offset + 0.03))
                    return int(std::lround(t.Origin.x()));
            // No heading found; the assertions on amp and snr turn this into a failure before the
            // values are looked up.
            return -1;
        };
        const int amp = headingX(QStringLiteral("Amp.P1"), 0.02), snr = headingX(QStringLiteral("SNR"), 0.08);
        ASSERT_GE(amp, 0);
        ASSERT_GE(snr, 0);
        for (int s = first; s <= last; ++s) {
            // At least one and not exactly one: two segments of a block can have the same value
            // once it is rounded to two decimals.
            EXPECT_GE(CountAtX(page, Fixed2(D().GetCombResultOfKind(C(), s, 0) * factor0), amp), 1) << s;
            EXPECT_GE(CountAtX(page, Fixed2(D().GetCombResultOfKind(C(), s, 6) * factor6), snr), 1) << s;
        }
    }
    // 59 would be the first segment stored but not shown, so its number may not turn up anywhere
    // on the page.
    EXPECT_EQ(CountOf(page, QStringLiteral("59")), 0);
    EXPECT_EQ(CountOf(page, QStringLiteral("Amp.P1")), 3);
    // The column exists when the operating mode has this bit, and then once in each of the three
    // blocks.
    EXPECT_EQ(CountOf(page, QStringLiteral("DFT 1H")), IsMfOpModeSet(0x40000) ? 3 : 0);
    const QString area = D().GetNormalized() ? QStringLiteral("(area-normalized)") : QStringLiteral("(area-absolute)");
    EXPECT_NE(page.Find(QStringLiteral("Values ") + area), nullptr);
    EXPECT_NE(page.Find(D().RawData().GetChannelRecord(C()).Name), nullptr);
}

// Builds the 19 labels by hand and expects each once, then counts the dashes that stand for the
// values of groups without members.
TEST_F(Printout, GroupTableLabelsAndGroupsWithoutMembers)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    TTextRecorder page(kWidth, kHeight, 254);
    Draw(page, 10);
    QStringList labels{QStringLiteral("ALL")};
    for (int i = 1; i <= 4; ++i)
        labels << QStringLiteral("Q%1 ").arg(i);
    for (int i = 1; i <= 6; ++i)
        labels << QStringLiteral("R%1 ").arg(i);
    for (int i = 1; i <= 8; ++i)
        labels << QStringLiteral("U%1 ").arg(i);
    for (const QString &label : labels)
        EXPECT_EQ(CountOf(page, label), 1) << label.toStdString();
    int empty = 0;
    // Groups count from 1, unlike the label table, whose first entry has index 0.
    for (int g = 1; g <= 19; ++g)
        empty += D().GetGroupCombCount(C(), g) > 0 ? 0 : 1;
    // With no empty group the dash count below would compare 0 with 0 and prove nothing.
    EXPECT_GT(empty, 0) << "the recording has user groups without members";
    // An empty group prints a dash in each of its value columns: four, or five under the mode bit
    // that also gives the value table its DFT 1H column. Three empty groups would make 12 or 15.
    EXPECT_EQ(CountOf(page, QStringLiteral("-")), empty * (IsMfOpModeSet(0x40000) ? 5 : 4));
    const QString title =
        QStringLiteral("Group Values") +
        (D().GetGroupTotals() ? QStringLiteral(" (totals) ") : QStringLiteral(" (averages) ")) +
        (D().GetNormalized() ? QStringLiteral("(area-normalized)") : QStringLiteral("(area-absolute)"));
    EXPECT_NE(page.Find(title), nullptr) << title.toStdString();
}

// Goes through the title rules on drawn pages: the raw page has no analysis title, amplitudes
// carry their area mode, peak times do not, and rings and quadrants add totals or averages.
TEST_F(Printout, TitlesOfRawAndCurvePages)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    W().SetAnalyse(0);
    {
        TTextRecorder page(kWidth, kHeight, 254);
        Draw(page, 1);
        EXPECT_EQ(page.Find(QStringLiteral("Amplitudes P1(b)")), nullptr);
        EXPECT_NE(page.Find(QStringLiteral("Name:")), nullptr);
    }
    // Has a closing bracket but no opening one, because it is joined to a start such as "Amp.P1 ("
    // or, for groups, to one that ends in "averages, ".
    const QString area = D().GetNormalized() ? QStringLiteral("area-normalized)") : QStringLiteral("area-absolute)");
    {
        TTextRecorder page(kWidth, kHeight, 254);
        Draw(page, 4);
        // The segments page names the area mode alone; totals and averages apply to groups.
        EXPECT_NE(page.Find(QStringLiteral("Segments - Amp.P1 (") + area), nullptr);
        // 58 rows with their bullets in colour.
        EXPECT_EQ(CountOf(page, QString(QChar(0x2022))), 58);
        // Each of the three columns heads its result with the kind and the signed waves beside
        // it with their own names.
        EXPECT_EQ(CountOf(page, QStringLiteral("Amp.P1")), 3);
        EXPECT_EQ(CountOf(page, QStringLiteral("P1-Wave")), 3);
        EXPECT_EQ(CountOf(page, QStringLiteral("N1-Wave")), 3);
    }
    // Changes the window's analysis kind, from which the next page takes its title and the heading
    // of its result column.
    W().SetAnalyse(4);
    {
        TTextRecorder page(kWidth, kHeight, 254);
        Draw(page, 4);
        EXPECT_NE(page.Find(QStringLiteral("Segments - Peak Time P1(b)")), nullptr);
        EXPECT_NE(page.Find(QStringLiteral("PeT.P1")), nullptr);
    }
    // Back to amplitudes. Under a peak time the titles built below, with their brackets, would not
    // be printed.
    W().SetAnalyse(0);
    // Each entry holds page kind, title prefix, column label, first group and number of groups.
    // Group 1 is ALL, so the rings are groups 2 to 7 and the quadrants 8 to 11.
    for (const auto &[kind, prefix, label, first, count] : std::vector<std::tuple<int, QString, QString, int, int>>{
             {5, "Rings - ", "Ring", 2, 6}, {6, "Quadrants - ", "Quadrant", 8, 4}}) {
        SCOPED_TRACE(kind);
        TTextRecorder page(kWidth, kHeight, 254);
        Draw(page, kind);
        const QString title = prefix + QStringLiteral("Amp.P1 (") +
                              (D().GetGroupTotals() ? QStringLiteral("totals, ") : QStringLiteral("averages, ")) + area;
        EXPECT_NE(page.Find(title), nullptr) << title.toStdString();
        EXPECT_EQ(CountOf(page, label), 1);
        // The row numbers stand at the column's text start, up to the last group with members.
        const TPageModel model(QRect(0, 0, kWidth, kHeight));
        // Follows the page's own geometry: the curve column is a part of the page's box, and the
        // text starts a fixed distance beyond its edge. x() + width() is used because right()
        // would be one pixel less.
        const QRect column = TPageModel::SubRect(model.PageRect(0.05, 0.33, 0.95, 0.95), 0.01, 0.1, 0.4, 0.6);
        const int x0 = column.x() + column.width() + int(std::nearbyint(model.W() * 0.02));
        const int used = W().UsedGroupCount(first, count);
        // Guards the loop below, which with no used group would merely check that numbers are
        // absent.
        EXPECT_GT(used, 0);
        // With four of six rings in use, 1 to 4 have to stand there once and 5 and 6 not at all.
        // Looking at one position leaves out equal numbers elsewhere on the page.
        for (int v = 1; v <= count; ++v)
            EXPECT_EQ(CountAtX(page, QString::number(v), x0), v <= used ? 1 : 0) << v;
        EXPECT_NE(page.Find(kind == 5 ? QStringLiteral("Ring colors") : QStringLiteral("Quadr. colors")), nullptr);
    }
}

// Without colour the group colours cannot tell the curves apart, so the small board's caption
// speaks of numbers and the coloured bullets disappear.
TEST_F(Printout, BlackAndWhiteSmallBoardsPrintTheGroupNumbers)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    for (const auto &[kind, caption] :
         std::vector<std::pair<int, QString>>{{5, "Ring numbers"}, {6, "Quadrant numbers"}, {7, "Group numbers"}}) {
        TTextRecorder page(kWidth, kHeight, 254);
        Draw(page, kind, QString(), false);
        EXPECT_NE(page.Find(caption), nullptr) << caption.toStdString();
        EXPECT_EQ(CountOf(page, QString(QChar(0x2022))), 0);
    }
    // In black and white the board's segments show the number of their ring.
    const QImage colour = Image(5, QString(), true), grey = Image(5, QString(), false);
    // Compares whole pictures of the same page and size, so it proves that they differ, not where.
    EXPECT_NE(colour, grey);
}

// Writes sections for valid and invalid styles into the user-page file and counts the panel titles
// drawn. Whatever is wrong with a section, the page keeps its header.
TEST_F(Printout, UserPageStylesDrawTheirOwnPanels)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    QString text;
    for (int style = -1; style <= 4; ++style) {
        // Style -1 is stored in the section S9, which leaves S0 to S4 for the styles of the same
        // number.
        text += QStringLiteral("[S%1]\nStyle=%1\n").arg(style < 0 ? 9 : style).arg(style);
        // All six entries are filled for every style, so the number of panels drawn is decided by
        // the style and not by the file.
        for (int n = 1; n <= 6; ++n)
            text += QStringLiteral("V%1=1\nPT%1=Amplitude P1(b)\n").arg(n);
    }
    // The first panel asks for an analysis kind the window lacks, the second for type 9, beyond
    // the last known type 6.
    text += QStringLiteral("[Hidden]\nStyle=0\nV1=1\nPT1=Amplitude N2(c)\nV2=9\n");
    text += QStringLiteral("[NoStyle]\nV1=1\n");
    WriteUserIni(text);
    // Panels expected for styles 0 to 4; style 4 is the first one above the valid range.
    const int panels[] = {2, 4, 6, 3, 0};
    for (int style = 0; style <= 4; ++style) {
        SCOPED_TRACE(style);
        TTextRecorder page(kWidth, kHeight, 254);
        Draw(page, 0, QStringLiteral("S%1").arg(style));
        EXPECT_EQ(PanelTitles(page), panels[style]);
        EXPECT_NE(page.Find(QStringLiteral("Name:")), nullptr);
    }
    {
        // A kind the window does not offer prints kind 0; an unknown panel type nothing.
        W().SetAnalyse(4);
        TTextRecorder page(kWidth, kHeight, 254);
        Draw(page, 0, QStringLiteral("Hidden"));
        EXPECT_EQ(PanelTitles(page), 1);
        const auto *title = page.Find(QStringLiteral("Amplitudes P1(b)"));
        ASSERT_NE(title, nullptr);
        // Nine points marks it as a panel title, the size PanelTitles counts, and not as the title
        // of a full page.
        EXPECT_EQ(title->Font.pointSize(), 9);
        // The window stood on kind 4 before drawing, so the fallback to 0 changes the window's own
        // data and remains after the page.
        EXPECT_EQ(D().GetAnalyseKind(), 0);
    }
    // Three ways to have no usable style: a negative number, a section without the Style key, and
    // a section that does not exist.
    for (const QString &style : {QStringLiteral("S9"), QStringLiteral("NoStyle"), QStringLiteral("Missing")}) {
        TTextRecorder page(kWidth, kHeight, 254);
        Draw(page, 0, style);
        EXPECT_EQ(PanelTitles(page), 0) << style.toStdString();
        EXPECT_NE(page.Find(QStringLiteral("Name:")), nullptr);
        EXPECT_NE(page.Find(D().RawData().GetChannelRecord(C()).Name), nullptr);
    }
}

// Printing may read the user-page file but not touch it: content and mode are compared after a
// page has been drawn, and after its removal a further page must not bring it back.
TEST_F(Printout, ReadOnlyUserPageFileIsReadAndKeepsItsModeAndAMissingOneIsNotMade)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    const QString file = ProgramDir() + QStringLiteral("/userprint.ini");
    const QByteArray text("[Two]\nStyle=0\nV1=1\nV2=4\n");
    WriteUserIni(QString::fromLatin1(text));
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(file, readOnly));
    {
        TTextRecorder page(kWidth, kHeight, 254);
        Draw(page, 0, QStringLiteral("Two"));
        EXPECT_EQ(PanelTitles(page), 2);
    }
    // The owner's, group's and others' bits; the process's own access is not a mode bit.
    const QFileDevice::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // The process's own access is masked out on both occasions it could differ, leaving the bits
    // that were set above.
    EXPECT_EQ(QFile::permissions(file) & ~user, readOnly);
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), text);
    // Closed before the file is removed, since Windows does not delete a file that is open.
    read.close();
    // Windows also refuses to delete a read-only file, so the owner gets write access back first.
    ASSERT_TRUE(QFile::setPermissions(file, readOnly | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::remove(file));
    TTextRecorder page(kWidth, kHeight, 254);
    Draw(page, 0, QStringLiteral("Two"));
    // A missing file is treated like a missing section: no panels and no error.
    EXPECT_EQ(PanelTitles(page), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Looks at the same places twice, first with the maker's branding and then with the partner's. The
// partner's picture is a plain colour that is easy to count.
TEST_F(Printout, OemBrandingShowsThePartnersPictureAndNoMakersLogo)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    WriteUserIni(QStringLiteral("[One]\nStyle=0\nV1=1\n"));
    const QSize size(1475, 1050);
    const TPageModel model(QRect(QPoint(0, 0), size));
    const QRect box = model.PageRect(0.05, 0.33, 0.95, 0.95);
    // The logo's size is derived from the page, so the rectangles below follow if the picture size
    // is changed.
    const int logoHeight = model.FontHeight(0.05);
    // Where the maker's logo stands: under the mark, in the board's corner, on the curve and the
    // user pages.
    const QRect header(model.X(0.0445) - 2 * logoHeight, model.Y(0.175), 2 * logoHeight, logoHeight);
    // Each entry gives the page kind, the user page's name or nothing, and the rectangle in which
    // that page has the maker's logo.
    const std::vector<std::tuple<int, QString, QRect>> places{
        {0, QString(), TPageModel::SubRect(box, 0.75, 0.95, 0.05, 0.05)},
        {2, QString(), TPageModel::SubRect(box, 0.75, 0.95, 0.05, 0.05)},
        {5, QString(), QRect(model.X(0.26), model.Y(0.3), logoHeight, logoHeight)},
        {0, QStringLiteral("One"), model.PageRect(0.65, 0.94, 0.68, 0.97)}};
    // Shows first that the rectangles really hit something. Without this pass, a misplaced
    // rectangle would be white in the second one and the test would still succeed.
    for (const auto &[kind, style, rect] : places) {
        const QImage page = Image(kind, style, true, size);
        EXPECT_FALSE(AllWhite(page, rect)) << kind << style.toStdString();
        EXPECT_FALSE(AllWhite(page, header));
    }
    // Twice as wide as high, so at the logo's height it fills 2 x logoHeight by logoHeight pixels.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 255));
    W().imgOEMLogo->setPixmap(QPixmap::fromImage(picture));
    TProgramSwitches switches = ProgramSwitches();
    switches.OemBranding = true;
    // Stands after the first loop, which needs the pages without partner branding.
    const TScopedProgramSwitches oem(switches);
    for (const auto &[kind, style, rect] : places) {
        SCOPED_TRACE(kind);
        const QImage page = Image(kind, style, true, size);
        EXPECT_TRUE(AllWhite(page, rect)) << style.toStdString();
        // The picture at the logo's height, centred under the mark, is all the header shows.
        const QRect oemRect(model.X(0.047) - logoHeight, model.Y(0.175), 2 * logoHeight, logoHeight);
        // Equal to the full area of the rectangle: a picture scaled too small, moved or blended at
        // its edges would leave fewer pixels of the pure colour.
        EXPECT_EQ(CountColour(page, oemRect, qRgb(255, 0, 255)), 2 * logoHeight * logoHeight);
    }
}

// The patient's name becomes part of the file name. One that contains a path has to be reduced to
// a plain name, or the files would land outside the configured folder.
TEST_F(Printout, PicturesAndDicomThroughTheDialogStayInTheirFolder)
{
    ASSERT_NO_FATAL_FAILURE(Record(QStringLiteral("../x")));
    // The record keeps the name as entered, so any change to it happens when the file name is
    // made.
    ASSERT_EQ(D().Patient.Name, QStringLiteral("../x"));
    // A folder below the temporary one, so that a step up by "../" would still end in a place the
    // test can look at.
    QDir(Path(QString())).mkpath(QStringLiteral("store"));
    const QString store = Path(QStringLiteral("store"));
    // The fast print button takes its folder and file type from this section; the type is set anew
    // before each of the two runs.
    TExtInifile &sys = *GeneralData().SysIni;
    sys.WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Caption"), QStringLiteral("Archive"));
    sys.WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Dir"), store);
    for (const QString &type : {QStringLiteral(".dcm"), QStringLiteral(".bmp")}) {
        SCOPED_TRACE(type.toStdString());
        sys.WriteString(QStringLiteral("PrintToCS"), QStringLiteral("Type"), type);
        ASSERT_NO_FATAL_FAILURE(PrintDialog([&](mfwindows::TfmPrint &Dialog) {
            CheckOnly(Dialog, {Dialog.cbPlots});
            ASSERT_TRUE(ClickVisible(Dialog.btnFastPrint));
        }));
    }
    // The patient's name is one file-name component, here a hidden one.
    const QStringList files = QDir(store).entryList(QDir::Files | QDir::Hidden);
    // One file per type. Hidden files are listed as well, because a name that starts with a dot
    // would otherwise be missed.
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString() << " "
                               << Boxes().join(QLatin1Char('|')).toStdString();
    // This is where "../x" would lead from the store. The store itself is a folder and does not
    // appear in a list of files.
    EXPECT_TRUE(QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden).isEmpty());
    for (const QString &name : files) {
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        const QString file = QDir(store).filePath(name);
        if (name.endsWith(QLatin1String(".bmp"))) {
            // The bitmap has the full page size, while the DICOM file below holds a smaller
            // picture.
            EXPECT_EQ(QImage(file).size(), QSize(kWidth, kHeight));
        } else {
            ASSERT_TRUE(name.endsWith(QLatin1String(".dcm"))) << name.toStdString();
            if (HasTool("dcmdump")) {
                const QString dump = RunTool(QStringLiteral("dcmdump"), {file});
                // These two DICOM elements are the rows and the columns, so the picture is 1024
                // pixels wide and 768 high.
                EXPECT_TRUE(dump.contains(QStringLiteral("(0028,0010) US 768"))) << dump.toStdString();
                EXPECT_TRUE(dump.contains(QStringLiteral("(0028,0011) US 1024")));
            }
            if (HasTool("dciodvfy")) {
                QProcess check;
                check.start(QStringLiteral("dciodvfy"), {file});
                // Limits the wait to a minute, so a validator that hangs fails the test instead of
                // blocking the run.
                ASSERT_TRUE(check.waitForFinished(60000));
                // Both output channels are joined, so a message is found whichever of them it was
                // written to.
                const QString out = QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
                EXPECT_FALSE(out.contains(QStringLiteral("Error"))) << out.toStdString();
            }
        }
    }
    // "Print to Image(s)" in the chosen folder.
    const QString picture = Path(QStringLiteral("page.bmp"));
    // The chooser's next answer; the fast print above needed none because its folder is
    // configured.
    m_chooser.Answers << picture;
    ASSERT_NO_FATAL_FAILURE(PrintDialog([&](mfwindows::TfmPrint &Dialog) {
        CheckOnly(Dialog, {Dialog.cbSValues});
        ASSERT_TRUE(ClickVisible(Dialog.btnPrintFile));
    }));
    EXPECT_EQ(QImage(picture).size(), QSize(kWidth, kHeight));
    ASSERT_FALSE(m_chooser.Starts.isEmpty());
    // The save dialog is opened with a suggestion that ends in the name of the page being printed.
    EXPECT_TRUE(m_chooser.Starts.last().endsWith(QStringLiteral("Group Value Table")));
}

// Drawing a page works on the window's own controls. Page 3 switches the plots view to Bad/Good
// and leaves it so, and page 0 switches it back.
TEST_F(Printout, GoodBadPageLeavesTheBadGoodViewOnThePlotsPage)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    W().pcView->setCurrentWidget(W().tsPlots);
    W().cbPlotsViewType->setCurrentIndex(W().cbPlotsViewType->findText(QStringLiteral("Plots")));
    // The handler is called directly after the index is set, and the assertion makes sure that the
    // view starts from Plots; otherwise the change by page 3 could not be seen.
    W().PlotsCombFlagsChange(W().cbPlotsViewType);
    ASSERT_EQ(W().dvPlots->ViewMode(), dvmPlots);
    TTextRecorder page(kWidth, kHeight, 254);
    Draw(page, 3);
    EXPECT_EQ(W().cbPlotsViewType->currentText(), QStringLiteral("Bad/Good"));
    EXPECT_EQ(W().dvPlots->ViewMode(), dvmValues);
    EXPECT_TRUE(W().dvPlots->ShowFlags().Contains(dsfThreshold));
    EXPECT_FALSE(W().dvPlots->grab().isNull());
    // Draws over the same recorder, whose texts do not matter here: the state of the window is
    // what is checked.
    Draw(page, 0);
    EXPECT_EQ(W().cbPlotsViewType->currentText(), QStringLiteral("Plots"));
}

// The handlers for the preview and for the user-page dialog are registered first, because both
// open from inside the print dialog while its own handler is still running.
TEST_F(Printout, PreviewAndTheDialogsAreLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    bool previewed = false;
    OnForm(QStringLiteral("fmPreview"), [&](QDialog &Dialog) {
        const QImage shown = Dialog.grab().toImage();
        previewed = !AllWhite(shown, QRect(0, 0, shown.width(), shown.height() / 4));
        return int(QDialog::Accepted);
    });
    bool lists = false;
    OnForm(QStringLiteral("fmDlgUserPrnt"), [&](QDialog &Dialog) {
        auto &user = static_cast<mfwindows::TfmDlgUserPrnt &>(Dialog);
        ExpectLaidOut(user);
        QStringList kinds, references;
        for (int i = 0; i < user.cb[0]->count(); ++i)
            kinds << user.cb[0]->itemText(i);
        for (int i = 0; i < user.cbV[0]->count(); ++i)
            references << user.cbV[0]->itemText(i);
        // The position in this list is the number stored as V1, V2 and so on in the user-page
        // file: 0 is unused and 5 the quadrants. A changed order would give existing files other
        // panels.
        EXPECT_EQ(kinds, QStringList({"Unused", "Plots", "2D", "Good/Bad", "Rings", "Quadrants", "User Groups"}));
        EXPECT_EQ(references.size(), 5);
        lists = true;
        return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(PrintDialog([&](mfwindows::TfmPrint &Dialog) {
        ExpectLaidOut(Dialog);
        CheckOnly(Dialog, {Dialog.cbPlots});
        ASSERT_TRUE(ClickVisible(Dialog.btnPreview));
        ASSERT_TRUE(ClickVisible(Dialog.btnSetup));
    }));
    // The checks on these dialogs sit inside their handlers and would be passed over silently if a
    // dialog never opened; the two flags rule that out.
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(lists);
}

// Prints the plots and the segments page to PDF, turns each into a picture and compares it with a
// stored one, which catches shifts that the text checks do not see.
TEST_F(Printout, ReferenceRenderingsOfADartboardAndASegmentsPage)
{
    if (!HasTool("pdftoppm")) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    ASSERT_NO_FATAL_FAILURE(Record());
    W().SetAnalyse(0);
    const QString pdf = Path(QStringLiteral("reference.pdf"));
    m_chooser.Answers << pdf;
    ASSERT_NO_FATAL_FAILURE(PrintDialog([&](mfwindows::TfmPrint &Dialog) {
        CheckOnly(Dialog, {Dialog.cbPlots, Dialog.cbSegs});
        // CheckOnly leaves the colour box alone, so it is set here to match the coloured
        // references.
        Dialog.cbColored->setChecked(true);
        ClickVisible(Dialog.btnPrintPDF);
    }));
    const char *names[] = {"perimetry_print_plots.png", "perimetry_print_segments.png"};
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(names[p - 1]);
        const QString prefix = Path(QStringLiteral("page%1").arg(p));
        // At 96 dots per inch, a size the references must share. With -singlefile the tool adds no
        // page number, so the result is the prefix followed by .png.
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                             QString::number(p), QStringLiteral("-l"), QString::number(p),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
        const QImage page(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        const QString reference = QStringLiteral(PERIMETRY_PRINT_TEST_DIR "/data/") + QLatin1String(names[p - 1]);
        // With this variable set, the fresh page replaces the reference before it is loaded, so
        // the comparison below is then one of the page with itself. Set it just to renew the
        // references after an intended change of layout.
        if (qEnvironmentVariableIsSet("OSTREL_WRITE_PRINT_REFERENCE")) page.save(reference);
        const QImage expected(reference);
        ASSERT_FALSE(expected.isNull()) << "reference rendering missing";
        // Pixels can be compared only between pictures of one size, so a difference ends the test
        // here.
        ASSERT_EQ(expected.size(), page.size());
        // The header holds the examination's time and the program's version.
        const QRect header(0, 0, page.width(), int(page.height() * 0.235));
        // Compared in both directions with the header left out, and up to 20 mismatches are
        // accepted each way.
        EXPECT_LE(Mismatches(page, expected, header), 20);
        EXPECT_LE(Mismatches(expected, page, header), 20);
    }
}

} // namespace
