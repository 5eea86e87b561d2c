// The map, image and text panels of the multifocal printout drawn from the analysis window:
// the plots panel with its options, raw sets and VEP grid, the value maps as the window shows
// them, the fundus picture with its overlay, the comment and stimulus panels, and the window's
// own maps and legends after each panel.

#include "scan_print_recording.h"

#include "common/convert/si_text.h"
#include "common/images/graph_ops.h"
#include "common/plot/graph2d_types.h"
#include "mfcommon/display/controls/color_legend.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/printing/scan_print_look.h"
#include "mfcommon/windows/printing/scan_print_page.h"
#include "platform/delphi/delphi_math.h"
#include "records/print/font_cell_height.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>

using namespace mfwindows;
using namespace printtest;

namespace {

// The body panel of a standard page on the image page: (0.05, 0.33) to (0.95, 0.95).
QRect BodyPanel()
{
    // PageRect takes left, top, right and bottom. SubRect, with which the tests divide this panel,
    // takes left, top, width and height: 0.05 and 0.95 there reach down to the panel's bottom.
    return TPageModel(kImageRect).PageRect(0.05, 0.33, 0.95, 0.95);
}

// Counts exact matches, so a pixel blended by anti-aliasing is left out. The alpha byte is
// compared too: Colour has to be opaque, as qRgb and Rgb make it.
int CountColour(const QImage &Image, const QRect &Area, QRgb Colour)
{
    int n = 0;
    // pixel() needs coordinates inside the picture, so the area is clipped first. With nothing in
    // common the loops do not run and the count is 0.
    const QRect r = Area.intersected(Image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Image.pixel(x, y) == Colour ? 1 : 0;
    return n;
}

// Compares the white pixels with the size of the clipped area. An area wholly outside the picture
// has 0 of 0 white pixels and passes, so a caller has to give one on the page.
bool WhiteIn(const QImage &Image, const QRect &Area)
{
    return CountColour(Image, Area, qRgb(255, 255, 255)) ==
           Area.intersected(Image.rect()).width() * Area.intersected(Image.rect()).height();
}

QRgb Rgb(TColor Colour)
{
    return TColorToQColor(Colour).rgb();
}

// Reads the file anew at each call, so a check sees what the last drawing left on disk. A file
// that cannot be opened gives an empty text, and the contains() checks then fail.
QString IniText(const QString &Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ScanPrintPanels : public ScanPrint
{
protected:
    QString UserIniText() { return IniText(ProgramDir() + QStringLiteral("/userprint.ini")); }
    // The segment values of the plots map as its segments print them.
    std::vector<QString> SegmentValueTexts()
    {
        // Read from the plots view at the moment of the call, so the texts belong to the recording
        // open then. Segments count from 1.
        std::vector<QString> texts;
        for (int s = 1; s <= Form().cvPlots->GetCombCount(); ++s)
            texts.push_back(FormatFloat(QStringLiteral("0.0"), Form().cvPlots->GetCombValue(s)));
        return texts;
    }
};

// The first page is drawn before an ini text is written, so the options take their defaults. The
// second finds PrintPlotValues=0 and must leave out the values and their label line.
TEST_F(ScanPrintPanels, PlotValuesAndTheirLabelFollowTheOption)
{
    OpenRecording();
    // Without the key: values and label line, the key written as 1.
    {
        const auto page = Texts(Page(0));
        for (const QString &value : SegmentValueTexts())
            EXPECT_NE(page->Find(value), nullptr) << value.toStdString();
        const QString label = Form().lbPlotsVals->text();
        ASSERT_FALSE(label.isEmpty());
        const auto *line = page->Find(label);
        ASSERT_NE(line, nullptr);
        const QRect panel = BodyPanel();
        // Measured on the page's own paint device, because its resolution and not the screen's
        // decides the width.
        const QFontMetricsF metrics(line->Font, page.get());
        // Centred right of the curves' frame (0.9 of the panel), not across its edge.
        EXPECT_NEAR(TopLeft(*line, *page).x() + metrics.horizontalAdvance(label) / 2,
                    panel.x() + std::nearbyint(0.95 * panel.width()), 1.5);
        EXPECT_NEAR(TopLeft(*line, *page).y(), panel.y() + std::nearbyint(0.97 * panel.height()), 1.0);
        EXPECT_TRUE(UserIniText().contains("PrintPlotValues=1"));
        EXPECT_TRUE(UserIniText().contains("PrintOrientationTags=1"));
    }
    // WriteUserIni truncates the file, so the keys added by the first drawing are gone and this
    // one is the sole setting.
    WriteUserIni("[Controls]\nPrintPlotValues=0\n");
    const auto page = Texts(Page(0));
    for (const QString &value : SegmentValueTexts())
        EXPECT_EQ(page->Find(value), nullptr) << value.toStdString();
    EXPECT_EQ(page->Find(Form().lbPlotsVals->text()), nullptr);
}

TEST_F(ScanPrintPanels, OrientationTextsFollowTheOption)
{
    OpenRecording();
    // A separate view gets its labels from the window's function, after taking over the plots
    // view's mirroring. The expected corner text is thus not read from the view that is printed.
    TCombView probe;
    probe.SetMirroredVertical(Form().cvPlots->MirroredVertical());
    Form().SetOrientationLabels(probe, Form().Data().RawData(), 1);
    const QString corner = probe.CornerLabels()[0];
    ASSERT_FALSE(corner.isEmpty());
    EXPECT_NE(Texts(Page(0))->Find(corner), nullptr);
    WriteUserIni("[Controls]\nPrintOrientationTags=0\n");
    EXPECT_EQ(Texts(Page(0))->Find(corner), nullptr);
}

TEST_F(ScanPrintPanels, RawPlotsCarryTheVepGrid)
{
    OpenRecording();
    const QRect panel = BodyPanel();
    const QRect map = TPageModel::SubRect(panel, 0, 0.05, 0.9, 0.95);
    // A VEP recording of 0.5 s at 120 Hz: a red grid line every round(0.05 x 120) + 1 = 7 points.
    const QRgb red = Rgb(clRed);
    // The two recordings differ in their code alone: 0x1101 is an ERG, 0x1102 a VEP. The ERG map
    // must have no red, so the red counted afterwards is the grid's.
    OpenData(AnalysisFixture::Record(0x1101, 1, 30, 0, 2, 60, 0.5f, 1), 0x1101);
    EXPECT_EQ(CountColour(Image(Page(3)), map, red), 0);
    OpenData(AnalysisFixture::Record(0x1102, 1, 30, 0, 2, 60, 0.5f, 1), 0x1102);
    EXPECT_GT(CountColour(Image(Page(3)), map, red), 50);
    // The second argument false asks for black and white, where no line may stay red.
    EXPECT_EQ(CountColour(Image(Page(3, false)), map, red), 0);
}

TEST_F(ScanPrintPanels, OnlyTheRawPlotsPageCarriesTheWindowsFurtherPlotSets)
{
    const QRect map = TPageModel::SubRect(BodyPanel(), 0, 0.05, 0.9, 0.95);
    // Channel 2 laid behind channel 1 is the plots map's second set.
    const auto behind = [](TScanData &d) { d.ChanBack[0] = 2; };
    OpenRecording();
    ASSERT_EQ(Form().cvPlots->GetCombPlot(2, 5), nullptr);
    // Both pictures are taken before the next OpenRecording, which destroys this window and builds
    // a new one.
    const QImage rawAlone = Image(Page(3));
    const QImage plotsAlone = Image(Page(0));
    OpenRecording(1, 0x1101, behind);
    ASSERT_NE(Form().cvPlots->GetCombPlot(2, 5), nullptr);
    // The added set has to change the raw plots and leave the plots page untouched. Only the map
    // is compared, without header and legend.
    EXPECT_FALSE(SamePixels(Image(Page(3)).copy(map), rawAlone.copy(map)));
    EXPECT_TRUE(SamePixels(Image(Page(0)).copy(map), plotsAlone.copy(map)));
}

TEST_F(ScanPrintPanels, TheMapPagesAreTheWindowsMapsInTheirNormalMode)
{
    TfmAnalysis &form = OpenRecording(2);
    const QRect panel = BodyPanel();
    const QRect area = TPageModel::SubRect(panel, 0, 0.1, 0.9, 0.85);
    QFont font = PrintArial(0, false);
    SetFontCellHeight(font, TPageModel(kImageRect).FontHeight(0.012));
    struct TCase
    {
        QAction *Mode;
        int Kind;
    };
    for (const TCase &c : {TCase{form.miNormalRefOff, 4}, TCase{form.miRelNormal, 4}, TCase{form.miNormalRefOff, 5},
                           TCase{form.miRelNormal, 5}}) {
        SCOPED_TRACE(c.Kind);
        // setChecked() does not emit triggered(), so the handler that a click would run is called
        // by hand.
        c.Mode->setChecked(true);
        form.miRelToNormClick(c.Mode);
        // The page is printed first. The window's map is then refreshed by its own update method
        // and painted as the page paints it, with the print font and into the same rectangle.
        const QImage page = Image(Page(uint8_t(c.Kind)));
        TCombView &map = c.Kind == 4 ? *form.cv2DComb : *form.cv3DComb;
        if (c.Kind == 4)
            form.Update2DView();
        else
            form.Update3DView();
        QImage own(kImageRect.size(), QImage::Format_RGB32);
        own.fill(Qt::white);
        {
            QPainter canvas(&own);
            canvas.setFont(font);
            // Kept by value and put back after painting, so the next case starts with the window's
            // own font.
            const TCombFont kept = map.Font();
            map.Font() = PrintCombFont(font);
            map.PaintToCanvas(canvas, area, true);
            map.Font() = kept;
        }
        EXPECT_TRUE(SamePixels(page.copy(area), own.copy(area)));
        // The colour legend beside it, with a bar of a third of its width.
        const QRect legend = TPageModel::SubRect(panel, 0.9, 0.3, 0.065, 0.4);
        EXPECT_FALSE(WhiteIn(page, QRect(legend.x(), legend.y(), legend.width() / 3, legend.height())));
    }
}

TEST_F(ScanPrintPanels, FundusPageWithoutAPictureIsHeaderTitleAndFooter)
{
    OpenRecording();
    const QImage page = Image(Page(1));
    // The strip checked runs from round(2101 x 0.30) = 630 to round(2101 x 0.935) = 1964. The
    // title ends above it, at 504 + 74 = 578, and the footer's text starts below it, at 1975.
    const TPageModel m(kImageRect);
    // Below the title down to the footer nothing is drawn.
    EXPECT_TRUE(WhiteIn(page, QRect(0, m.Y(0.30), kImageRect.width(), m.Y(0.935) - m.Y(0.30))));
    const auto texts = Texts(Page(1));
    EXPECT_NE(texts->Find("Fundus Image"), nullptr);
    EXPECT_NE(texts->Find("OD"), nullptr);
    EXPECT_NE(texts->Find("Miller"), nullptr);
    // The overlay page must stay blank as well: without a picture it draws no curves.
    EXPECT_TRUE(WhiteIn(Image(Page(2)), QRect(0, m.Y(0.30), kImageRect.width(), m.Y(0.935) - m.Y(0.30))));
}

TEST_F(ScanPrintPanels, FundusPictureFittedAndItsOverlay)
{
    TfmAnalysis &form = OpenRecording();
    // A blue picture twice as wide as high in the recording's image folder.
    QDir().mkpath(Path("shots"));
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(Path("shots/shot1.jpg"), "JPG", 100));
    // The picture has to be on disk and the folder in the record before LoadImageList() runs. The
    // assertion below makes sure that the window selected this file.
    form.Data().RawData().SloImageFolder = Path("shots");
    form.LoadImageList();
    ASSERT_EQ(form.GetSelectedImageFile(), Path("shots/shot1.jpg"));

    const QRect panel = BodyPanel();
    const QRect room = TPageModel::SubRect(panel, 0, 0.05, 0.9, 0.95);
    const QRect fitted = FitBitmapInRect(room, picture);
    // 2390 wide, so 1195 high, centred in the 1238 pixels of the room.
    EXPECT_NEAR(fitted.width(), room.width(), 1);
    EXPECT_NEAR(fitted.height(), room.width() / 2.0, 1.0);
    const QImage page = Image(Page(1));
    // JPEG is lossy even at quality 100, so blue is recognised by limits instead of an exact
    // colour.
    auto blue = [&](int X, int Y) {
        const QRgb p = page.pixel(X, Y);
        return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
    };
    EXPECT_TRUE(blue(fitted.center().x(), fitted.center().y()));
    EXPECT_TRUE(blue(fitted.left() + 2, fitted.top() + 2));
    EXPECT_TRUE(blue(fitted.right() - 2, fitted.bottom() - 2));
    // About (1238 - 1195) / 2 = 21 pixels of the room stay free above and below the picture, so a
    // point 3 pixels outside it lies in that free band.
    EXPECT_FALSE(blue(fitted.center().x(), fitted.top() - 3));
    EXPECT_FALSE(blue(fitted.center().x(), fitted.bottom() + 3));

    // The overlay: the curves on the picture's grid and the legend's scale in volts.
    const auto texts = Texts(Page(2));
    // Matches a scale such as 5.0µV or 200nV. The anchors keep out the header's ±100µV, which
    // starts with a sign, and the unit keeps out plain numbers.
    const QRegularExpression scale(QStringLiteral("^[125]0{0,2}(\\.0+)?[pnµm]?V$"));
    const TTextRecorder::TText *legend = nullptr;
    for (const auto &t : texts->Texts())
        if (scale.match(t.Text).hasMatch()) legend = &t;
    ASSERT_NE(legend, nullptr);
    const QRect grid = form.GetSloGridRect(form.Data(), fitted);
    const QRect box = TPageModel::SubRect(grid, 0.02, 0.75, 0.06, 0.1);
    EXPECT_GE(TopLeft(*legend, *texts).x(), box.x() - 1);
    EXPECT_LE(TopLeft(*legend, *texts).y(), box.y() + box.height());
    const QImage overlay = Image(Page(2));
    EXPECT_FALSE(SamePixels(overlay.copy(grid), page.copy(grid)));
    // Left of the grid the two pages must agree over the whole height, because the overlay adds
    // its curves inside the grid. Two pixels beside the grid's edge are left out.
    EXPECT_TRUE(SamePixels(overlay.copy(0, 0, grid.x() - 2, 2100), page.copy(0, 0, grid.x() - 2, 2100)));
}

TEST_F(ScanPrintPanels, CommentPanelFrameTitleAndWrappedText)
{
    TfmAnalysis &form = OpenRecording();
    const QString memo = QStringLiteral("Reduced central responses in both eyes, more on the right side; ") +
                         QStringLiteral("the outer rings lie within their normal ranges. ").repeated(6);
    form.edDescTestResult->setPlainText(memo);
    // Style 0 puts two panels side by side, and V1=7 gives the left one the comment view. Its left
    // edge is at round(2951 x 0.002) = 6, its top at round(2101 x 0.25) = 525.
    WriteUserIni("[Note]\nStyle=0\nV1=7\n");
    const TPageModel m(kImageRect);
    const QRect panel = m.PageRect(0.002, 0.25, 0.5 - 0.002, 1 - 0.002);
    const QImage page = Image(UserPage("Note"));
    const QRgb grey = qRgb(128, 128, 128);
    for (int x : {panel.x() + 10, panel.x() + panel.width() / 2, panel.x() + panel.width() - 2})
        EXPECT_EQ(page.pixel(x, panel.y()), grey) << x;
    for (int y : {panel.y() + 10, panel.y() + panel.height() / 2})
        EXPECT_EQ(page.pixel(panel.x(), y), grey) << y;
    EXPECT_EQ(page.pixel(panel.x() + panel.width() - 1, panel.y() + 10), grey);

    const auto texts = Texts(UserPage("Note"));
    const auto *title = texts->Find("Comment/Result:");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->Font.bold());
    EXPECT_EQ(title->Font.pointSize(), 10);
    const QFontMetricsF ten(title->Font, texts.get());
    EXPECT_NEAR(TopLeft(*title, *texts).x(), panel.x() + std::nearbyint(ten.horizontalAdvance("XX")), 1.0);
    EXPECT_NEAR(TopLeft(*title, *texts).y(), panel.y() + std::nearbyint(ten.ascent() + ten.descent()), 1.0);
    // The memo in 8 pt over several lines, each inside the panel's margins, together the memo.
    QString joined;
    int lines = 0;
    for (const auto &t : texts->Texts()) {
        // Separates the memo's lines from the title and the header: 8 pt, not bold, and a piece of
        // the memo once blanks at the ends are ignored.
        if (t.Font.pointSize() != 8 || t.Font.bold() || !memo.contains(t.Text.trimmed())) continue;
        ++lines;
        const QPointF at = TopLeft(t, *texts);
        EXPECT_GE(at.x(), panel.x() + ten.horizontalAdvance("XX") - 1);
        // The title takes the panel's second line height and the third stays free, so the memo
        // starts three line heights of 10 pt below the top edge.
        EXPECT_GE(at.y(), panel.y() + 3 * (ten.ascent() + ten.descent()) - 1);
        EXPECT_LE(at.x() + QFontMetricsF(t.Font, texts.get()).horizontalAdvance(t.Text.trimmed()),
                  panel.x() + panel.width() - ten.horizontalAdvance("XX") + 1);
        joined += t.Text;
    }
    EXPECT_GT(lines, 1);
    // A line break takes the blank it breaks at.
    EXPECT_EQ(joined.remove(QLatin1Char(' ')), QString(memo).remove(QLatin1Char(' ')));
}

TEST_F(ScanPrintPanels, StimulusPanelColoursTheRings)
{
    // Resolution 2 has 1 + 6 + 12 = 19 segments and so three rings. Curve colour 4 must therefore
    // be nearly absent from the map.
    OpenRecording(2);
    WriteUserIni("[Layout]\nStyle=0\nV1=8\n");
    const TPageModel m(kImageRect);
    const QRect panel = m.PageRect(0.002, 0.25, 0.5 - 0.002, 1 - 0.002);
    const QRect map = TPageModel::SubRect(panel, 0.1, 0.1, 0.8, 0.8);
    const QImage page = Image(UserPage("Layout"));
    // 19 segments: rings 1 to 3 in curve colours 1 to 3; no segment is left in button face.
    for (int colour = 1; colour <= 3; ++colour)
        EXPECT_GT(CountColour(page, map, Rgb(Graph2DChannelColors[size_t(colour)])), 1000) << colour;
    EXPECT_LT(CountColour(page, map, Rgb(Graph2DChannelColors[4])), 50);
    EXPECT_LT(CountColour(page, map, Rgb(clSilver)), 50);
    EXPECT_NE(Texts(UserPage("Layout"))->Find("Stimulus layout"), nullptr);
}

// What the window's maps and legends look like: fonts, sizes, bar sizes, texts, visibility.
QString LookOf(TfmAnalysis &Form)
{
    QString look;
    // isHidden() tells whether a child widget was hidden explicitly. isVisible() would be false
    // for all of them as long as the window itself is not shown.
    for (TRangeLegend *l : {Form.rlPlotsTime, Form.rlPlotsVolt, Form.rlOverlay})
        look += l->Font().Font.toString() + QString::number(l->Font().Height) + QString::number(l->Font().Color) +
                QString::number(l->Size()) + l->Text() + QString::number(l->isHidden()) + "|";
    for (TColorLegend *l : {Form.cl2D, Form.cl3D})
        look += l->Font().Font.toString() + QString::number(l->Font().Height) + QString::number(l->BarSize()) +
                QString::number(l->isHidden()) + "|";
    for (TCombView *v : {Form.cvPlots, Form.cv2DComb, Form.cv3DComb, Form.cvGrps, Form.cvFundus})
        look += v->Font().Font.toString() + QString::number(v->Font().Height) + "|";
    return look;
}

TEST_F(ScanPrintPanels, TheWindowKeepsItsOwnLookAfterEveryPanel)
{
    TfmAnalysis &form = OpenRecording(2);
    WriteUserIni("[All]\nStyle=2\nV1=1\nV2=2\nV3=3\nV4=4\nV5=7\nV6=8\n");
    // The first drawing lets the window bring its pages up to date.
    Image(UserPage("All"));
    const QString before = LookOf(form);
    for (int kind : {0, 2, 3, 4, 5, 6, 7, 8, 9}) {
        Image(Page(uint8_t(kind)));
        EXPECT_EQ(LookOf(form), before) << kind;
    }
    Image(UserPage("All"));
    EXPECT_EQ(LookOf(form), before);

    // Also when the drawing throws.
    try {
        // The scope has to exist before the changes, since it records the look it will restore.
        // Its destructor runs while the exception leaves the block, before the catch handler.
        const TWindowLookScope look(form);
        form.cl2D->SetBarSize(99);
        form.rlPlotsVolt->Font().Height = 77;
        form.rlPlotsVolt->SetSize(3);
        form.cvGrps->Font().Height = 55;
        // Flipped instead of set, so it differs from the recorded state whichever that was.
        form.cl3D->setHidden(!form.cl3D->isHidden());
        throw std::runtime_error("paint failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(LookOf(form), before);
}

} // namespace
