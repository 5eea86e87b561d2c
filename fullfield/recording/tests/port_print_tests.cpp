/*
 * Prints a scripted examination record through one TPortPrint and reads the result back, as page
 * texts of a PDF, as images or as the values the layout methods return. Most tests add groups,
 * fill the tables of the scripted source, and call Print, which selects groups, renders the PDF
 * and splits it into one text per page. The print object and its source live as long as the test,
 * so a test that prints in a loop has to reset what an earlier round left in them. Tests of
 * repainting and grid styles drive StartPrint, PrintPage, SavePageState and NextGroup themselves,
 * where the order of calls matters.
 */
#include "print_fixture.h"

#include "fullfield/model/spectra/spectrum_analysis.h"

#include <QChart>
#include <QLineSeries>

#include <numbers>
#include <set>

namespace {

// Joins the record of PrintFixture with a scripted source and a print object. Derived fixtures
// take over Print and its page texts.
class PortPrintTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the record and the temporary paths used below belong to it.
        // The skip returns from SetUp before the source is set, and googletest then leaves out the
        // test body.
        PrintFixture::SetUp();
        if (!HasPdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
        m_print.SetSource(&m_source);
    }

    // Selects the groups given (1-based) and prints into a PDF; the text of each page.
    std::vector<QString> Print(std::initializer_list<int> Groups, int Limit = 60)
    {
        // The record has to be set before the selection, since GroupSelected is indexed right
        // afterwards and needs an entry for each group named.
        m_print.SetPortData(&Record());
        // Groups count from 1 and the flags from 0, so Print({2}) sets GroupSelected[1]. Flags are
        // switched on here but not off, which is why looping tests clear the vector first.
        for (int g : Groups)
            m_print.GroupSelected[size_t(g - 1)] = true;
        const QString file = Path(QStringLiteral("printout.pdf"));
        const int pages = RenderPdf(m_print, file, Limit);
        return PageTexts(file, pages);
    }

    // The source is declared before the print object that points to it, so it is destroyed after
    // it.
    TScriptedPrintSource m_source;
    TPortPrint m_print;
};

// The middle one of three groups is chosen, so that printing from the first group on or up to the
// last would both show up.
TEST_F(PortPrintTest, OnlyTheSelectedGroupIsPrintedBetweenDiagnosisAndResult)
{
    AddGroup(QStringLiteral("Alpha"));
    AddGroup(QStringLiteral("Beta"));
    AddGroup(QStringLiteral("Gamma"));
    const std::vector<QString> pages = Print({2});
    ASSERT_EQ(pages.size(), 1u);
    const QString &page = pages[0];
    EXPECT_TRUE(page.contains(QStringLiteral("Diagnosis:"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Suspected retinal dystrophy"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Beta"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("Alpha"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("Gamma"))) << page.toStdString();
    // indexOf gives -1 for a text that is missing, so a page without "Result:" fails here too once
    // "Beta" has been found.
    EXPECT_GT(page.indexOf(QStringLiteral("Result:")), page.indexOf(QStringLiteral("Beta"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Reduced rod responses"))) << page.toStdString();
}

TEST_F(PortPrintTest, APageBreakStartsTheNextGroupOnANewPage)
{
    // The break belongs to the group before it: Alpha carries the flag and Beta moves to page 2,
    // together with the result block.
    AddGroup(QStringLiteral("Alpha")).PageBreak = true;
    AddGroup(QStringLiteral("Beta"));
    const std::vector<QString> pages = Print({1, 2});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Alpha")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Beta")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Beta")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Result:")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page: 2")));
}

TEST_F(PortPrintTest, AValuesTableThatNeverFitsStopsAfterFortyPages)
{
    // 200 rows are more than a page can hold, so the table is put off from page to page. Print
    // hands over a limit of 60, above the expected 40, so that the stop comes from the print
    // object and not from the caller's limit.
    AddGroup(QStringLiteral("Alpha"));
    std::vector<QStringList> rows(200, QStringList{QStringLiteral("a"), QStringLiteral("b")});
    m_source.Grids[TPrintGrid::sgData] = rows;
    const std::vector<QString> pages = Print({1});
    EXPECT_EQ(pages.size(), 40u);
    // The stop has to be told apart from a normal end: MoreToPrint is false in both cases, and
    // StoppedAtPageLimit gives the reason.
    EXPECT_TRUE(m_print.StoppedAtPageLimit());
    EXPECT_FALSE(m_print.MoreToPrint);
    EXPECT_TRUE(pages.back().contains(QStringLiteral("Page: 40")));
}

TEST_F(PortPrintTest, ControlDataIsOneLineWhenEveryCurveSharesItsSettings)
{
    // The settings of the second curve; the first keeps "Flash 3 cd" and "1:1-300 Hz". In the
    // first case the amplifiers differ just in the channel before the colon, 2 against 1, and this
    // still counts as the same setting.
    struct Case
    {
        const char *secondStimulus;
        const char *secondAmplifier;
        bool summary;
    };
    for (const Case &c : {Case{"Flash 3 cd", "2:1-300 Hz", true}, Case{"Flash 10 cd", "2:1-300 Hz", false},
                          Case{"Flash 3 cd", "2:5-100 Hz", false}}) {
        SCOPED_TRACE(c.secondStimulus + std::string(" ") + c.secondAmplifier);
        // The record outlives the round, so the groups and steps of the previous case go before
        // new ones are built.
        Record().ClearGroups();
        Record().ClearSteps();
        TEvalGrp &group = AddGroup(QStringLiteral("Alpha"));
        group.PrintParams = true;
        TTestSet &second = *Record().AddStep(QStringLiteral("second"));
        second.SetStimDevice(1);
        // Channel 1 alone stays active, so the second step adds a single curve, the R2 of the
        // table. The curve list is built after the flags because it depends on them.
        for (int ch = 1; ch <= TTestSet::MaxChannels; ++ch)
            second.AmplChannel[size_t(ch - 1)].Active = ch == 1;
        second.BuildCurveList();
        ASSERT_TRUE(Record().AssignStepToGroup(second.StepNo, 1));
        m_source.Grids[TPrintGrid::sgControls] = {
            {QStringLiteral("Curve"), QStringLiteral("Stimulus"), QStringLiteral("Amplifier")},
            {QStringLiteral("R1"), QStringLiteral("Flash 3 cd"), QStringLiteral("1:1-300 Hz")},
            {QStringLiteral("R2"), QLatin1String(c.secondStimulus), QLatin1String(c.secondAmplifier)}};
        // Drops the flags of the previous round, so that Print starts from a fresh selection.
        m_print.GroupSelected.clear();
        const std::vector<QString> pages = Print({1});
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Examination parameters:")));
        // The shared line carries the filter without its channel number. With differing settings
        // the table is printed instead, and R2 can be found as the name of its second row.
        EXPECT_EQ(pages[0].contains(QStringLiteral("Flash 3 cd, Amplifier: 1-300 Hz")), c.summary)
            << pages[0].toStdString();
        EXPECT_EQ(pages[0].contains(QStringLiteral("R2")), !c.summary) << pages[0].toStdString();
    }
}

// Both groups are selected on purpose: these two modes stop after the first one and leave out the
// diagnosis block as well.
TEST_F(PortPrintTest, AcuityAndFundusPrintoutsHaveOnePageOfOneGroup)
{
    AddGroup(QStringLiteral("Alpha"));
    AddGroup(QStringLiteral("Beta"));
    m_source.AcuityResult = QStringLiteral("Estimated acuity 0.5");
    struct Case
    {
        uint8_t mode;
        const char *title;
    };
    for (const Case &c : {Case{pmAcuity, "Estimated acuity 0.5"}, Case{pmFundusOverlay, "Fundus Image Overlay"}}) {
        SCOPED_TRACE(c.title);
        m_print.PrintMode = c.mode;
        const std::vector<QString> pages = Print({1, 2});
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pages[0].contains(QLatin1String(c.title))) << pages[0].toStdString();
        EXPECT_FALSE(pages[0].contains(QStringLiteral("Diagnosis:")));
        EXPECT_FALSE(pages[0].contains(QStringLiteral("Beta")));
    }
}

TEST_F(PortPrintTest, TheFundusPrintoutDrawsTheSelectedPictureWithItsOverlay)
{
    AddGroup(QStringLiteral("Alpha"));
    const QString file = SaveFundusPicture();
    ASSERT_FALSE(file.isEmpty());
    m_print.PrintMode = pmFundusOverlay;
    m_print.Colored = true;
    m_print.SetPortData(&Record());
    m_print.GroupSelected = {true};
    struct Case
    {
        QString picture;
        bool overlay;
        int fills;
    };
    // The overlay is filled once when it is shown on a picture that exists. It is left out when
    // switched off, and also when the picture file is missing although the overlay is on.
    for (const Case &c : {Case{file, true, 1}, Case{file, false, 0}, Case{Path(QStringLiteral("gone.jpg")), true, 0}}) {
        SCOPED_TRACE(c.picture.toStdString() + (c.overlay ? " with overlay" : ""));
        m_source.Picture = c.picture;
        m_source.OverlayShown = c.overlay;
        // The source counts fills and remembers the last rectangle across prints, so both start
        // anew in each round.
        m_source.OverlayFills = 0;
        m_source.PictureDrawn = QRect();
        const std::vector<QImage> pages = RenderPages(m_print);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(m_source.OverlayFills, c.fills);
        if (c.fills == 0) continue;
        // The picture keeps its proportions inside 0.6 x 0.6 of the plot area.
        const QRect drawn = m_source.PictureDrawn;
        // The picture is 200 x 150, a ratio of 1.333; the tolerance leaves room for rounding to
        // whole pixels.
        EXPECT_NEAR(double(drawn.width()) / drawn.height(), 200.0 / 150, 0.02);
        // Four pixels inside the corner avoids a blended edge. A strong red there shows that the
        // page was painted at the reported place, with bounds wide enough for scaling.
        const QRgb corner = pages[0].pixel(drawn.left() + 4, drawn.top() + 4);
        EXPECT_GT(qRed(corner), 200);
        EXPECT_LT(qGreen(corner), 60);
    }
}

TEST_F(PortPrintTest, ARepaintDrawsTheSamePageAndOnlySavingMovesOn)
{
    AddGroup(QStringLiteral("Alpha")).PageBreak = true;
    AddGroup(QStringLiteral("Beta"));
    m_print.SetPortData(&Record());
    m_print.GroupSelected = {true, true};
    // A4 at 96 dots per inch: 210 / 25.4 * 96 is about 794 and 297 / 25.4 * 96 about 1123.
    QImage image(794, 1123, QImage::Format_RGB32);
    // Paints the current page on white without saving the page state, as a window repaint would.
    // The canvas is taken back before the painter goes out of scope, so the print object keeps no
    // pointer to it.
    const auto draw = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        m_print.SetCanvas(&painter);
        m_print.PrintPage();
        m_print.SetCanvas(nullptr);
        return image.copy();
    };
    {
        // The block ends this painter before draw opens its own, as Qt allows one active painter
        // on an image at a time.
        QPainter painter(&image);
        m_print.SetupPage(QRect(0, 0, 794, 1123), nullptr, okA4Bitmap, false);
        m_print.SetCanvas(&painter);
        m_print.StartPrint();
        m_print.SetCanvas(nullptr);
    }
    const QImage first = draw();
    EXPECT_EQ(draw(), first);
    // Starts as true, so that the assertion fails if SavePageState leaves the flag untouched.
    bool done = true;
    m_print.SavePageState(nullptr, done);
    ASSERT_FALSE(done);
    const QImage second = draw();
    EXPECT_NE(second, first);
    EXPECT_EQ(draw(), second);
    m_print.SavePageState(nullptr, done);
    EXPECT_TRUE(done);
}

TEST_F(PortPrintTest, EachGroupPrintsWithItsOwnGridStyle)
{
    // The group's print grid and the plot's grid style it stands for.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {7, 0}};
    AddGroup(QStringLiteral("Alpha")).PrintGrid = 3;
    TEvalGrp &second = AddGroup(QStringLiteral("Beta"));
    m_print.SetPortData(&Record());
    m_print.GroupSelected = {true, true};
    // StartPrint goes back to the first group in each round, whose style must stay 3 whatever the
    // second group asks for. Values 1 and 2 change places, and 7, outside the known values, falls
    // back to 0.
    for (const auto &[printGrid, style] : cases) {
        second.PrintGrid = printGrid;
        m_print.StartPrint();
        EXPECT_EQ(m_print.GridStyle, 3);
        m_print.NextGroup();
        EXPECT_EQ(m_print.CurrentGroup, 2);
        EXPECT_EQ(m_print.GridStyle, style) << "print grid " << printGrid;
    }
}

TEST_F(PortPrintTest, DiagramRowsStartOnlyWhereTheyFitAboveTheFooter)
{
    TEvalGrp &group = AddGroup(QStringLiteral("Alpha"));
    for (int d = 0; d < 7; ++d)
        group.AddDiagram(QStringLiteral("D%1").arg(d))->Print = true;
    // One diagram in the middle is switched off, to show that the rows skip it and go on with
    // number 4.
    group.GetDiagram(3)->Print = false;
    auto chart = std::make_unique<QChart>();
    auto *series = new QLineSeries;
    series->append(0, 1);
    series->append(1, 2);
    chart->addSeries(series);
    // The view takes over the chart, and the chart already owns its series, so release() leaves no
    // second owner.
    m_source.Chart = std::make_unique<QChartView>(chart.release());
    m_source.Chart->resize(400, 300);
    m_source.Print = &m_print;
    const std::vector<QString> pages = Print({1});
    EXPECT_GE(pages.size(), 2u);
    // A set ignores the order and any repeated request, so the check is about which diagrams were
    // asked for.
    std::set<int> shown(m_source.DiagramsShown.begin(), m_source.DiagramsShown.end());
    EXPECT_EQ(shown, (std::set<int>{0, 1, 2, 4, 5, 6}));
    // Tops are fractions of the page height from above. A row starting at 0.65 leaves 0.35 and
    // passes; one at 0.75 would leave 0.25, less than its own height.
    for (float top : m_source.DiagramTops)
        EXPECT_GT(1 - top, 0.3f) << "a row of 0.3 starting at " << top << " covers the footer";
}

TEST_F(PortPrintTest, PlotAreaFollowsTheGroupSizeOrTheCurveRows)
{
    struct Case
    {
        int dimX, dimY, sDimX, sDimY;
        bool spectral;
        int rows;
        float height, width;
    };
    // Heights and widths by hand: mm / 297 and mm / 210, else 0.125 per row less half a row.
    const Case cases[] = {
        {0, 0, 0, 0, false, 1, 0.125f, 0.49f},     {0, 0, 0, 0, false, 3, 0.3125f, 0.49f},
        {0, 0, 0, 0, false, 6, 0.75f, 0.49f},      {105, 99, 0, 0, false, 1, 0.33333f, 0.5f},
        {105, 99, 42, 0, true, 2, 0.33333f, 0.2f}, {105, 0, 0, 0, true, 4, 0.4375f, 0.5f},
    };
    // A size of 0 means not set. 99 mm gives 99 / 297 = 0.3333, 105 mm gives 0.5, and a spectral
    // width of 42 mm gives 0.2, while a spectral width of 0 falls back to the curve width. By
    // rows, three give 0.375 - 0.0625 = 0.3125 and four 0.4375, but one row keeps its full 0.125
    // and six their full 0.75.
    TEvalGrp &group = AddGroup(QStringLiteral("Alpha"));
    m_print.SetPortData(&Record());
    m_print.CurrentGroup = 1;
    for (const Case &c : cases) {
        group.DimX = c.dimX;
        group.DimY = c.dimY;
        group.SDimX = c.sDimX;
        group.SDimY = c.sDimY;
        float height = 0, width = 0;
        m_print.GetPlotArea(c.spectral, c.rows, height, width);
        EXPECT_NEAR(height, c.height, 1e-4) << c.dimY << " " << c.rows;
        EXPECT_NEAR(width, c.width, 1e-4) << c.dimX << " " << c.sDimX;
    }
    // The fractions are height, width, top and left in that order: left 100 + 0.02 * 300 = 106,
    // top 200 + 0.75 * 400 = 500, width 0.06 * 300 = 18, height 0.1 * 400 = 40.
    EXPECT_EQ(TPortPrint::ScaleRect(QRect(100, 200, 300, 400), 0.1f, 0.06f, 0.75f, 0.02f), QRect(106, 500, 18, 40));
}

// Steps of one group on the external stimulus recording channel 1 for 1 s at 10 Hz.
class PortPrintSpectraTest : public PortPrintTest
{
protected:
    TTestSet &SteadyStep(int Samples, double Amplitude)
    {
        TTestSet &step = *Record().AddStep(QString());
        step.SetStimDevice(1);
        for (int c = 1; c <= TTestSet::MaxChannels; ++c)
            step.AmplChannel[size_t(c - 1)].Active = c == 1;
        step.BuildCurveList();
        step.SetPlotTime(1);
        step.SetSampleCount(Samples);
        step.SetStimRate(10);
        // An expectation and not an assertion, because googletest's ASSERT macros need a function
        // returning void.
        EXPECT_TRUE(Record().AssignStepToGroup(step.StepNo, 1));
        std::vector<float> sweep(static_cast<size_t>(Samples));
        // The sample interval is read back from the step, so plot time and sample count must be
        // set before this loop.
        for (size_t i = 0; i < sweep.size(); ++i)
            sweep[i] = float(Amplitude * std::cos(2 * std::numbers::pi * 10 * double(i) * step.GetSampleInterval()));
        step.AddSweep(1, sweep.data());
        return step;
    }
};

TEST_F(PortPrintSpectraTest, SilentAndShorterSpectraArePlottedWithinTheirLines)
{
    struct Case
    {
        const char *name;
        double firstAmplitude;
        int secondSamples;
    };
    // A silent curve has no peak to scale by, and 512 samples against 1024 give the second
    // spectrum fewer lines than the first. Zero second samples means that no second step is added.
    for (const Case &c : {Case{"all zero", 0, 0}, Case{"a shorter spectrum joins", 5e-6, 512}}) {
        SCOPED_TRACE(c.name);
        Record().ClearGroups();
        Record().ClearSteps();
        TEvalGrp *group = Record().AddGroup(QStringLiteral("Flicker"), -1);
        group->PrintFFT = true;
        for (int layout : {0, 1, 2}) {
            group->SpecLayout = layout;
            Record().ClearSteps();
            Record().GetGroup(1)->SetStepMember(0, true);
            SteadyStep(1024, c.firstAmplitude);
            if (c.secondSamples > 0) SteadyStep(c.secondSamples, 2e-6);
            Record().CurrentGroup = 1;
            // Spectra are computed for the current group, so that is set first; the check on curve
            // 1 makes sure there is a spectrum to plot before the printout is judged.
            Record().ComputeSpectra();
            TSpecAnalyze *spectrum = nullptr;
            ASSERT_TRUE(Record().GetCurveSpectrum(1, spectrum));
            m_print.GroupSelected.clear();
            std::vector<QString> pages;
            // The pages are declared outside because the macro runs its statement in a block of
            // its own.
            ASSERT_NO_THROW(pages = Print({1}));
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_TRUE(pages[0].contains(QStringLiteral("Spectral plots:"))) << "layout " << layout;
        }
    }
}

} // namespace
