// The multifocal printout's pages drawn from the analysis window: page model positions of the
// header, titles, footer, value tables and user layouts, the PDF as pdftotext reads it, and the
// reference renderings.

#include "scan_print_recording.h"

#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/record/analysis_kinds.h"
#include "mfcommon/windows/acquisition/core/stim_block_fields.h"
#include "mfcommon/windows/printing/core/print_header_rules.h"
#include "mfcommon/windows/printing/core/value_table_layout.h"
#include "mfcommon/windows/printing/preview_form.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format.h"
#include "platform/paths/paths.h"
#include "platform/testkit/pdf_text.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>

#include <cmath>

using namespace mfwindows;
using namespace printtest;

namespace {

TEST(ScanPrintRules, HeaderTextsOfTheRecording)
{
    struct TDevice
    {
        uint16_t Code;
        const char *Text;
    };
    // The text belongs to the whole code and is not put together from its bits: 0x0F and 0x01
    // share one text, 0x1F has its own, and 0x300, the sum of two known codes, is unknown.
    for (const TDevice &d : {TDevice{0x1F, "SLO"},
                             {0x0F, "Monitor"},
                             {0x01, "Monitor"},
                             {0x10, "SLO Rodenstock"},
                             {0x20, "HRA Heidelberg"},
                             {0x40, "LED Ganzfeld 1"},
                             {0x80, "LED Stimulator"},
                             {0x100, "Monitor Dartboard"},
                             {0x200, "LED Ganzfeld 2"},
                             {0x300, "unknown"}})
        EXPECT_EQ(PrintDeviceText(d.Code), QLatin1String(d.Text)) << d.Code;
    // Types 1 to 4 have a text; 0 and 5 lie outside and give an empty one. The leading slash lets
    // the text be appended to the fixation position, as in "Seg 4/ Cross".
    const char *fixations[] = {"", "/ Cross", "/ Dot", "/ Target lines", "/ Text", ""};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(PrintFixationTypeText(t), QLatin1String(fixations[t])) << t;
    // Below 1 Hz two significant digits; from 1 Hz whole hertz (halves to even).
    EXPECT_EQ(PrintCutOffsText(0.5f, 100), "0.5Hz-100Hz");
    EXPECT_EQ(PrintCutOffsText(0.05f, 300), "0.05Hz-300Hz");
    EXPECT_EQ(PrintCutOffsText(5, 100), "5Hz-100Hz");
    // Both limits are halves: 2.5 goes down to 2 and 99.5 up to 100. Rounding halves upwards would
    // give 3Hz for the first.
    EXPECT_EQ(PrintCutOffsText(2.5f, 99.5f), "2Hz-100Hz");
    EXPECT_EQ(TextAfterColon("Sum P1-wave: 239.73µV/33.3ms"), "239.73µV/33.3ms");
    // The two helpers differ when there is no colon: this one returns the text from its second
    // character on, TextAfterColonBlank returns it whole.
    EXPECT_EQ(TextAfterColon("Sum"), "um");
    EXPECT_EQ(TextAfterColonBlank("Result view: Retina view"), "Retina view");
    EXPECT_EQ(TextAfterColonBlank("Retina view"), "Retina view");
    // The result is cut to 100 characters: of the 120 after the colon the last 20 are dropped.
    EXPECT_EQ(TextAfterColonBlank("a: " + QString(120, 'x')), QString(100, 'x'));
    // A carriage return becomes a blank and a line feed is dropped. The pair therefore gives one
    // blank, while the lone line feed between "second" and "third" joins the words.
    EXPECT_EQ(MemoOnOneLine("first\r\nsecond\nthird\rfourth"), "first secondthird fourth");
}

TEST(ScanPrintRules, ValueBlocksBySegmentCount)
{
    struct TCase
    {
        int Segments;
        std::vector<int> Ends;
    };
    // Ends holds the last segment of each block: 37 splits into 18 + 19, 61 into 20 + 20 + 21, 103
    // into 3 x 25 + 28 and 241 into 49 + 4 x 48. A count that is no known field size, such as 20
    // or 60, gives no blocks at all.
    const TCase cases[] = {{1, {1}},
                           {7, {7}},
                           {19, {19}},
                           {37, {18, 37}},
                           {61, {20, 40, 61}},
                           {103, {25, 50, 75, 103}},
                           {241, {49, 97, 145, 193, 241}},
                           {20, {}},
                           {0, {}},
                           {60, {}}};
    for (const TCase &c : cases) {
        const auto blocks = SegmentValueBlocks(c.Segments);
        ASSERT_EQ(blocks.size(), c.Ends.size()) << c.Segments;
        // Carries the segment at which the next block must start. Together with the size check it
        // proves that the blocks follow each other without a gap or an overlap.
        int first = 1;
        for (size_t b = 0; b < blocks.size(); ++b) {
            EXPECT_EQ(blocks[b].front(), first) << c.Segments;
            EXPECT_EQ(blocks[b].back(), c.Ends[b]) << c.Segments;
            EXPECT_EQ(int(blocks[b].size()), c.Ends[b] - first + 1) << c.Segments;
            first = c.Ends[b] + 1;
        }
    }
    // The numbers count from 1, the entries of PrintGroupNames from 0: number 1 is "ALL", 2 is "R1
    // " and 21 is "U8 ". Numbers 12 and 13 stand in no block, which is why GroupValues finds no
    // "E1 " on its page.
    const auto groups = GroupValueBlocks();
    EXPECT_EQ(groups,
              (std::vector<TValueBlock>{{1, 8, 9, 10, 11}, {2, 3, 4, 5, 6, 7}, {14, 15, 16, 17, 18, 19, 20, 21}}));
    // 0.92 / 5 x 3 + 0.03.
    EXPECT_DOUBLE_EQ(ValueBlockX(4, 5), 0.582);
    // The first block starts at 0.03 whatever the number of blocks, since the term with the
    // block's index is then 0.
    EXPECT_DOUBLE_EQ(ValueBlockX(1, 3), 0.03);
}

// The position in a table is the number the rest of the program passes around: Page(3) draws the
// raw plots and Page(15) the group values. Inserting an entry would shift the kinds behind it.
TEST_F(ScanPrint, TheTablesOfNames)
{
    ASSERT_EQ(PrintPageKinds.size(), 16);
    EXPECT_EQ(PrintPageKinds[3], "Raw-Plots");
    EXPECT_EQ(PrintPageKinds[15], "Group Values");
    ASSERT_EQ(PrintViewKinds.size(), 11);
    EXPECT_EQ(PrintViewKinds[7], "Commment");
    ASSERT_EQ(PrintNormalModes.size(), 5);
    EXPECT_EQ(PrintNormalModes[1], "Rel. to int. Normal");
    ASSERT_EQ(PrintGroupNames.size(), 21);
    EXPECT_EQ(PrintGroupNames[0], "ALL");
    // The trailing blank belongs to the name. The page prints it as well, and the position checks
    // of the group table compare whole texts.
    EXPECT_EQ(PrintGroupNames[1], "R1 ");
    EXPECT_EQ(PrintGroupNames[12], "E2 ");
    EXPECT_EQ(PrintGroupNames[20], "U8 ");
}

// Goes through three states in order: no window, a window with an empty record, a window with a
// recording. The first two must leave the paper white, for the user page too in the second.
TEST_F(ScanPrint, WithoutAWindowHoldingARecordNothingIsDrawn)
{
    EXPECT_EQ(AnalysisForm(), nullptr);
    EXPECT_TRUE(AllWhite(Image(Page(14))));
    // A window without a record.
    m_form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
    // The window is found as soon as it is constructed, so from here on it is the empty record
    // that keeps the page blank.
    ASSERT_EQ(AnalysisForm(), m_form.get());
    ASSERT_TRUE(Form().Data().Empty);
    EXPECT_TRUE(AllWhite(Image(Page(14))));
    EXPECT_TRUE(AllWhite(Image(UserPage(QLatin1String(kStdErgStyle)))));
    // With one the page is drawn.
    OpenRecording();
    // The counter-check: with a recording the same call draws, so the white pages above come from
    // the state and not from a call that draws nothing at all.
    EXPECT_FALSE(AllWhite(Image(Page(14))));
}

TEST_F(ScanPrint, HeaderLinesAndMarkBoxOnTheModelsRowsAndColumns)
{
    OpenRecording();
    const QImage image = Image(Page(11));
    // The short line at x round(2951 x 0.5) = 1476 from y 0 to 62 (round(2101 x 0.03) = 63 left
    // out); the frame from y 105 to 482 (round(2101 x 0.23) = 483 left out), the band's lower
    // edge at 231, the mark box up to x 276 (round(2951 x 0.094) = 277 left out).
    for (int y : {2, 30, 61})
        EXPECT_TRUE(DarkNear(image, 1476, y)) << y;
    // The points that must stay light lie 4 or more pixels off the lines, here 8 below the end of
    // the short line and 6 to its left, so that the tolerance of DarkNear does not reach them.
    EXPECT_FALSE(DarkNear(image, 1476, 70));
    EXPECT_FALSE(DarkNear(image, 1470, 30));
    // The three horizontal lines are the frame's top, round(2101 x 0.05) = 105, the band's lower
    // edge, round(2101 x 0.11) = 231, and the frame's bottom. Three points across the page show
    // that they run its width.
    for (int y : {105, 231, 482})
        for (int x : {150, 1300, 2900})
            EXPECT_TRUE(DarkNear(image, x, y)) << x << "," << y;
    EXPECT_FALSE(DarkNear(image, 150, 100));
    EXPECT_FALSE(DarkNear(image, 150, 487));
    // Both heights lie between the band at 231 and the frame's bottom at 482, so what is dark at x
    // 0 and x 276 are the upright sides of the mark box.
    for (int y : {300, 400}) {
        EXPECT_TRUE(DarkNear(image, 0, y)) << y;
        EXPECT_TRUE(DarkNear(image, 276, y)) << y;
        EXPECT_FALSE(DarkNear(image, 280, y)) << y;
    }
}

TEST_F(ScanPrint, HeaderTextsAtTheirCells)
{
    // The edit runs on the record before the window takes it, so these fields reach the header as
    // stored values and not as later changes on the form.
    TfmAnalysis &form = OpenRecording(1, 0x1101, [](TScanData &d) {
        d.Patient.Notice = QStringLiteral("first line\r\nsecond line");
        d.RawData().Electrode = 2;
        d.RawData().ArtifactLvl = 35;
        d.RawData().Fixation.FixPos = 4;
        d.RawData().Fixation.FixType = 1;
    });
    // The record holds just the number 2; the name for it comes from the ini key Type2. It has to
    // be written before the page is drawn below.
    Ini().WriteString("Electrodes", "Type2", "DTL fibre");
    const auto page = Texts(Page(11));
    const TPageModel &p = m_page;
    // Row i from y 0.115 + 0.0175 i: rows at 242, 278, 315, 352, 389, 425.
    const int rows[6] = {242, 278, 315, 352, 389, 425};
    // Ties the literal pixel rows to the model: row 1 is round(2101 x 0.1325) = 278. After this
    // the cells can be checked against the numbers.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p.Y(0.115 + 0.0175 * i), rows[i]);
    ExpectAt(*page, "Name:", p.X(0.104), rows[0]);
    ExpectAt(*page, "Miller", p.X(0.184), rows[0]);
    ExpectAt(*page, "Anna", p.X(0.184), rows[1]);
    ExpectAt(*page, DateToStr(EncodeDate(1960, 5, 10)), p.X(0.184), rows[2]);
    ExpectAt(*page, "P-77", p.X(0.184), rows[3]);
    // The notice was stored with a line break. It must stand on one line, or it would run out of
    // the last header row.
    ExpectAt(*page, "first line second line", p.X(0.184), rows[5]);
    ExpectAt(*page, "Date:", p.X(0.284), rows[0]);
    ExpectAt(*page, DateTimeToStr(EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0)), p.X(0.334), rows[0]);
    ExpectAt(*page, "OD", p.X(0.334), rows[1]);
    ExpectAt(*page, "follow-up", p.X(0.334), rows[3]);
    ExpectAt(*page, "Berg", p.X(0.334), rows[4]);
    ExpectAt(*page, "Device:", p.X(0.454), rows[0]);
    ExpectAt(*page, "Monitor", p.X(0.524), rows[0]);
    // Values derived from the recording: resolution 1 has 7 segments, and further down the rate of
    // 120Hz is 60 Hz sync times 2 samples per frame and 50ms is the 0.05 set by SetCTime.
    ExpectAt(*page, "7 Segments", p.X(0.524), rows[1]);
    ExpectAt(*page, "30deg", p.X(0.524), rows[2]);
    ExpectAt(*page, "Distortion:", p.X(0.454), rows[3]);
    ExpectAt(*page, "1 : 4", p.X(0.524), rows[3]);
    ExpectAt(*page, "Seg 4/ Cross", p.X(0.524), rows[4]);
    ExpectAt(*page, "DTL fibre", p.X(0.694), rows[0]);
    // The channel setting of 1e-4 V, printed in microvolts. At 2e-5 V the value gets a decimal:
    // HeaderVariants expects ±20.0µV.
    ExpectAt(*page, "±100µV", p.X(0.694), rows[1]);
    ExpectAt(*page, "5Hz-100Hz", p.X(0.694), rows[2]);
    ExpectAt(*page, "35%", p.X(0.694), rows[3]);
    ExpectAt(*page, "120Hz", p.X(0.694), rows[4]);
    ExpectAt(*page, "Operat. Mode:", p.X(0.794), rows[0]);
    ExpectAt(*page, "50ms", p.X(0.864), rows[2]);
    ExpectAt(*page, "1", p.X(0.864), rows[3]);
    ExpectAt(*page, "Result view:", p.X(0.794), rows[5]);
    // Taken from the window's own label, so the check follows whichever view is selected instead
    // of assuming one.
    ExpectAt(*page, TextAfterColonBlank(form.lbResView->text()), p.X(0.864), rows[5]);
    // One response: neither the label nor its value.
    EXPECT_EQ(page->Find("Response:"), nullptr);
    // Emphasised values bold and underlined, labels plain.
    EXPECT_TRUE(page->FontOf("Miller").bold());
    EXPECT_TRUE(page->FontOf("Miller").underline());
    EXPECT_FALSE(page->FontOf("Name:").bold());
    EXPECT_FALSE(page->FontOf("P-77").bold());
    // A row's text is 0.0175 H = 37 pixels high, ascent plus descent.
    const QFontMetricsF row(page->FontOf("P-77"), page.get());
    EXPECT_NEAR(row.ascent() + row.descent(), 37, 1.0);

    // The clinic centred on x 1476 at y 109, the address at y 183; "SIRO" ending and "scan"
    // starting at x 139, y 235; the program mark centred on 139 at y 286.
    const auto *clinic = page->Find("Eye Clinic North");
    ASSERT_NE(clinic, nullptr);
    // The recorder keeps where a text starts, so the centre is its left edge plus half its width,
    // measured with the font and the device it was drawn with.
    const double width = QFontMetricsF(clinic->Font, page.get()).horizontalAdvance("Eye Clinic North");
    EXPECT_NEAR(TopLeft(*clinic, *page).x() + width / 2, 1476, 1.5);
    EXPECT_NEAR(TopLeft(*clinic, *page).y(), 109, 1.0);
    EXPECT_NEAR(TopLeft(*page->Find("Harbour Road 5"), *page).y(), 183, 1.0);
    ExpectAt(*page, "scan", 139, 235);
    EXPECT_TRUE(page->FontOf("scan").italic());
    const auto *siro = page->Find("SIRO");
    ASSERT_NE(siro, nullptr);
    // "SIRO" is right-aligned: its start plus its width must be the 139 at which "scan" begins, so
    // the two words join without a gap whatever the font's widths are.
    EXPECT_NEAR(siro->Origin.x() + QFontMetricsF(siro->Font, page.get()).horizontalAdvance("SIRO"), 139, 1.5);
    ASSERT_NE(page->Find("Multifocal ERG"), nullptr);
    EXPECT_NEAR(TopLeft(*page->Find("Multifocal ERG"), *page).y(), 286, 1.0);
    // The footer: the channel's name at (2656, 1975).
    const auto footer = Texts(Page(11, true, 2));
    ExpectAt(*footer, "OS", 2656, 1975, "footer");
}

TEST_F(ScanPrint, HeaderVariants)
{
    struct TCase
    {
        const char *What;
        uint32_t Code;
        uint16_t Device;
        int Pattern;
        float Percent;
        int FixPos, FixType;
        std::vector<const char *> Shown;
        std::vector<const char *> NotShown;
    };
    // With code 0x2101 and pattern 3 the label reads "Dist/Patt:" and the value names the pattern,
    // 1:4/P3; a percentage of 25 adds /D25%, one of 0 adds nothing. Fixation position 3 reads
    // "Centered" there, 2 reads "Seg. 2", while code 0x1101 writes "Seg 5/". The dartboard device
    // shows 60 segments although the recording has 7.
    const TCase cases[] = {
        {"dartboard",
         0x2101,
         0x100,
         3,
         0,
         3,
         2,
         {"Monitor Dartboard", "60 Segments", "Dartboard", "Dot", "Dist/Patt:", "Sim. colors", "Multifocal ERG"},
         {"7 Segments"}},
        {"pattern",
         0x2101,
         0x0F,
         3,
         25,
         3,
         2,
         {"Monitor", "7 Segments", "1:4/P3/D25%", "Centered / Dot", "Dist/Patt:"},
         {"Dartboard"}},
        {"pattern without percentage", 0x2101, 0x0F, 3, 0, 2, 1, {"1:4/P3", "Seg. 2 / Cross"}, {"Centered / Cross"}},
        {"other",
         0x1101,
         0x10,
         0,
         0,
         5,
         3,
         {"SLO Rodenstock", "1 : 4", "Seg 5/ Target lines", "Distortion:"},
         {"Dist/Patt:"}},
        {"VEP", 0x1102, 0x0F, 0, 0, 0, 0, {"Multifocal VEP", "Seg 0"}, {"Multifocal ERG"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case opens a fresh recording, so no device, pattern or fixation of the case before
        // is left in the record.
        OpenRecording(1, c.Code, [&](TScanData &d) {
            TScanRawData &raw = d.RawData();
            raw.StimBlock.SetDevice(c.Device);
            SetProgrammedStimFields(raw.StimBlock, uint8_t(c.Pattern), c.Percent, 0, 0);
            raw.Fixation.FixPos = uint8_t(c.FixPos);
            raw.Fixation.FixType = uint8_t(c.FixType);
        });
        const auto page = Texts(Page(12));
        for (const char *s : c.Shown)
            EXPECT_NE(page->Find(QString::fromUtf8(s)), nullptr) << s;
        for (const char *s : c.NotShown)
            EXPECT_EQ(page->Find(QString::fromUtf8(s)), nullptr) << s;
    }

    // Cut-offs, an unknown artifact level, a sum line without ":", two responses.
    for (const float low : {0.5f, 5.0f}) {
        // 0x1201 is the second-order recording needed for the response row. The two lower cut-offs
        // fall on either side of 1 Hz, where the number format changes.
        OpenRecording(1, 0x1201, [&](TScanData &d) {
            d.RawData().SetChannelSettings(1, 2e-5f, low, 300);
            // A negative level stands for an unknown one: the number is left out and the cell
            // holds the bare percent sign.
            d.RawData().ArtifactLvl = -1;
        });
        // The header takes its sum line from this label. Without a colon the text starts at its
        // second character, hence the "um" expected in row 4.
        Form().stSum->setText(QStringLiteral("Sum"));
        const auto page = Texts(Page(12));
        EXPECT_NE(page->Find(low < 1 ? "0.5Hz-300Hz" : "5Hz-300Hz"), nullptr) << low;
        EXPECT_NE(page->Find("±20.0µV"), nullptr);
        EXPECT_NE(page->Find("%"), nullptr);
        ExpectAt(*page, "um", m_page.X(0.184), m_page.Y(0.115 + 0.0175 * 4));
        // A second-order recording offers three responses: the selected one is named.
        ExpectAt(*page, "Response:", m_page.X(0.794), m_page.Y(0.115 + 0.0175));
        ExpectAt(*page, Form().Data().GetDataSources()[Form().Data().GetDataSource()], m_page.X(0.864),
                 m_page.Y(0.115 + 0.0175));
    }
}

TEST_F(ScanPrint, TitlesByPageKindAndAnalysisKind)
{
    TfmAnalysis &form = OpenRecording();
    struct TCase
    {
        int Kind;
        int Analysis;
        const char *Title; // null: none
        bool Orientation;
    };
    // The first number is the page kind, the second the analysis kind. Kinds 0, 4, 5 and 11 take
    // their title from the analysis kind, while 1, 2 and 13 carry a fixed one.
    const TCase cases[] = {
        {0, 0, "Amplitudes P1", true},
        {1, 0, "Fundus Image", false},
        {2, 0, "Fundus / Result plots", false},
        {3, 0, nullptr, false},
        {4, 1, "Amplitudes N1", true},
        {5, 4, "Peak Times P1", true},
        {11, 6, "Scalar Products", false},
        {11, 7, "Fourier Analysis 1st Harmonic", false},
        {11, 10, "Fourier Analysis 2nd Harmonic", false},
        {11, 13, "DFT 3H Ampl", false},
        {12, 0, "", false},
        {13, 0, "Stimulus layout", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        form.Data().SetAnalyseKind(uint8_t(c.Analysis));
        const auto page = Texts(Page(uint8_t(c.Kind)));
        // Title: centred on x 1476 at y round(2101 x 0.24) = 504, bold, 2 x 37 pixels high.
        const TTextRecorder::TText *title = nullptr;
        // The title is identified by its place and weight and not by its text, so a wrong title is
        // reported with what was drawn instead of as not found.
        for (const auto &t : page->Texts())
            if (std::abs(TopLeft(t, *page).y() - 504) <= 1 && t.Font.bold()) title = &t;
        // A null title demands that the title row is empty, an empty string leaves the row
        // unchecked, and other texts are compared in wording, centre and height.
        if (!c.Title) {
            EXPECT_EQ(title, nullptr);
        } else if (*c.Title) {
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->Text, QLatin1String(c.Title));
            const QFontMetricsF m(title->Font, page.get());
            EXPECT_NEAR(TopLeft(*title, *page).x() + m.horizontalAdvance(title->Text) / 2, 1476, 1.5);
            EXPECT_NEAR(m.ascent() + m.descent(), 74, 1.0);
        }
        // The wording follows the view item checked on the window, so the test holds with either
        // setting. The last column of the table tells which pages have the line.
        const QString orientation =
            "Orientation: " + QString(form.miRetinaView->isChecked() ? "Retina view" : "Static perimetry");
        const auto *line = page->Find(orientation);
        EXPECT_EQ(line != nullptr, c.Orientation);
        if (line) {
            EXPECT_NEAR(TopLeft(*line, *page).y(), 578, 1.0); // round(2101 x 0.275)
        }
        ASSERT_NE(page->Find("OD"), nullptr); // the footer
    }

    // The normal-mode suffixes on the map pages only.
    form.SetAnalyse(0, true);
    struct TSuffix
    {
        QAction *Item;
        const char *Suffix;
    };
    // The items are checked without running their click handlers; the page has to read the mode
    // from the checked item. The relative mode has an empty suffix, so its title is the plain one.
    for (const TSuffix &s : {TSuffix{form.miLimitCheck, " (Limit Check With Normal DB)"},
                             TSuffix{form.miDiffNormal, " (Difference Result / Normal DB)"},
                             TSuffix{form.miNormalOnly, " (Normal DB)"}, TSuffix{form.miRelNormal, ""}}) {
        s.Item->setChecked(true);
        for (int kind : {4, 5})
            EXPECT_NE(Texts(Page(uint8_t(kind)))->Find(QStringLiteral("Amplitudes P1") + s.Suffix), nullptr)
                << kind << s.Suffix;
        // The plots page keeps the bare title in each of the four modes.
        EXPECT_NE(Texts(Page(0))->Find("Amplitudes P1"), nullptr) << s.Suffix;
    }
}

TEST_F(ScanPrint, ValueTableBlocksAndLabelsBySegmentCount)
{
    struct TCase
    {
        int Resolution;
        int Segments;
        std::vector<int> FirstOfBlock;
    };
    // The first segments follow from the block ends checked in ValueBlocksBySegmentCount: blocks
    // ending at 20, 40 and 61 start at 1, 21 and 41.
    const TCase cases[] = {{0, 1, {1}},
                           {1, 7, {1}},
                           {2, 19, {1}},
                           {3, 37, {1, 19}},
                           {4, 61, {1, 21, 41}},
                           {5, 103, {1, 26, 51, 76}},
                           {6, 241, {1, 50, 98, 146, 194}}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Segments);
        OpenRecording(c.Resolution);
        // Kind 10, amplitudes and peak times, and kind 14, segment values, share this block
        // layout, so both run through the same checks.
        for (int kind : {10, 14}) {
            const auto page = Texts(Page(uint8_t(kind)));
            const int k = int(c.FirstOfBlock.size());
            EXPECT_EQ(CountOf(*page, "Seg."), k) << kind;
            for (int b = 1; b <= k; ++b) {
                // The block's left edge, as ValueBlockX computes it: with three blocks the second
                // starts at 0.92 / 3 + 0.03 = 0.3367.
                const double x0 = 0.92 / k * (b - 1) + 0.03;
                // Heading on line 2 (y 0.3145833), the block's first segment in row 1 (y 0.3445833).
                const TTextRecorder::TText *heading = nullptr;
                for (const auto &t : page->Texts())
                    if (t.Text == "Seg." && std::abs(TopLeft(t, *page).x() - m_page.X(x0)) <= 1) heading = &t;
                ASSERT_NE(heading, nullptr) << b;
                EXPECT_NEAR(TopLeft(*heading, *page).y(), m_page.Y(0.3145833), 1.0);
                EXPECT_TRUE(heading->Font.bold());
                // The segment number may also turn up as a text elsewhere on the page. It counts
                // here only with both its column and its row matching.
                bool first = false;
                for (const auto &t : page->Texts())
                    first = first || (t.Text == QString::number(c.FirstOfBlock[size_t(b - 1)]) &&
                                      std::abs(TopLeft(t, *page).x() - m_page.X(x0)) <= 1 &&
                                      std::abs(TopLeft(t, *page).y() - m_page.Y(0.33 + 0.0145833)) <= 1);
                EXPECT_TRUE(first) << b;
            }
            // Every segment's label once at a block's left.
            for (int s : {1, c.Segments / 2 + 1, c.Segments}) {
                // Two would mean a segment printed in two blocks, 0 one lost at a block's end.
                // Texts away from a block's left edge are not counted, so a value that reads like
                // a number does no harm.
                int labels = 0;
                for (const auto &t : page->Texts())
                    for (int b = 1; b <= k; ++b)
                        labels += t.Text == QString::number(s) &&
                                  std::abs(TopLeft(t, *page).x() - m_page.X(0.92 / k * (b - 1) + 0.03)) <= 1;
                EXPECT_EQ(labels, 1) << s;
            }
        }
    }
}

TEST_F(ScanPrint, AmplitudesAndPeakTimes)
{
    OpenRecording(1);
    for (const bool n2 : {false, true}) {
        SCOPED_TRACE(n2);
        // The same window is switched between the passes, so the second also shows that the table
        // follows the option after a page has been printed.
        SetN2(n2);
        const auto page = Texts(Page(10));
        EXPECT_NE(page->Find("Amplitudes + Peak Times"), nullptr);
        // One block at x 0.03; segment 7 in row 7 at y 0.33 + 7 x 0.0145833.
        const int y7 = m_page.Y(0.33 + 7 * 0.0145833);
        ExpectAt(*page, "N1-Wave", m_page.X(0.05), m_page.Y(0.30));
        ExpectAt(*page, "P1-Wave", m_page.X(0.11), m_page.Y(0.30));
        EXPECT_EQ(page->Find("N2-Wave") != nullptr, n2);
        // The unit lines repeat with the waves: a pair of ms and µV for N1 and P1, and a third
        // pair once N2 is shown.
        EXPECT_EQ(CountOf(*page, "[µV]"), n2 ? 3 : 2);
        EXPECT_EQ(CountOf(*page, "ms"), n2 ? 3 : 2);
        // Segment 7: N1 = 2.1 µV at 16.67 ms, P1 = 4.2 µV at 33.33 ms, N2 = 2.1 µV at 41.67 ms.
        const struct
        {
            const char *Text;
            double Offset;
        } row7[] = {{"7", 0}, {"16.67", 0.05}, {"4.20", 0.08}, {"33.33", 0.11}};
        for (const auto &v : row7) {
            bool found = false;
            for (const auto &t : page->Texts())
                found =
                    found || (t.Text == v.Text && std::abs(TopLeft(t, *page).x() - m_page.X(0.03 + v.Offset)) <= 1 &&
                              std::abs(TopLeft(t, *page).y() - y7) <= 1);
            EXPECT_TRUE(found) << v.Text;
        }
        // Counting works because P1 runs in steps of 0.60 and passes from 1.80 to 2.40: 2.10 can
        // come from N1 of segment 7 alone, and from N2 once it is shown.
        EXPECT_EQ(CountOf(*page, "2.10"), n2 ? 2 : 1); // N1, and N2 with it
        // The time is the same in the 7 segments, as the curves differ in amplitude alone. Without
        // N2 it must not appear at all.
        EXPECT_EQ(CountOf(*page, "41.67"), n2 ? 7 : 0);
        EXPECT_EQ(CountOf(*page, "0.30"), n2 ? 2 : 1); // segment 1
        EXPECT_EQ(CountOf(*page, "0.60"), n2 ? 3 : 2); // P1 of 1, N1 (and N2) of 2
    }
}

TEST_F(ScanPrint, SegmentValuesWithN2AndTheHarmonicColumn)
{
    OpenRecording(1);
    struct TCase
    {
        bool N2;
        bool Harmonic;
        double ScalarAt; // offset of the scalar column
    };
    // The four combinations of the two options. An N2 column pushes the scalar column from 0.08 to
    // 0.11; the harmonic column stands behind the others and moves nothing.
    for (const TCase &c :
         {TCase{false, false, 0.08}, TCase{true, false, 0.11}, TCase{false, true, 0.08}, TCase{true, true, 0.11}}) {
        SCOPED_TRACE(c.N2 * 2 + c.Harmonic);
        SetN2(c.N2);
        // The mode word is shared by the whole program, so one bit is set or cleared and the
        // others are kept.
        SetMfOpModes(c.Harmonic ? MfOpModes() | kOpModeHarmonics : MfOpModes() & ~kOpModeHarmonics);
        const auto page = Texts(Page(14));
        EXPECT_NE(page->Find("Values (area-absolute)"), nullptr);
        ExpectAt(*page, "Amp.P1", m_page.X(0.05), m_page.Y(0.30));
        ExpectAt(*page, "Amp.N1", m_page.X(0.08), m_page.Y(0.30));
        EXPECT_EQ(page->Find("Amp.N2") != nullptr, c.N2);
        ExpectAt(*page, "Scalar", m_page.X(0.03 + c.ScalarAt), m_page.Y(0.30));
        // The first harmonic follows the scalar at a distance of 0.03 and the second another 0.03
        // on, so both move with the N2 column.
        ExpectAt(*page, "DFT 1H", m_page.X(0.03 + c.ScalarAt + 0.03), m_page.Y(0.30));
        EXPECT_EQ(page->Find("DFT 2H") != nullptr, c.Harmonic);
        if (c.Harmonic) ExpectAt(*page, "DFT 2H", m_page.X(0.03 + c.ScalarAt + 0.06), m_page.Y(0.30));
        ExpectAt(*page, "µV", m_page.X(0.05), m_page.Y(0.3145833));
        // Segment 7, A = 2.1 µV: P1 2A = 4.20, N1 A = 2.10, scalar A / √3 = 1.2124, first
        // harmonic 4A / 3 = 2.80, second harmonic 0.
        const int y7 = m_page.Y(0.33 + 7 * 0.0145833);
        const struct
        {
            const char *Text;
            double Offset;
        } row7[] = {{"4.20", 0.02}, {"2.10", 0.05}, {"1.21", c.ScalarAt}, {"2.80", c.ScalarAt + 0.03}};
        for (const auto &v : row7) {
            bool found = false;
            for (const auto &t : page->Texts())
                found =
                    found || (t.Text == v.Text && std::abs(TopLeft(t, *page).x() - m_page.X(0.03 + v.Offset)) <= 1 &&
                              std::abs(TopLeft(t, *page).y() - y7) <= 1);
            EXPECT_TRUE(found) << v.Text;
        }
        // Segment 1: 0.60, 0.30, 0.17, 0.40; N2 A = 0.30 again.
        EXPECT_NE(page->Find("0.17"), nullptr);
        EXPECT_NE(page->Find("0.40"), nullptr);
        // 0.30 comes from N1 of segment 1, and from its N2 when shown. P1 starts at 0.60, the
        // scalar at 0.17 and the first harmonic at 0.40, and none of their multiples reads 0.30.
        EXPECT_EQ(CountOf(*page, "0.30"), c.N2 ? 2 : 1);
        // The second harmonic is 0 in these curves, so its column holds 0.00 for each of the 7
        // segments. Without the column the text must be absent.
        EXPECT_EQ(CountOf(*page, "0.00"), c.Harmonic ? 7 : 0);
    }
}

TEST_F(ScanPrint, GroupValues)
{
    // Equal curves everywhere (A = 0.3 µV), so every group's curve is that curve: P1 0.60,
    // first harmonic 0.40; user group 1 holds segments 2 and 3; rings 3 to 6 and the other user
    // groups hold none.
    TfmAnalysis &form = OpenRecording(1, 0x1101, {}, [](int) { return 0.3e-6; });
    // The group is set on the record after the window took it in, so the page has to compute the
    // group's curve when it is drawn.
    form.Data().SetGroupCombs(1, ScanGroup::FirstUser, TCombSet{2, 3});
    // The value columns stand right of the widest first-column text ("Group" in bold): all of
    // them as far right as the first one, "Amp.P1", moved from its place 0.02.
    const auto at = [&](const TTextRecorder &Page, const QString &Text, int Block, double Offset, int Row) {
        const auto *first = Page.Find("Amp.P1");
        // Measured once at the first block's "Amp.P1" and used for the three blocks. The name
        // column, offset 0, is not moved and gets no shift.
        const double shift = first && Offset > 0 ? TopLeft(*first, Page).x() - m_page.X(ValueBlockX(1, 3) + 0.02) : 0;
        EXPECT_GE(shift, 0);
        for (const auto &t : Page.Texts())
            if (t.Text == Text &&
                std::abs(TopLeft(t, Page).x() - shift - m_page.X(ValueBlockX(Block, 3) + Offset)) <= 1 &&
                std::abs(TopLeft(t, Page).y() - m_page.Y(0.33 + Row * 0.0145833)) <= 1)
                return true;
        return false;
    };
    {
        const auto page = Texts(Page(15));
        EXPECT_NE(page->Find("Group Values (averages) (area-absolute)"), nullptr);
        EXPECT_EQ(CountOf(*page, "Group"), 3);
        EXPECT_TRUE(at(*page, "ALL", 1, 0, 1));
        // Block 1 lists ALL and then the four quadrants, so Q4 is its fifth row.
        EXPECT_TRUE(at(*page, "Q4 ", 1, 0, 5));
        EXPECT_TRUE(at(*page, "R1 ", 2, 0, 1));
        EXPECT_TRUE(at(*page, "R6 ", 2, 0, 6));
        EXPECT_TRUE(at(*page, "U1 ", 3, 0, 1));
        EXPECT_TRUE(at(*page, "U8 ", 3, 0, 8));
        EXPECT_EQ(page->Find("E1 "), nullptr);
        // Offset 0.02 is the P1 column and 0.11 the first harmonic, the places these columns have
        // in the segment table without N2.
        EXPECT_TRUE(at(*page, "0.60", 1, 0.02, 1));
        EXPECT_TRUE(at(*page, "0.40", 1, 0.11, 1));
        EXPECT_TRUE(at(*page, "0.60", 2, 0.02, 2));
        EXPECT_TRUE(at(*page, "0.60", 3, 0.02, 1));
        // Ring 3 and user group 2 are empty: "-" in every value column.
        for (double offset : {0.02, 0.05, 0.08, 0.11})
            EXPECT_TRUE(at(*page, "-", 2, offset, 3) && at(*page, "-", 3, offset, 2)) << offset;
    }
    // Totals: the group's value times its count, 7 for all, 1 for ring 1, 6 for ring 2, 2 for
    // user group 1.
    form.miNormalized->setChecked(false);
    form.miNormalizedClick(form.miNormalized);
    form.miTotals->setChecked(true);
    form.miTotalsClick(form.miTotals);
    {
        const auto page = Texts(Page(15));
        EXPECT_NE(page->Find("Group Values (totals) (area-absolute)"), nullptr);
        // The average of 0.60 times the number of segments: 7 x 0.60 = 4.20, and for ring 2 below
        // 6 x 0.60 = 3.60.
        EXPECT_TRUE(at(*page, "4.20", 1, 0.02, 1));
        EXPECT_TRUE(at(*page, "0.60", 2, 0.02, 1));
        EXPECT_TRUE(at(*page, "3.60", 2, 0.02, 2));
        EXPECT_TRUE(at(*page, "1.20", 3, 0.02, 1));
    }
    // Area-normalised: units per square degree and no totals.
    form.miNormalized->setChecked(true);
    form.miNormalizedClick(form.miNormalized);
    const auto page = Texts(Page(15));
    EXPECT_NE(page->Find("Group Values (averages) (area-normalized)"), nullptr);
    // The unit line is printed for each of the 3 blocks, with 5 value columns in each.
    EXPECT_EQ(CountOf(*page, "nV/deg²"), 3 * 5); // kinds 0, 1, 6, 7, 10
    EXPECT_NE(Texts(Page(14))->Find("Values (area-normalized)"), nullptr);
}

TEST_F(ScanPrint, UserLayouts)
{
    OpenRecording();
    // Every view a ring view, titled by the analysis kind at (left + round(0.1 w), top + h / 3)
    // in 12 pt bold.
    QString views;
    // Six views are written for each style, more than some can hold: style 0 has room for two and
    // must ignore V3 to V6.
    for (int i = 1; i <= 6; ++i)
        views += QStringLiteral("V%1=4\n").arg(i);
    // The last sections are edge cases: Seven names a style that does not exist, NoStyle has views
    // without a style, and Empty has a style without views.
    WriteUserIni("[Two]\nStyle=0\n" + views + "[Four]\nStyle=1\n" + views + "[Six]\nStyle=2\n" + views +
                 "[Three]\nStyle=3\n" + views + "[Seven]\nStyle=7\n" + views + "[NoStyle]\n" + views +
                 "[Empty]\nStyle=1\n");
    // The margin m is kept at the sides of a panel; c is the height at which the lower row of
    // panels begins.
    constexpr double m = 0.002, c = 0.615;
    struct TCase
    {
        const char *Style;
        std::vector<std::pair<double, double>> LeftTop;
    };
    // Left and top of each expected panel in drawing order, as fractions of the page. Three has
    // one tall panel on the left and two on the right; the styles without usable views have none.
    const TCase cases[] = {
        {"Two", {{m, 0.25}, {0.5 + m, 0.25}}},
        {"Four", {{m, 0.25}, {0.5 + m, 0.25}, {m, c + m}, {0.5 + m, c + m}}},
        {"Six", {{m, 0.25}, {0.333 + m, 0.25}, {0.666 + m, 0.25}, {m, c + m}, {0.333 + m, c + m}, {0.666 + m, c + m}}},
        {"Three", {{m, 0.25}, {0.5 + m, 0.25}, {0.5 + m, c + m}}},
        {"Seven", {}},
        {"NoStyle", {}},
        {"Empty", {}},
        {"Missing", {}},
    };
    for (const TCase &cs : cases) {
        SCOPED_TRACE(cs.Style);
        const auto page = Texts(UserPage(QLatin1String(cs.Style)));
        // The ring views carry the same title, so they are told apart by their order on the page,
        // which must be the order of LeftTop.
        std::vector<const TTextRecorder::TText *> titles;
        for (const auto &t : page->Texts())
            if (t.Text == "Amplitudes P1") titles.push_back(&t);
        ASSERT_EQ(titles.size(), cs.LeftTop.size());
        for (size_t i = 0; i < titles.size(); ++i) {
            // The panel's width from the style's right edge: 0.5 - m, 1 - m, or the columns of 2.
            const double left = cs.LeftTop[i].first;
            // The panel width is needed because the title is indented by a tenth of it. A left of
            // 0.335 in Six gives a right edge of 0.666 - 0.002 = 0.664, a left of 0.502 in Two
            // gives 0.998.
            const double right = left < 0.3   ? (QLatin1String(cs.Style) == "Six" ? 0.333 - m : 0.5 - m)
                                 : left < 0.6 ? (QLatin1String(cs.Style) == "Six" ? 0.666 - m : 1 - m)
                                              : 1 - m;
            const int panelLeft = m_page.X(left), width = m_page.X(right) - panelLeft;
            const QFontMetricsF metrics(titles[i]->Font, page.get());
            // Rounded to whole pixels first and then divided as an integer: a height of 50 puts
            // the title 16 pixels below the panel's top.
            const int height = int(std::nearbyint(metrics.ascent() + metrics.descent()));
            EXPECT_NEAR(TopLeft(*titles[i], *page).x(), panelLeft + std::nearbyint(0.1 * width), 1.0) << i;
            EXPECT_NEAR(TopLeft(*titles[i], *page).y(), m_page.Y(cs.LeftTop[i].second) + height / 3, 1.0) << i;
            EXPECT_TRUE(titles[i]->Font.bold());
            EXPECT_EQ(titles[i]->Font.pointSize(), 12);
        }
        // Header and footer always.
        EXPECT_NE(page->Find("Miller"), nullptr);
        EXPECT_NE(page->Find("OD"), nullptr);
    }
    // The logo in the lower page area (0.65, 0.94)-(0.68, 0.97) of a user style.
    const QImage image = Image(UserPage("Empty"));
    bool logo = false;
    for (int y = m_page.Y(0.94); y < m_page.Y(0.97) && !logo; ++y)
        for (int x = m_page.X(0.65); x < m_page.X(0.68) && !logo; ++x)
            logo = image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(logo);
}

TEST_F(ScanPrint, UserViewsSetTheWindowAsAUserWould)
{
    TfmAnalysis &form = OpenRecording();
    // For view n, Vn is its kind, 3DVn the normal mode of a map, PVTn the entry of the plots list
    // and PTn the name of the analysis. PVT3 asks for entry 5, and the name in PT4 is not in the
    // list.
    WriteUserIni("[Views]\nStyle=2\nV1=2\n3DV1=2\nV2=3\n3DV2=4\nV3=1\nPVT3=5\nV4=4\nPT4=Non-Linearity\n"
                 "V5=5\nPT5=Amplitude N1\nV6=0\n"
                 "[PlainPlots]\nStyle=0\nV1=1\nPVT1=5\n[Controls]\nPrintPlotValues=0\n");
    {
        const auto page = Texts(UserPage("PlainPlots"));
        EXPECT_EQ(CountOf(*page, "Plots"), 1);
    }
    // Written again without [Controls], so the option is absent when the page below is drawn. The
    // check at the end needs that to see the default written back.
    WriteUserIni("[Views]\nStyle=2\nV1=2\n3DV1=2\nV2=3\n3DV2=4\nV3=1\nPVT3=5\nV4=4\nPT4=Non-Linearity\n"
                 "V5=5\nPT5=Amplitude N1\nV6=0\n");
    // The window is put on a page and a kind that none of the views asks for. If the printout
    // forgot to restore them, the comparisons below would show it.
    form.pcView->setCurrentWidget(form.tsGrps);
    form.SetAnalyse(3, true);
    const int normalMode = form.NormalMode();
    const int plotViewType = form.cbPlotsViewType->currentIndex();
    const auto page = Texts(UserPage("Views"));
    // Without normal values the window offers no view against the normals database: a view
    // asking for one falls back to the relative view, and its title says no more than that.
    EXPECT_NE(page->Find("2D Amplitudes P1"), nullptr);
    EXPECT_NE(page->Find("3D Amplitudes P1"), nullptr);
    EXPECT_EQ(page->Find("2D Amplitudes P1 (Limit Check With Normal DB)"), nullptr);
    // Without normal values the plots list's own handler takes the normal plot type 5 back to
    // the values (2), so the plots view gets no list entry in its title.
    for (const auto &text : page->Texts())
        EXPECT_FALSE(text.Text.contains(form.cbPlotsViewType->itemText(5))) << text.Text.toStdString();
    // "Non-Linearity" is not in the analysis list: kind 0. "Amplitude N1" is: kind 1.
    EXPECT_EQ(CountOf(*page, "Amplitudes P1"), 2);
    EXPECT_NE(page->Find("Amplitudes N1"), nullptr);
    // The window comes back to the page, kind, normal mode and plot view it showed.
    EXPECT_EQ(form.Data().GetAnalyseKind(), 3);
    EXPECT_EQ(form.cbAnalyse->currentText(), AnalysisKindName(3));
    EXPECT_EQ(form.pcView->currentWidget(), form.tsGrps);
    EXPECT_EQ(form.NormalMode(), normalMode);
    EXPECT_EQ(form.cbPlotsViewType->currentIndex(), plotViewType);
    // The option read with its default written back.
    QFile file(ProgramDir() + QStringLiteral("/userprint.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains("PrintPlotValues=1"));
}

TEST_F(ScanPrint, TheStandardErgPage)
{
    TfmAnalysis &form = OpenRecording();
    form.SetAnalyse(4, true);
    // Area-normalised output unchecked while the record still normalises: the handler runs and
    // the record follows the item.
    form.miNormalized->setChecked(false);
    // The mismatch has to be made this way round: with the item already unchecked, a printout that
    // merely compared it with the wanted state would leave the record normalising.
    form.Data().SetNormalized(true);
    form.pcView->setCurrentWidget(form.tsPlots);
    // A known normal mode and page are set before the state is noted, so the comparisons after the
    // drawing have a fixed starting point.
    form.ApplyNormalMode(0);
    const int normalMode = form.NormalMode();
    // A drawing that can be run again: once into the text recorder here, and once into an image at
    // the end for the logo check.
    const TDraw draw = UserPage(QLatin1String(kStdErgStyle));
    const auto page = Texts(draw);
    EXPECT_FALSE(form.miNormalized->isChecked());
    EXPECT_FALSE(form.Data().GetNormalized());
    // The page drew its views on the window; the window shows what it showed before, and the
    // print dialog preselects that.
    EXPECT_EQ(form.Data().GetAnalyseKind(), 4);
    // The views of this page switch the window's tabs while they are drawn. ShownPageKind() has to
    // answer with kind 0, the plots, as before.
    EXPECT_EQ(form.pcView->currentWidget(), form.tsPlots);
    EXPECT_EQ(form.ShownPageKind(), 0);
    EXPECT_EQ(form.NormalMode(), normalMode);
    constexpr double m = 0.002, c = 0.615;
    const struct
    {
        const char *Title;
        double Left, Top;
    } quarters[] = {{"Plots", m, 0.25}, {"Ring Analyse", 0.5 + m, 0.25}, {"3D Amplitude", m, c + m}};
    for (const auto &q : quarters) {
        const auto *t = page->Find(q.Title);
        ASSERT_NE(t, nullptr) << q.Title;
        const int left = m_page.X(q.Left);
        // The right edge is Left + 0.5 - 2m, which for the left column is 0.002 + 0.5 - 0.004 =
        // 0.498, half the page less the margin.
        const int width = m_page.X(q.Left + 0.5 - 2 * m) - left;
        EXPECT_NEAR(TopLeft(*t, *page).x(), left + std::nearbyint(0.1 * width), 1.0) << q.Title;
    }
    // The views carry the fixed titles of this page in place of the analysis kind they would show
    // in a user style.
    EXPECT_EQ(page->Find("Amplitudes P1"), nullptr);
    // No logo in the lower page area.
    const QImage image = Image(draw);
    // Other user styles have their logo in this area, as UserLayouts checks. ASSERT stops at the
    // first coloured pixel instead of reporting them one by one.
    for (int y = m_page.Y(0.94); y < m_page.Y(0.97); ++y)
        for (int x = m_page.X(0.65); x < m_page.X(0.68); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST_F(ScanPrint, SamePageTwiceAndBlackAndWhite)
{
    OpenRecording(4);
    // Every page kind on the image page: its header frame, drawn the same twice.
    for (int kind = 0; kind < 16; ++kind) {
        const QImage first = Image(Page(uint8_t(kind)));
        // A point on the top line of the header frame. It makes sure that a page was drawn, since
        // two blank pictures would also be equal.
        EXPECT_TRUE(DarkNear(first, 150, 105)) << kind;
        // Qt may rasterise a large glyph once from its outline and then from its cache: the
        // edges of the clinic line can differ by anti-aliasing, nothing more.
        const QImage second = Image(Page(uint8_t(kind)));
        // The empty rectangle excludes nothing from the comparison. This check covers the whole
        // page with some tolerance; the next one is exact but starts below the clinic line.
        EXPECT_EQ(Mismatches(first, second, QRect()), 0) << kind;
        // The copied rectangle reaches past the bottom of the picture. QImage fills the excess
        // with zeros in both copies, so it does not affect the result.
        EXPECT_TRUE(SamePixels(first.copy(0, m_page.Y(0.11), first.width(), first.height()),
                               second.copy(0, m_page.Y(0.11), first.width(), first.height())))
            << kind;
    }
    // A user page leaves the window as its last view set it: from then on it draws the same.
    Image(UserPage(QLatin1String(kStdErgStyle)));
    EXPECT_TRUE(SamePixels(Image(UserPage(QLatin1String(kStdErgStyle))), Image(UserPage(QLatin1String(kStdErgStyle)))));
    WriteUserIni("[Four]\nStyle=1\nV1=4\n");
    // The argument false asks for black and white. Tables, a user page, curves and rings are
    // covered, as each of them has a drawing path of its own for colours.
    for (const TDraw &draw :
         {Page(14, false), Page(11, false), UserPage("Four", false), Page(0, false), Page(7, false)}) {
        const QImage image = Image(draw);
        bool grey = true;
        for (int y = 0; y < image.height() && grey; ++y)
            for (int x = 0; x < image.width() && grey; ++x) {
                const QRgb p = image.pixel(x, y);
                // A pixel is grey when its three parts are equal; black and white count as grey.
                // The loops end at the first coloured one.
                grey = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            }
        EXPECT_TRUE(grey);
    }
}

TEST_F(ScanPrint, ACallDuringAViewsHandlerDrawsNothing)
{
    TfmAnalysis &form = OpenRecording();
    WriteUserIni("[Map]\nStyle=0\nV1=2\n3DV1=3\n");
    QImage inner(400, 300, QImage::Format_RGB32);
    inner.fill(Qt::white);
    int calls = 0;
    // The view's mode 3 triggers this item while the user page is being drawn, so the slot asks
    // for a second page from inside the first. The lambda uses local variables by reference and is
    // disconnected before they go.
    const QMetaObject::Connection hook = QObject::connect(form.miDiffNormal, &QAction::triggered, [&] {
        ++calls;
        QPainter canvas(&inner);
        PrintScanPage(14, 1, canvas, 10, true, QRect(0, 0, 400, 300));
    });
    const auto page = Texts(UserPage("Map"));
    QObject::disconnect(hook);
    // Without this a hook that did not run would also leave the inner picture white and the test
    // would prove nothing.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(AllWhite(inner));
    // Without normal values the difference view falls back to the relative view.
    EXPECT_NE(page->Find("2D Amplitudes P1"), nullptr);
    EXPECT_EQ(page->Find("2D Amplitudes P1 (Difference Result / Normal DB)"), nullptr);
    // A page that throws leaves the printout ready for the next one.
    QImage image(100, 100, QImage::Format_RGB32);
    {
        QPainter canvas(&image);
        // The recording has two channels, so channel 7 makes the drawing throw. The mark that a
        // page is in progress has to be taken back on this way out too.
        EXPECT_THROW(PrintScanPage(14, 7, canvas, 10, true, QRect(0, 0, 100, 100)), std::exception);
    }
    // If the exception had left the printout busy, this page would stay as white as the inner one
    // above.
    EXPECT_FALSE(AllWhite(Image(Page(14))));
}

TEST_F(ScanPrint, ThePreviewShowsRealPages)
{
    OpenRecording();
    TScanPrintout printout;
    TfmPreview preview(printout);
    preview.PageKind = 14;
    preview.resize(1123, 794);
    // grab() renders the widget without showing it. The picture may be larger than the widget on a
    // screen with a scale factor, so the model below is built from the picture's own size.
    const QImage shown = preview.grab().toImage();
    // The header frame's top edge at round(795 x 0.05) = 40 across the page.
    const TPageModel page(QRect(0, 0, shown.width(), shown.height()));
    // A third of the width lies clear of both the frame's left end and the short line at the
    // middle of the page.
    EXPECT_TRUE(DarkNear(shown, shown.width() / 3, page.Y(0.05)));
    EXPECT_FALSE(AllWhite(shown));
}

TEST_F(ScanPrint, PdfPagesAsPdftotextReadsThem)
{
    if (!HasPdfToText()) GTEST_SKIP() << "poppler-utils are missing: run make deps";
    OpenRecording(1);
    WriteUserIni("[Four]\nStyle=1\nV1=4\nV2=4\n");
    std::vector<TDraw> pages;
    // Pages of the PDF count from 1, so page p holds kind p - 1: page 15 is the segment values,
    // page 16 the group values. The user page becomes page 17.
    for (int kind = 0; kind < 16; ++kind)
        pages.push_back(Page(uint8_t(kind)));
    pages.push_back(UserPage("Four"));
    QRect rect;
    // Pdf() also hands back the rectangle the pages were drawn into. The expected positions are
    // computed from it, not from the size of the test image.
    const QString pdf = Pdf(QStringLiteral("pages.pdf"), pages, &rect);
    const TPageModel model(rect);
    // 96 dpi: a pixel is 0.75 pt.
    constexpr double pt = 0.75;
    // A word may stand on a page several times, and one of them within 3 pt, that is 4 pixels, is
    // enough. The nearest distance is kept for the failure message.
    const auto expectWord = [&](int Page, const QString &Word, double Fx, double Fy) {
        bool found = false;
        double nearest = 1e9;
        for (const TPdfWord &w : PdfWords(pdf, Page)) {
            if (w.Text != Word) continue;
            const double d = std::max(std::abs(w.XMin - model.X(Fx) * pt), std::abs(w.YMin - model.Y(Fy) * pt));
            nearest = std::min(nearest, d);
            found = found || d <= 3.0;
        }
        EXPECT_TRUE(found) << "page " << Page << " " << Word.toStdString() << " off by " << nearest << " pt";
    };
    for (int p = 1; p <= 17; ++p) {
        SCOPED_TRACE(p);
        const QString text = PdfText(pdf, p);
        // Header texts have to come out as readable words on each of the 17 pages, which also
        // shows that "µ", blanks and colons apart, the fonts are embedded with usable character
        // codes.
        for (const char *s : {"Name:", "Miller", "Eye Clinic North", "Operat. Mode:", "Multifocal ERG", "SIRO"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
        expectWord(p, "Name:", 0.104, 0.115);
        expectWord(p, "Miller", 0.184, 0.115);
        expectWord(p, "Device:", 0.454, 0.115);
        expectWord(p, "OD", 0.9, 0.94);
    }
    // The title's line at y 0.24.
    bool title = false;
    // The tool splits the title at its blanks, so its first word is looked for, and by its height
    // alone, as its x depends on the centring.
    for (const TPdfWord &w : PdfWords(pdf, 15))
        title = title || (w.Text == "Values" && std::abs(w.YMin - model.Y(0.24) * pt) <= 3.0);
    EXPECT_TRUE(title);
    EXPECT_TRUE(PdfText(pdf, 15).contains("Values (area-absolute)"));
    EXPECT_TRUE(PdfText(pdf, 16).contains("Group Values (averages) (area-absolute)"));
    EXPECT_TRUE(PdfText(pdf, 11).contains("Amplitudes + Peak Times"));
    // The x values are the block's 0.03 plus the column offset: 0.03 + 0.08 = 0.11 for the scalar
    // and 0.03 + 0.11 = 0.14 for the first harmonic. 4.20 and 2.80 belong to segment 7.
    for (const auto &[word, fx, fy] :
         std::vector<std::tuple<QString, double, double>>{{"Seg.", 0.03, 0.3145833},
                                                          {"Amp.P1", 0.05, 0.30},
                                                          {"Scalar", 0.11, 0.30},
                                                          {"4.20", 0.05, 0.33 + 7 * 0.0145833},
                                                          {"2.80", 0.14, 0.33 + 7 * 0.0145833},
                                                          {"7", 0.03, 0.33 + 7 * 0.0145833}})
        expectWord(15, word, fx, fy);
    expectWord(16, "ALL", 0.03, 0.33 + 0.0145833);
    // The name "R1 " comes back without its trailing blank, since the tool returns words. Its
    // block is the second of three.
    expectWord(16, "R1", 0.03 + 0.92 / 3, 0.33 + 0.0145833);
    expectWord(11, "N1-Wave", 0.05, 0.30);
    // N1 has the same time in each segment, so its first row can be checked as well as the
    // seventh.
    expectWord(11, "16.67", 0.08, 0.33 + 0.0145833);
    EXPECT_FALSE(PdfText(pdf, 4).contains("Amplitudes P1")); // kind 3: no title
    EXPECT_TRUE(PdfText(pdf, 1).contains("Orientation:"));
    EXPECT_TRUE(PdfText(pdf, 14).contains("Stimulus layout"));
    // Style 1 has room for four views, but two are given, so the title appears twice.
    EXPECT_EQ(PdfText(pdf, 17).count("Amplitudes P1"), 2);
}

TEST_F(ScanPrint, ReferenceRenderings)
{
    if (!HasPdfToText() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils are missing: run make deps";
    OpenRecording(2);
    WriteUserIni("[Four]\nStyle=1\nV1=4\nV2=2\nV3=3\nV4=7\n");
    QRect rect;
    // The order of the pages has to match that of the file names below.
    const QString pdf = Pdf(QStringLiteral("reference.pdf"), {Page(14), UserPage("Four"), Page(0), Page(7)}, &rect);
    const TPageModel model(rect);
    // The version text ends at x 0.092 of the page, on the header's first row.
    const QRect version(model.X(0.0), model.Y(0.11), model.X(0.094) - model.X(0.0), model.Y(0.13) - model.Y(0.11));
    const char *names[] = {"scan_print_values.png", "scan_print_user_page.png", "scan_print_plots.png",
                           "scan_print_rings.png"};
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(names[p - 1]);
        const QString prefix = Path(QStringLiteral("page%1").arg(p));
        // With -singlefile no page number is added to the name, so the picture is prefix.png. At
        // 96 dpi its pixels are those of the layout.
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                             QString::number(p), QStringLiteral("-l"), QString::number(p),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
        const QImage page(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        const QString reference = QStringLiteral(MFWINDOWS_TEST_DIR "/data/") + QLatin1String(names[p - 1]);
        // With the variable set the fresh page replaces the reference before it is loaded, so the
        // comparison below then meets its own picture.
        if (qEnvironmentVariableIsSet("OSTREL_WRITE_PRINT_REFERENCE")) page.save(reference);
        const QImage expected(reference);
        ASSERT_FALSE(expected.isNull()) << "reference rendering missing";
        // Has to hold before the pixels are compared place by place.
        ASSERT_EQ(expected.size(), page.size());
        // Compared in both directions, so that something drawn on just one of the two pictures is
        // noticed whichever it is. Up to 20 differing pixels are accepted.
        EXPECT_LE(Mismatches(page, expected, version), 20);
        EXPECT_LE(Mismatches(expected, page, version), 20);
    }
}

// Every page of a 61-segment check as it comes out of the printer on A4: nothing runs off the
// page or out of its frame, no curve leaves its plot, nothing overlaps. The printer, the PDF
// and the pictures take the pages across (landscape), the only way the program prints them.
TEST_F(ScanPrint, EveryPageOfAFieldOf61IsLaidOutOnA4)
{
    // Resolution 4 gives the 61 segments, which fill three blocks of the value tables.
    OpenRecording(4);
    const struct
    {
        uint8_t Kind;
        const char *Name;
    } pages[] = {{0, "Plots"},      {3, "Raw Plots"}, {4, "2D"},           {5, "3D"},
                 {6, "Segments"},   {7, "Rings"},     {8, "Quadrants"},    {9, "User Groups"},
                 {10, "Amp./Lat."}, {14, "Values"},   {15, "Group Values"}};
    for (const auto orientation : {TPageRecorder::TOrientation::Landscape}) {
        for (const auto &p : pages) {
            // A new recorder for each page, so the layout check sees the texts and lines of one
            // page alone. The inner block ends the painter before the recorder is examined.
            TPageRecorder page(orientation);
            {
                QPainter painter(&page);
                // The resolution is given in dots per centimetre, so the recorder's dots per inch
                // are divided by 2.54. The page gets the recorder's full area without a margin.
                PrintScanPage(p.Kind, 1, painter, int(std::lround(page.Dpi() / 2.54)), true,
                              QRect(0, 0, page.width(), page.height()));
            }
            ExpectPageLaidOut(page, QString::fromLatin1(p.Name) + QStringLiteral(" page"));
        }
        // The user page goes through PrintScanUserPage and has four quarters instead of one panel,
        // so its smaller maps and texts get a check of their own.
        TPageRecorder page(orientation);
        {
            QPainter painter(&page);
            PrintScanUserPage(QLatin1String(kStdErgStyle), 1, painter, int(std::lround(page.Dpi() / 2.54)), true,
                              QRect(0, 0, page.width(), page.height()));
        }
        ExpectPageLaidOut(page, QStringLiteral("Std. ERG page"));
    }
}

} // namespace
