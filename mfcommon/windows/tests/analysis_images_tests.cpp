// The page "Images" of the analysis window: thumbnails, selection, deletion, the overlay on the
// large picture and its settings, and the rules of the scanning-laser grid.

#include "analysis_fixture.h"

#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/scripted_choosers.h"
#include "imaging/controls/shot_thumbnail.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/display/controls/range_legend.h"
#include "mfcommon/windows/analysis/core/image_rules.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// Checks the picture rules as plain functions first, then the same rules through a real analysis
// window. The window tests write small JPEG files to a temporary folder, hand a recording that
// points there to the form, and read back its thumbnails, its selection, the overlay's geometry
// and the settings file. Open must run before ShowImages, since it builds the form and ShowImages
// clicks a tab of it. Deletion is driven through scripted answers to the message boxes, and
// colours through a scripted chooser, so no dialog waits for a user.
TEST(ImageRules, SloGridRectangles)
{
    struct Case
    {
        const char *Name;
        // Filled in the order size, left, top, in percent: {80, 10, -5} is a square of 80 percent
        // moved 10 percent right and 5 percent up.
        TSloGridPlace Place;
        // Right and Bottom are the last pixels inside, so a width is Right - Left + 1: 0 to 511
        // gives 512.
        int Left, Top, Right, Bottom;
        QRect Expected;
    };
    // No picture here is taller than it is wide, so these cases do not tell a square sized by the
    // height from one sized by the shorter side. For the wide one, s = round(0.8 x 512) = 410 and
    // the left edge is (1024 - 410) div 2 = 307.
    const Case cases[] = {
        // 512 x 512 counted inclusively: s = round(0.8 x 512) = 410, (512 - 410) div 2 = 51.
        {"80 percent", {80, 0, 0}, 0, 0, 511, 511, QRect(51, 51, 410, 410)},
        {"whole", {100, 0, 0}, 0, 0, 511, 511, QRect(0, 0, 512, 512)},
        // dx = round(0.1 x 512) = 51, dy = round(-0.05 x 512) = -26 (25.6 rounds to 26).
        {"offsets right and up", {80, 10, -5}, 0, 0, 511, 511, QRect(102, 25, 410, 410)},
        {"offsets left and down", {80, -10, 5}, 0, 0, 511, 511, QRect(0, 77, 410, 410)},
        // A control's bounds (100, 20, 100 + 300, 20 + 201): H = 202, W = 301, s = round(101) = 101;
        // top (202 - 101) div 2 = 50, left (301 - 101) div 2 = 100.
        {"odd sizes at an offset", {50, 0, 0}, 100, 20, 400, 221, QRect(200, 70, 101, 101)},
        // s = round(0.5 x 5) = round(2.5) = 2 (halves to even); (5 - 2) div 2 = 1.
        {"half rounds to even", {50, 0, 0}, 0, 0, 4, 4, QRect(1, 1, 2, 2)},
        // Larger than the picture: (100 - 120) div 2 = -10 toward zero.
        {"larger than the picture", {120, 0, 0}, 0, 0, 99, 99, QRect(-10, -10, 120, 120)},
        {"wide picture", {80, 0, 0}, 0, 0, 1023, 511, QRect(307, 51, 410, 410)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SloGridRect(c.Place, c.Left, c.Top, c.Right, c.Bottom), c.Expected) << c.Name;
}

TEST(ImageRules, ChannelEyesKeysAndExtensions)
{
    // "Oz" has no eye although it begins like "OD" and "OS", so a leading O alone must not decide.
    // Case does not matter: "os" and "right eye" are recognised too.
    const std::pair<const char *, const char *> eyes[] = {
        {"Right", "OD"}, {"OD 1", "OD"}, {"right eye", "OD"}, {"L...", "OS"}, {"os", "OS"}, {"Left", "OS"},
        {"C1", ""},      {"", ""},       {"Oz", ""},
    };
    for (const auto &[name, eye] : eyes)
        EXPECT_EQ(EyeOfChannelName(QString::fromUtf8(name)), QString::fromUtf8(eye)) << name;
    EXPECT_EQ(InternalNormalKey(false, false), "MON_HX");
    EXPECT_EQ(InternalNormalKey(false, true), "MON_DART");
    EXPECT_EQ(InternalNormalKey(true, false), "SLO_HX");
    EXPECT_EQ(InternalNormalKey(true, true), "SLO_DART");
    // The last dot after the last slash splits the path, so the dot in the folder "a.b" is
    // ignored. A dot that opens the name starts no extension, and a dot at the end is an extension
    // of its own. Name and extension joined give the path back in each row.
    const std::array<std::array<const char *, 3>, 5> paths{{
        {"/img/a.b/pic.jpg", "/img/a.b/pic", ".jpg"},
        {"/img/pic", "/img/pic", ""},
        {".hidden", ".hidden", ""},
        {"pic.", "pic", "."},
        {"x.tar.gz", "x.tar", ".gz"},
    }};
    for (const auto &p : paths) {
        QString name, ext;
        SplitPictureExtension(QString::fromUtf8(p[0]), name, ext);
        EXPECT_EQ(name, QString::fromUtf8(p[1])) << p[0];
        EXPECT_EQ(ext, QString::fromUtf8(p[2])) << p[0];
    }
}

TEST(ImageRules, AStoredGridPlaceWinsOverTheConfiguration)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TExtInifile sys(dir.filePath("diroduro.ini"));
    TScanRawData raw;
    // With neither a stored place nor configuration keys the grid takes the whole picture. A fresh
    // TScanRawData therefore has to count as having no place of its own.
    EXPECT_EQ(SloGridPlaceOf(raw, &sys).Size, 100); // nothing anywhere
    sys.WriteInteger("ZQSLO", "gs", 80);
    sys.WriteInteger("ZQSLO", "gl", 3);
    sys.WriteInteger("ZQSLO", "gt", -4);
    TSloGridPlace place = SloGridPlaceOf(raw, &sys);
    EXPECT_EQ(place.Size, 80);
    EXPECT_EQ(place.Left, 3);
    EXPECT_EQ(place.Top, -4);
    // All three values differ from the configured 80, 3 and -4, so a mixture of the two sources
    // would show up in the checks below.
    raw.SloScale = 60;
    raw.SloDx = -2;
    raw.SloDy = 7;
    place = SloGridPlaceOf(raw, &sys);
    EXPECT_EQ(place.Size, 60);
    EXPECT_EQ(place.Left, -2);
    EXPECT_EQ(place.Top, 7);
}

// Small pictures of distinct colours in the image folder of an unstored recording.
class ImagesPage : public AnalysisFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only leaves the base's own function; the macro makes this
        // one stop as well.
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        // Needed before the form is shown: an unstored recording gets its images page through this
        // option.
        GeneralData().SLOEnabled = true;
        Shots = Path("shots");
        // QImage::save creates no folders, so this one must exist before the first call of
        // Picture.
        ASSERT_TRUE(QDir().mkpath(Shots));
    }
    void TearDown() override
    {
        // The form is a member and would otherwise live until the fixture's destructor, after the
        // base has already torn down what it set up.
        form.reset();
        AnalysisFixture::TearDown();
    }
    // Writes picture i and returns its path. The hue is i x 37 degrees, so picture 2 has hue 74,
    // and a test can tell from a colour which picture is shown. The number is padded to two
    // digits, which keeps the order by name equal to the order by number.
    QString Picture(int i, const QString &Name = {})
    {
        const QString file =
            QDir(Shots).filePath(Name.isEmpty() ? QStringLiteral("S%1.jpg").arg(i, 2, 10, QLatin1Char('0')) : Name);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 255, 200));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns a QString.
        EXPECT_TRUE(image.save(file, "JPG"));
        return file;
    }
    // The files are written before the form gets its data, so that the first listing finds them.
    // Open(0) writes none and leaves files a test has already put in the folder. A stored
    // recording also names its pictures in its own list, built with the same file name pattern as
    // Picture.
    void Open(int Pictures, bool Stored = false)
    {
        for (int i = 0; i < Pictures; ++i)
            Picture(i);
        auto data = Record(0x1101);
        data->RawData().SloImageFolder = Shots;
        data->Stored = Stored;
        if (Stored)
            for (int i = 0; i < Pictures; ++i)
                data->Pictures << QDir(Shots).filePath(QStringLiteral("S%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        form->StartSelectorState = 2;
        // The form owns the recording from here on; tests reach it through form->Data().
        form->SetData(std::move(data));
        form->DisplayCheck(false);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Reaches the page by a mouse click on its tab, as a user does. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, since a failed ASSERT in here would only return to them.
    void ShowImages()
    {
        QTabBar *bar = form->pcView->tabBar();
        const int index = form->pcView->indexOf(form->tsImages);
        ASSERT_TRUE(form->pcView->isTabVisible(index));
        ASSERT_TRUE(ClickVisible(bar, bar->tabRect(index).center()));
        // Lets pending layout and paint events run before a test measures positions.
        QApplication::processEvents();
    }

    QString Shots;
    std::unique_ptr<TfmAnalysis> form;
};

TEST_F(ImagesPage, WithoutPicturesOrFolderNoThumbnailAndNoFrame)
{
    Open(0);
    EXPECT_TRUE(form->Thumbnails.empty());
    EXPECT_EQ(form->SelectedSnapshot, -1);
    EXPECT_TRUE(form->ShotFrame.isNull());
    // A folder that does not exist lists nothing either.
    form->Data().RawData().SloImageFolder = Path("gone");
    // The list is read again explicitly, so that the changed folder name is the one looked at.
    form->LoadImageList();
    EXPECT_TRUE(form->Thumbnails.empty());
    EXPECT_TRUE(form->ShotFrame.isNull());
    // Without the scanning-laser option an unstored recording has no images page at all.
    GeneralData().SLOEnabled = false;
    form->DisplayCheck(false);
    EXPECT_FALSE(form->pcView->isTabVisible(form->pcView->indexOf(form->tsImages)));
}

TEST_F(ImagesPage, NinePicturesInRowsOfFourAndTheFirstSelected)
{
    Open(9);
    ASSERT_NO_FATAL_FAILURE(ShowImages());
    // ASSERT, because the lines below index the list and would read past its end if it were
    // shorter.
    ASSERT_EQ(form->Thumbnails.size(), 9u);
    // Thumbnails of 128 pixels stand 130 apart from a margin of 2. Number 3 is at 2 + 3 x 130 =
    // 392, number 4 starts the second row at 2 + 130 = 132, and number 8 the third at 2 + 2 x 130
    // = 262.
    EXPECT_EQ(form->Thumbnails[0]->pos(), QPoint(2, 2));
    EXPECT_EQ(form->Thumbnails[3]->pos(), QPoint(392, 2));
    EXPECT_EQ(form->Thumbnails[4]->pos(), QPoint(2, 132));
    EXPECT_EQ(form->Thumbnails[8]->pos(), QPoint(2, 262));
    EXPECT_EQ(form->Thumbnails[8]->size(), QSize(128, 128));
    EXPECT_EQ(form->SelectedSnapshot, 0);
    // The frame is the thumbnail's rectangle grown by 2 pixels on every side: 128 + 2 x 2 = 132,
    // starting at 2 - 2 = 0.
    EXPECT_EQ(form->ShotFrame, QRect(0, 0, 132, 132));
    // Drawn red in the margin round the thumbnail.
    const QImage shots = form->pnShots->grab().toImage();
    EXPECT_EQ(shots.pixelColor(0, 60), QColor(Qt::red));
    EXPECT_EQ(shots.pixelColor(131, 60), QColor(Qt::red));
    EXPECT_EQ(shots.pixelColor(60, 1), QColor(Qt::red));
    // x = 260 is where the frame of the third thumbnail would begin; it is not selected yet, so
    // nothing red may be there.
    EXPECT_NE(shots.pixelColor(260, 60), QColor(Qt::red));
    EXPECT_EQ(QFileInfo(form->GetSelectedImageFile()).fileName(), "S00.jpg");
    // The large picture shows the first one.
    EXPECT_EQ(form->imLarge->Picture().size(), QSize(64, 48));

    // A click on the third thumbnail selects it and moves the frame 2 pixels out of it.
    form->sbShots->ensureWidgetVisible(form->Thumbnails[2]);
    ASSERT_TRUE(ClickVisible(form->Thumbnails[2]));
    EXPECT_EQ(form->SelectedSnapshot, 2);
    // The third thumbnail starts at 2 + 2 x 130 = 262, and 262 - 2 = 260.
    EXPECT_EQ(form->ShotFrame.topLeft(), QPoint(260, 0));
    // The overlay lies over the large picture and would be grabbed with it, which could colour the
    // centre pixel.
    form->cvFundus->hide();
    const QImage drawn = form->imLarge->grab().toImage();
    form->cvFundus->show();
    const QColor centre = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
    // Hue 74 is that of picture 2, 2 x 37.
    const QColor wanted = QColor::fromHsv(74, 255, 200);
    // The tolerance allows for the loss in JPEG compression and in scaling.
    EXPECT_NEAR(centre.red(), wanted.red(), 12);
    EXPECT_NEAR(centre.green(), wanted.green(), 12);
    EXPECT_NEAR(centre.blue(), wanted.blue(), 12);

    // Fewer pictures free the surplus thumbnails.
    QFile::remove(QDir(Shots).filePath("S08.jpg"));
    QFile::remove(QDir(Shots).filePath("S07.jpg"));
    form->LoadImageList();
    EXPECT_EQ(form->Thumbnails.size(), 7u);
    // Counts the real child widgets: a thumbnail dropped from the list but still alive in the
    // panel, or merely scheduled for deletion, would be found here.
    EXPECT_EQ(form->pnShots->findChildren<TShotThumbnail *>().size(), 7);
    // Loading the list puts the selection back on the first picture, although the third was
    // selected before.
    EXPECT_EQ(form->SelectedSnapshot, 0);
    ExpectLaidOut(*form);
}

TEST_F(ImagesPage, DeletingAPictureOfAnUnstoredRecordingRemovesItsFileOnly)
{
    Open(3);
    ASSERT_NO_FATAL_FAILURE(ShowImages());
    ASSERT_EQ(form->Thumbnails.size(), 3u);
    EXPECT_EQ(form->Thumbnails[1]->PopupMenu(), form->pmShots);
    TRecordingResponder boxes({mrNo});
    form->SelectedSnapshot = 1;
    form->miDelShot->trigger();
    // The question was asked once, and answering No leaves the file in place.
    EXPECT_EQ(boxes.Texts(), QStringList{"Do you really want to delete this image file?"});
    EXPECT_TRUE(QFile::exists(QDir(Shots).filePath("S01.jpg")));

    // From here on the newer responder answers, while the first one is still in scope. The
    // selection is still picture 1, because No changed nothing.
    TRecordingResponder yes({mrYes});
    form->miDelShot->trigger();
    EXPECT_FALSE(QFile::exists(QDir(Shots).filePath("S01.jpg")));
    EXPECT_EQ(form->Thumbnails.size(), 2u);
    EXPECT_EQ(form->SnapshotFiles.size(), 2);

    // A listed name that leads out of the folder is never deleted.
    const QString outside = Path("outside.jpg");
    WriteBytes(outside, "keep");
    const QString link = QDir(Shots).filePath("S05.jpg");
    ASSERT_TRUE(QFile::link(outside, link));
    // Two ways out of the folder: a symbolic link inside it whose target is outside, and a path
    // that climbs out with "..".
    for (const QString &name : {link, QDir(Shots).filePath("../outside.jpg")}) {
        form->SelectedSnapshot = 0;
        // Put straight into the form's list, past the folder listing, so the check has to happen
        // at deletion. Selection and entry are set anew for each name.
        form->SnapshotFiles[0] = name;
        form->miDelShot->trigger();
        EXPECT_TRUE(QFile::exists(outside)) << name.toStdString();
    }
    // Removing a link leaves its target alone, so the check on the outside file would not notice a
    // deleted link; this one does.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(ImagesPage, DeletingAPictureOfAStoredRecordingRemovesNothing)
{
    Open(2, true);
    ASSERT_EQ(form->Thumbnails.size(), 2u);
    // The thumbnails of a stored recording have no popup menu, so the action is triggered directly
    // below.
    EXPECT_EQ(form->Thumbnails[0]->PopupMenu(), nullptr);
    // Two boxes follow each other, the question and then a notice, and the answers are used in
    // that order.
    TRecordingResponder boxes({mrYes, mrOk});
    form->SelectedSnapshot = 0;
    form->miDelShot->trigger();
    EXPECT_EQ(boxes.Texts(),
              (QStringList{"Do you really want to delete this image from database?", "Delete image from db"}));
    EXPECT_TRUE(QFile::exists(QDir(Shots).filePath("S00.jpg")));
    EXPECT_EQ(form->Thumbnails.size(), 2u);
}

TEST_F(ImagesPage, OverlayOnTheGridOfTheLargePictureWithItsSettings)
{
    GeneralData().SysIni->WriteInteger("ZQSLO", "gs", 80);
    Open(1);
    ASSERT_NO_FATAL_FAILURE(ShowImages());
    TCombView &overlay = *form->cvFundus;
    EXPECT_FALSE(overlay.isHidden());
    // The grid square of the pixels the 64 x 48 picture covers, centred and in proportion.
    const int w = form->imLarge->width(), h = form->imLarge->height();
    // The smaller ratio makes the whole picture fit. In a 640 x 600 control it is min(10, 12.5) =
    // 10, so the picture covers 640 x 480, s = round(0.8 x 480) = 384, and the square starts at
    // (128, 60 + 48 = 108).
    const double scale = std::min(w / 64.0, h / 48.0);
    const int pw = int(64 * scale), ph = int(48 * scale);
    const int s = int(std::nearbyint(0.8 * std::min(pw, ph)));
    const QRect grid((w - pw) / 2 + (pw - s) / 2, (h - ph) / 2 + (ph - s) / 2, s, s);
    // One pixel of slack, because the sizes above are cut to whole pixels before they are centred.
    EXPECT_NEAR(overlay.x(), grid.x(), 1);
    EXPECT_NEAR(overlay.y(), grid.y(), 1);
    EXPECT_NEAR(overlay.width(), s, 1);
    EXPECT_NEAR(overlay.height(), s, 1);
    // What a user sees before touching a setting: curves and grid on, numbers off.
    EXPECT_TRUE(overlay.ShowFlags().Contains(csfPlots));
    EXPECT_TRUE(overlay.ShowFlags().Contains(csfOutlines));
    EXPECT_FALSE(overlay.ShowFlags().Contains(csfNumbers));
    EXPECT_EQ(overlay.Font().Color, TColor(255));
    EXPECT_FALSE(form->rlOverlay->isHidden());
    EXPECT_TRUE(form->rlOverlay->Text().endsWith("V"));

    // The boxes are written and read back at the next refresh.
    ASSERT_TRUE(ClickVisible(form->cbOverlayGrid));
    ASSERT_TRUE(ClickVisible(form->cbOverlayNumbers));
    EXPECT_FALSE(overlay.ShowFlags().Contains(csfOutlines));
    EXPECT_TRUE(overlay.ShowFlags().Contains(csfNumbers));
    // The default passed is the opposite of the expected value, so a key that was never written
    // fails the check.
    EXPECT_FALSE(Ini().ReadBool("Images", "ShowGrid", true));
    // The curves box has not been clicked yet, but its state is in the file as well.
    EXPECT_TRUE(Ini().ReadBool("Images", "ShowCurves", false));
    ASSERT_TRUE(ClickVisible(form->cbOverlayCurves));
    EXPECT_FALSE(Ini().ReadBool("Images", "ShowCurves", true));
    EXPECT_FALSE(overlay.ShowFlags().Contains(csfPlots));
    form->cbOverlayCurves->setChecked(false);
    // Changes the file behind the form's back; the refresh below must bring the box into line with
    // it.
    Ini().WriteBool("Images", "ShowCurves", true);
    form->RefreshResults();
    EXPECT_TRUE(form->cbOverlayCurves->isChecked());
    EXPECT_FALSE(form->cbOverlayGrid->isChecked());

    // The colours: Cancel keeps the key, OK writes it; each dialog opens at the stored colour.
    TScriptedColorChooser colours;
    // The chooser has no answers yet, which counts as Cancel, so no key may appear.
    ASSERT_TRUE(ClickVisible(form->btnOvlPlotColor));
    EXPECT_FALSE(Ini().ValueExists("OVL", "Color"));
    // Used up in order: the first for the plot colour, the second for the grid colour.
    colours.Answers = {TColor(0x00FF00), TColor(0x123456)};
    ASSERT_TRUE(ClickVisible(form->btnOvlPlotColor));
    ASSERT_TRUE(ClickVisible(form->btnOvlGridColor));
    // Three openings: the cancelled one, the plot colour again, still at its old value because
    // Cancel changed nothing, and the grid colour.
    EXPECT_EQ(colours.Opened, (QList<TColor>{TColor(255), TColor(255), TColor(0x808080)}));
    EXPECT_EQ(Ini().ReadInteger("OVL", "Color", 0), 0x00FF00);
    EXPECT_EQ(Ini().ReadInteger("OVL", "GridColor", 0), 0x123456);
    EXPECT_EQ(overlay.Font().Color, TColor(0x00FF00));
    // The legend follows the plot colour together with the overlay.
    EXPECT_EQ(form->rlOverlay->Font().Color, TColor(0x00FF00));
}

// A 640 x 480 fundus picture at 1280 x 1024: the field overlay sits on the picture with the
// grid size of the picture's height, so a segment lies on the part of the fundus it covers.
// At 1280 x 1024 the thumbnail pane shows the four thumbnails of its rows whole.
TEST_F(ImagesPage, TheThumbnailPaneShowsItsFourColumns)
{
    // Five pictures fill one row of four and begin a second.
    Open(5);
    form->resize(1280, 1024);
    ASSERT_NO_FATAL_FAILURE(ShowImages());
    const QScrollArea &pane = *form->sbShots;
    EXPECT_GE(pane.viewport()->width(), form->pnShots->width());
    EXPECT_FALSE(pane.horizontalScrollBar()->isVisible());
    EXPECT_GE(form->imLarge->width(), 400) << "the large picture keeps its room";
}

TEST_F(ImagesPage, TheFieldOverlaySitsOnThePicture)
{
    GeneralData().SysIni->WriteInteger("ZQSLO", "gs", 80);
    QImage fundus(640, 480, QImage::Format_RGB32);
    fundus.fill(QColor(200, 80, 40));
    // Saved before Open(0), which writes no pictures of its own. Open(1) would replace this
    // S00.jpg with the 64 x 48 one.
    ASSERT_TRUE(fundus.save(QDir(Shots).filePath("S00.jpg"), "JPG"));
    Open(0);
    form->resize(1280, 1024);
    ASSERT_NO_FATAL_FAILURE(ShowImages());
    const TImage &large = *form->imLarge;
    ASSERT_EQ(large.Picture().size(), QSize(640, 480));
    const QRect picture = large.DestRect();
    // In proportion: 4 : 3 within a pixel.
    EXPECT_NEAR(picture.width() * 3.0, picture.height() * 4.0, 4.0);
    const TCombView &overlay = *form->cvFundus;
    EXPECT_TRUE(picture.contains(overlay.geometry())) << "the overlay leaves the picture";
    // Taken from the rectangle the picture really covers, not from the control, so the size must
    // match exactly: a height of 480 gives 384.
    const int s = int(std::nearbyint(0.8 * picture.height()));
    EXPECT_EQ(overlay.height(), s);
    EXPECT_EQ(overlay.width(), s);
    EXPECT_NEAR(overlay.geometry().center().x(), picture.center().x(), 1);
    EXPECT_NEAR(overlay.geometry().center().y(), picture.center().y(), 1);
}

TEST_F(ImagesPage, MeasureShowsItsEmptyResultWhileChecked)
{
    Open(1);
    ASSERT_NO_FATAL_FAILURE(ShowImages());
    EXPECT_TRUE(form->gbMeasureResult->isHidden());
    // Leaves an old result in the field, to show that switching measuring on clears it.
    form->edImageMeasure->setText("12 µm");
    ASSERT_TRUE(ClickVisible(form->cbMeasure));
    EXPECT_FALSE(form->gbMeasureResult->isHidden());
    EXPECT_TRUE(form->edImageMeasure->text().isEmpty());
    ASSERT_TRUE(ClickVisible(form->cbMeasure));
    EXPECT_TRUE(form->gbMeasureResult->isHidden());
}

} // namespace
