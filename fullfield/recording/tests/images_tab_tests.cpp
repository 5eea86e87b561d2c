/*
 * Checks which pictures of an examination become thumbnails on the images tab, how they are laid
 * out and selected, and when one may be deleted. The tests first build steps and picture files
 * through the fixture, because the fixation variants and the picture filter are worked out from
 * both. PrepareFixationVariants() then fills the lists and thumbnails, which are read back through
 * ImagesState() and the child widgets; the last test goes through UpdateAnalysisPage() instead. A
 * picture belongs to a step by the number in its name, S01 for step 1.
 */
#include "common/config/general_data.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/tests/images_fixture.h"
#include "imaging/controls/shot_thumbnail.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

namespace {

// Keeps the row order, so a comparison with the result checks the order of the entries too.
QStringList Texts(const QListWidget *List)
{
    QStringList texts;
    for (int i = 0; i < List->count(); ++i)
        texts << List->item(i)->text();
    return texts;
}

// Bare file names in thumbnail order: the expectations need no temporary path, and a wrong order
// fails like a missing file.
QStringList ThumbnailFiles(const TfmPort &Port)
{
    QStringList files;
    for (const TShotThumbnail *thumbnail : Port.ImagesState().FThumbnails)
        files << QFileInfo(thumbnail->File()).fileName();
    return files;
}

class ImagesTab : public ImagesFixture
{
};

} // namespace

// Covers the thumbnail grid from filling to shrinking: layout and default selection first, then a
// click, then a refresh after files have gone.
TEST_F(ImagesTab, FivePicturesFillARowOfFourAndFewerFreeTheRest)
{
    AddSpotStep(1, 4);
    // Filled in creation order (e, a, c, b, d), not in the sorted order of the thumbnails. One
    // extension is in capitals and must still count as a picture.
    QStringList files;
    for (const char *name : {"S01_e.JPG", "S01_a.jpg", "S01_c.jpg", "S01_b.jpg", "S01_d.jpg"})
        files << AddPicture(QString::fromLatin1(name));
    // Carries the prefix of step 1, so only its file type can keep it out of the five thumbnails.
    WriteText(Shots + QStringLiteral("/S01_notes.txt"), QStringLiteral("not a picture"));
    Port().PrepareFixationVariants();

    // Fatal on failure, because the lines below index the list up to element 4.
    ASSERT_EQ(Port().ImagesState().FThumbnails.size(), 5u);
    EXPECT_EQ(ThumbnailFiles(Port()), (QStringList{"S01_a.jpg", "S01_b.jpg", "S01_c.jpg", "S01_d.jpg", "S01_e.JPG"}));
    // Thumbnails of 128 pixels stand 130 apart, starting at 2. The fourth is at 2 + 3 * 130 = 392,
    // and the fifth wraps to column 0 of the next row, at y = 2 + 130 = 132.
    const std::vector<QPoint> places{{2, 2}, {132, 2}, {262, 2}, {392, 2}, {2, 132}};
    for (size_t k = 0; k < places.size(); ++k) {
        EXPECT_EQ(Port().ImagesState().FThumbnails[k]->pos(), places[k]) << k;
        EXPECT_EQ(Port().ImagesState().FThumbnails[k]->Tag(), int(k));
        EXPECT_EQ(Port().ImagesState().FThumbnails[k]->size(), QSize(128, 128));
    }
    // Preparing the variants selects the first thumbnail without a click, and the large view holds
    // the picture in its own 64 x 48 size.
    EXPECT_EQ(Port().ImagesState().FSelectedImage, 0);
    EXPECT_FALSE(Child<QFrame>(Port(), "shFrame")->isHidden());
    EXPECT_EQ(Child<QFrame>(Port(), "shFrame")->pos(), QPoint(0, 0));
    EXPECT_EQ(Child<TImage>(Port(), "imFundus")->Picture().size(), QSize(64, 48));
    EXPECT_EQ(QFileInfo(Port().GetSelectedImageFile()).fileName(), QStringLiteral("S01_a.jpg"));

    // Selecting the fifth moves the frame below the first row.
    QTest::mouseClick(Port().ImagesState().FThumbnails[4], Qt::LeftButton);
    EXPECT_EQ(Port().ImagesState().FSelectedImage, 4);
    // The frame lies 2 pixels left of and above its thumbnail, so (2, 132) gives (0, 130).
    EXPECT_EQ(Child<QFrame>(Port(), "shFrame")->pos(), QPoint(0, 130));
    EXPECT_EQ(QFileInfo(Port().GetSelectedImageFile()).fileName(), QStringLiteral("S01_e.JPG"));

    // QPointer turns null when its object is deleted, so the check after the refresh never touches
    // a dangling pointer.
    const QPointer<TShotThumbnail> third = Port().ImagesState().FThumbnails[2];
    // Skips e and a, the first two created, and removes c, b and d.
    for (const QString &file : files.mid(2))
        ASSERT_TRUE(QFile::remove(file));
    Port().RefreshImages();
    EXPECT_EQ(ThumbnailFiles(Port()), (QStringList{"S01_a.jpg", "S01_e.JPG"}));
    EXPECT_TRUE(third.isNull()) << "a thumbnail beyond the pictures is freed";
    // Counts the child widgets as well, since a thumbnail dropped from the list but left in the
    // scroll area would still be drawn.
    EXPECT_EQ(Child<QScrollArea>(Port(), "sbSnapshots")->widget()->findChildren<TShotThumbnail *>().size(), 2);
    // Index 4 was selected before; with two thumbnails left the selection is back on the first.
    EXPECT_EQ(Port().ImagesState().FSelectedImage, 0);
}

// The unreadable file sorts first and is therefore selected too, which takes both the thumbnail
// and the large view through the failed load. The second picture shows that one failure does not
// stop the others.
TEST_F(ImagesTab, APictureThatDoesNotLoadLeavesItsThumbnailEmpty)
{
    AddSpotStep(1, 4);
    WriteBytes(Shots + QStringLiteral("/S01_a.jpg"), QByteArray("no picture inside"));
    AddPicture(QStringLiteral("S01_b.jpg"));
    Port().PrepareFixationVariants();

    ASSERT_EQ(Port().ImagesState().FThumbnails.size(), 2u);
    EXPECT_TRUE(Port().ImagesState().FThumbnails[0]->Picture().isNull());
    EXPECT_TRUE(Port().ImagesState().FThumbnails[0]->pixmap().isNull());
    EXPECT_FALSE(Port().ImagesState().FThumbnails[1]->pixmap().isNull());
    // The empty one is still a thumbnail of its file, and shows nothing large.
    EXPECT_EQ(QFileInfo(Port().GetSelectedImageFile()).fileName(), QStringLiteral("S01_a.jpg"));
    EXPECT_TRUE(Child<TImage>(Port(), "imFundus")->Picture().isNull());
}

// Steps with the same fixation share one entry, and the chosen entry decides which channels and
// pictures are listed.
TEST_F(ImagesTab, VariantsListEachFixationOnceAndFilterChannelsAndPictures)
{
    AddSpotStep(1, 4, 1, 2);            // step 1: central fixation, two channels
    AddSpotStep(1, 4);                  // step 2: the same variant
    AddSpotStep(1, 2);                  // step 3: another fixation segment
    AddSpotStep(1, 5, 1, 1, false);     // step 4: no sweeps, no variant
    TTestSet &free = AddSpotStep(1, 0); // step 5: a free spot
    free.SetStimCode(84);
    // Shown in the variant's text as hundredths: 0.5 becomes 50 and -0.25 becomes -25.
    free.FixPosX = 0.5f;
    free.FixPosY = -0.25f;
    Rec().GetStep(2)->DescModifier = QStringLiteral("bright");
    // S04 belongs to the step without sweeps, S09 to no step, and x.jpg has no step number; none
    // of them may turn up under a variant.
    for (const char *name : {"S01_a.jpg", "S03_a.jpg", "S02_a.jpg", "S04_a.jpg", "S05_a.jpg", "S09_a.jpg", "x.jpg"})
        AddPicture(QString::fromLatin1(name));

    Port().PrepareFixationVariants();
    EXPECT_EQ(Texts(Child<QListWidget>(Port(), "rgFixGrps")),
              (QStringList{"Hex7 Fix. central", "Hex7 Fix@Comb 2", "Free Fix@Pos  50/-25"}));
    EXPECT_EQ(Child<QListWidget>(Port(), "rgFixGrps")->currentRow(), 0);
    EXPECT_EQ(Texts(Child<QListWidget>(Port(), "clbImgChans")),
              (QStringList{"S1C1: OD1 ", "S1C2: OD2 ", "S2C1: OD1 bright"}));
    // Step 1 holds curves 1 and 2 of the group, so the single channel of step 2 is curve 3. The
    // row index alone would not give this number once another variant is chosen.
    EXPECT_EQ(Child<QListWidget>(Port(), "clbImgChans")->item(2)->data(Qt::UserRole).toInt(), 3)
        << "the curve number of the group";
    EXPECT_EQ(ThumbnailFiles(Port()), (QStringList{"S01_a.jpg", "S02_a.jpg"}));

    // Changing the row is enough to refill both the channels and the thumbnails; nothing is
    // prepared again.
    Child<QListWidget>(Port(), "rgFixGrps")->setCurrentRow(1);
    EXPECT_EQ(Texts(Child<QListWidget>(Port(), "clbImgChans")), QStringList{"S3C1: OD1 "});
    EXPECT_EQ(ThumbnailFiles(Port()), QStringList{"S03_a.jpg"});

    Child<QListWidget>(Port(), "rgFixGrps")->setCurrentRow(2);
    EXPECT_EQ(Texts(Child<QListWidget>(Port(), "clbImgChans")), QStringList{"S5C1: OD1 "});
    EXPECT_EQ(ThumbnailFiles(Port()), QStringList{"S05_a.jpg"});
}

// Steps 1 and 3 share a fixation and step 2 has another, so S02_1.jpg lies between the two shown
// pictures in the folder. An index counted over the folder instead of the thumbnails would delete
// the wrong file.
TEST_F(ImagesTab, DeleteRemovesTheFileOfTheSelectedThumbnailOnly)
{
    AddSpotStep(1, 4);
    AddSpotStep(1, 2);
    AddSpotStep(1, 4);
    const QString first = AddPicture(QStringLiteral("S01_1.jpg"));
    const QString other = AddPicture(QStringLiteral("S02_1.jpg"));
    const QString second = AddPicture(QStringLiteral("S03_1.jpg"));
    Port().PrepareFixationVariants();
    ASSERT_EQ(ThumbnailFiles(Port()), (QStringList{"S01_1.jpg", "S03_1.jpg"}));
    ASSERT_EQ(Port().ImagesState().FThumbnails[1]->PopupMenu(), Child<QMenu>(Port(), "pmShots"));

    QTest::mouseClick(Port().ImagesState().FThumbnails[1], Qt::LeftButton);
    // The reply is set before the action is triggered, because the question is asked while the
    // action runs.
    Answer(QStringLiteral("Do you really want to delete this image file?"), mrNo);
    Child<QAction>(Port(), "miDelShot")->trigger();
    EXPECT_TRUE(QFile::exists(second)) << "answered No";

    Answer(QStringLiteral("Do you really want to delete this image file?"), mrYes);
    Child<QAction>(Port(), "miDelShot")->trigger();
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(other));
    // The deletion itself brings the thumbnails up to date, with no refresh called here.
    EXPECT_EQ(ThumbnailFiles(Port()), QStringList{"S01_1.jpg"});
}

// The picture comes from the record's own list, as the image folder is cleared, and its thumbnail
// carries no popup menu.
TEST_F(ImagesTab, AStoredExaminationOffersNoDelete)
{
    AddSpotStep(1, 4);
    const QString picture = AddPicture(QStringLiteral("S01_1.jpg"));
    Rec().Stored = true;
    Rec().Pictures = QStringList{picture};
    Rec().ImageFolder.clear();
    Port().PrepareFixationVariants();
    ASSERT_EQ(Port().ImagesState().FThumbnails.size(), 1u);
    EXPECT_EQ(Port().ImagesState().FThumbnails[0]->PopupMenu(), nullptr);

    ClearBoxes();
    // Yes is ready on purpose: if the question were asked after all, the file would be gone and
    // the test would fail.
    Answer(QStringLiteral("Do you really want to delete this image file?"), mrYes);
    Port().miDelShotClick();
    EXPECT_TRUE(QFile::exists(picture));
    EXPECT_TRUE(Boxes().isEmpty());
}

// The link has a name that fits step 1, so it is listed like a picture; the refusal comes only at
// deletion, after Yes is set as the reply.
TEST_F(ImagesTab, DeleteRefusesAPictureThatALinkLeadsOutOfTheFolder)
{
    AddSpotStep(1, 4);
    QImage outside(8, 8, QImage::Format_RGB888);
    outside.fill(Qt::white);
    const QString target = Root + QStringLiteral("/outside.jpg");
    ASSERT_TRUE(outside.save(target, "JPG"));
    ASSERT_TRUE(QFile::link(target, Shots + QStringLiteral("/S01_link.jpg")));
    Port().PrepareFixationVariants();
    ASSERT_EQ(Port().ImagesState().FThumbnails.size(), 1u);

    Answer(QStringLiteral("Do you really want to delete this image file?"), mrYes);
    Port().miDelShotClick();
    EXPECT_TRUE(QFile::exists(target));
    // isSymLink() looks at the link itself, whereas exists() would follow it to the target.
    EXPECT_TRUE(QFileInfo(Shots + QStringLiteral("/S01_link.jpg")).isSymLink());
    EXPECT_TRUE(LogTexts().join('\n').contains(QStringLiteral("Delete image refused")));
}

TEST_F(ImagesTab, TheTabShowsForPicturesOfTheRecordOnly)
{
    AddSpotStep(1, 4);
    const QString picture = AddPicture(QStringLiteral("S01_1.jpg"));
    GeneralData().ProgIni->WriteBool(QStringLiteral("ZQSLO"), QStringLiteral("AnalyseShowGrid"), true);
    struct Case
    {
        const char *Name;
        bool Slo;
        bool Loaded;
        bool WithFolder;
        bool WithPictures;
        bool Visible;
    };
    // For a new examination the scanning laser and the folder are both needed. For a loaded one
    // the picture list alone decides: the last case has laser and folder and still stays hidden.
    const Case cases[] = {
        {"new examination with the scanning laser and an image folder", true, false, true, false, true},
        {"new examination without the scanning laser", false, false, true, false, false},
        {"new examination without an image folder", true, false, false, false, false},
        {"loaded examination with pictures", false, true, false, true, true},
        {"loaded examination without pictures", true, true, true, false, false},
    };
    for (const Case &c : cases) {
        TProgramSwitches switches;
        switches.ZQSLO = c.Slo;
        const TScopedProgramSwitches scope(switches);
        Rec().Loaded = c.Loaded;
        Rec().Stored = c.Loaded;
        Rec().ImageFolder = c.WithFolder ? Shots : QString();
        Rec().Pictures = c.WithPictures ? QStringList{picture} : QStringList();
        // Cleared in each round, so a tick found afterwards must come from the stored
        // AnalyseShowGrid setting.
        Child<QCheckBox>(Port(), "cbOvlGrid")->setChecked(false);
        Port().UpdateAnalysisPage(0);
        const int index = Child<QTabWidget>(Port(), "pcTabs")->indexOf(Child<QWidget>(Port(), "tsImages"));
        EXPECT_EQ(Child<QTabWidget>(Port(), "pcTabs")->isTabVisible(index), c.Visible) << c.Name;
        if (c.Visible) {
            EXPECT_TRUE(Child<QCheckBox>(Port(), "cbOvlGrid")->isChecked()) << c.Name;
            // One picture either way, found in the folder for the new examination and in the
            // record's list for the loaded one.
            EXPECT_EQ(Port().ImagesState().FThumbnails.size(), 1u) << c.Name;
        }
    }
}
