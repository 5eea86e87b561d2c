// Every kind of page of the full-field printout, drawn by its own painter code on A4 portrait and
// landscape at a printer's resolution, checked as a reader sees it on paper.

#include "print_fixture.h"

#include "common/testkit/page_checks.h"

#include <QPainter>

namespace {

class PortPrintLaidOut : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_print.SetSource(&m_source);
    }

    // A group of one curve with its value table, normal values, examination parameters and a
    // comment, as a clinic's printout has it.
    void FillGroup(TEvalGrp &Group)
    {
        Group.PrintParams = true;
        Group.PrintNormVals = true;
        m_source.Grids[TPrintGrid::sgData] = {
            {QStringLiteral("Channel"), QStringLiteral("a [uV]"), QStringLiteral("a [ms]"), QStringLiteral("b [uV]"),
             QStringLiteral("b [ms]"), QStringLiteral("b/a")},
            {QStringLiteral("DA 3 OD"), QStringLiteral("-212.4"), QStringLiteral("14.5"), QStringLiteral("431.9"),
             QStringLiteral("41.0"), QStringLiteral("2.03")}};
        m_source.Grids[TPrintGrid::sgNormalData] = {{QStringLiteral("Norm"), QStringLiteral("-150..-300"),
                                                     QStringLiteral("12..16"), QStringLiteral("300..550"),
                                                     QStringLiteral("38..46"), QStringLiteral("1.5..2.5")}};
        m_source.Grids[TPrintGrid::sgControls] = {
            {QStringLiteral("Curve"), QStringLiteral("Stimulus"), QStringLiteral("Amplifier")},
            {QStringLiteral("R1"), QStringLiteral("Flash 3 cd.s/m2, dark adapted"), QStringLiteral("1:1-300 Hz")},
            {QStringLiteral("R2"), QStringLiteral("Flash 10 cd.s/m2, dark adapted"), QStringLiteral("2:5-100 Hz")}};
        m_source.Grids[TPrintGrid::sgComments] = {
            {QStringLiteral("Curve"), QStringLiteral("Comment")},
            {QStringLiteral("R1"), QStringLiteral("Blinking during the first sweeps")}};
    }

    // Every page of the printout of the groups given, each checked on both A4 orientations.
    void ExpectPagesLaidOut(std::initializer_list<int> Groups, const QString &What)
    {
        for (const auto orientation : kA4Orientations) {
            TPageRecorder page(orientation);
            m_print.SetPortData(&Record());
            m_print.GroupSelected.assign(m_print.GroupSelected.size(), false);
            for (int g : Groups)
                m_print.GroupSelected[size_t(g - 1)] = true;
            QPainter painter(&page);
            m_print.SetupPage(page.Rect(), nullptr, okA4Bitmap, false);
            m_print.SetCanvas(&painter);
            m_print.StartPrint();
            bool done = !m_print.MoreToPrint;
            int number = 0;
            while (!done && number < 10) {
                page.Clear();
                m_print.PrintPage();
                ++number;
                ExpectPageLaidOut(page, QStringLiteral("%1, page %2").arg(What).arg(number));
                EXPECT_FALSE(page.Texts().empty()) << qPrintable(What) << ", page " << number;
                for (const TPageRecorder::TCurve &curve : page.Curves())
                    Curves += curve.Points.size() >= 8 ? 1 : 0;
                m_print.SavePageState(nullptr, done);
            }
            m_print.SetCanvas(nullptr);
            EXPECT_GE(number, 1) << qPrintable(What);
        }
    }

    TScriptedPrintSource m_source;
    TPortPrint m_print;
    // The curves the pages drew, so that a check of no curve cannot pass for a good one.
    int Curves = 0;
};

} // namespace

TEST_F(PortPrintLaidOut, TheHeaderCurvesAndTablesOfAGroupStayInsideTheirFrames)
{
    FillGroup(AddGroup(QStringLiteral("Dark-adapted 3.0")));
    ExpectPagesLaidOut({1}, QStringLiteral("a group of curves and tables"));
    EXPECT_GE(Curves, 2);
}

TEST_F(PortPrintLaidOut, GroupsOverSeveralPagesStayInsideTheirFrames)
{
    for (const char *name : {"DA 0.01", "DA 3", "DA 10", "DA 3 OPs", "LA 3", "LA 30 Hz flicker"})
        FillGroup(AddGroup(QString::fromLatin1(name)));
    m_source.CurveRows = 2;
    m_source.WithRightPlot = true;
    ExpectPagesLaidOut({1, 2, 3, 4, 5, 6}, QStringLiteral("six groups"));
}

TEST_F(PortPrintLaidOut, TheAcuityAndFundusPagesStayInsideTheirFrames)
{
    FillGroup(AddGroup(QStringLiteral("VEP acuity")));
    m_source.AcuityResult = QStringLiteral("Estimated acuity 0.5 (decimal), threshold check size 6'");
    m_print.PrintMode = pmAcuity;
    ExpectPagesLaidOut({1}, QStringLiteral("acuity page"));

    const QString file = SaveFundusPicture();
    ASSERT_FALSE(file.isEmpty());
    m_source.Picture = file;
    m_source.OverlayShown = true;
    m_print.PrintMode = pmFundusOverlay;
    ExpectPagesLaidOut({1}, QStringLiteral("fundus page"));
}

TEST_F(PortPrintLaidOut, ThePreviewPagesStayInsideTheirFrames)
{
    FillGroup(AddGroup(QStringLiteral("DA 3")));
    FillGroup(AddGroup(QStringLiteral("LA 3")));
    // As the print dialog's preview draws them: page by page into its paint box (its aspect
    // 0.7, here on a page of A4 proportions).
    for (const auto orientation : kA4Orientations) {
        TPageRecorder page(orientation);
        m_print.SetPortData(&Record());
        m_print.GroupSelected.assign(m_print.GroupSelected.size(), true);
        QPainter painter(&page);
        m_print.SetupPage(QRect(0, 0, 100, 100), nullptr, okScreen, false);
        m_print.SetCanvas(&painter);
        m_print.StartPrint();
        bool done = !m_print.MoreToPrint;
        for (int number = 1; !done && number <= 10; ++number) {
            page.Clear();
            m_print.PaintPreview(nullptr, &painter, page.Rect());
            ExpectPageLaidOut(page, QStringLiteral("preview, page %1").arg(number));
            m_print.SavePageState(nullptr, done);
        }
        m_print.SetCanvas(nullptr);
    }
}
