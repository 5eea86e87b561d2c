/*
 * Tests the takeover dialog, which lists the pictures of an exchange folder, copies the selected
 * one to the image directory and registers it in picts.db for the patient. The folders and the
 * file extension come from the section "Visucam" of the system configuration, so a test writes
 * them before it makes and shows the dialog. The modal run is replaced by a runner that returns at
 * once; the tests then press the buttons of the filled dialog and check files, table rows and
 * recorded messages.
 */
#include "common/dialogs/modal_runner.h"
#include "imaging/takeover/img_take_form.h"
#include "imaging/tests/imaging_fixture.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/qstring_printer.h"

#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

class ImgTakeTest : public ImagingFixture
{
protected:
    // A fatal check inside a called function leaves only that function. The wrapping asserts stop
    // SetUp as well, before it works on a database that is not open.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ImagingFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(Open());
        PatNo =
            StorePatient(QStringLiteral("Smith"), QStringLiteral("Anna"), EncodeDate(1980, 5, 2), QStringLiteral("F"));
        m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("XchgDir"), Xchg);
        // Messages recorded while the database was opened do not count in the tests, which compare
        // the whole list.
        boxes.Clear();
    }

    // Opens the dialog on the exchange folder; the test works on it once it "closed".
    void Show(TfmImgTake &Dialog, const QString &Eye = QStringLiteral("R"))
    {
        Dialog.ShowTakeover(PatNo, QStringLiteral("Smith, Anna"), QString(), QStringLiteral("VISUCAM fundus"), Eye);
    }
    void Select(TfmImgTake &Dialog, int Row)
    {
        // Setting the row from code is no click, so the click handler that loads the picture is
        // called by hand.
        Dialog.lbImages->setCurrentRow(Row);
        Dialog.lbImagesClick();
    }
    QStringList Listed(const TfmImgTake &Dialog) const
    {
        QStringList names;
        for (int i = 0; i < Dialog.lbImages->count(); ++i)
            names << Dialog.lbImages->item(i)->text();
        return names;
    }
    // Opens the table anew at each call, so the column holds what is stored at that moment, one
    // entry per registered picture.
    QStringList PictColumn(const QString &Field)
    {
        TFolderTable picts(Work(), QStringLiteral("picts.db"), QStringLiteral("PNum"));
        return Column(*picts, Field);
    }

    int PatNo = 0;
    // Counts the modal runs; 0 tells that the dialog gave up before it was opened.
    int Shown = 0;
    // Declared after the counter it changes, so it is destroyed first and cannot run with a dead
    // counter.
    TScopedModalRunner m_runner{[this](QDialog &) {
        ++Shown;
        return int(mrOk);
    }};
};

TEST_F(ImgTakeTest, WithoutExchangeFolderTheDialogDoesNotOpen)
{
    // An empty, a relative and a missing folder are all refused, each with one message, hence the
    // three equal texts at the end.
    for (const QString &dir : {QString(), QStringLiteral("relative/xchg"), m_dir.filePath("missing")}) {
        m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("XchgDir"), dir);
        TfmImgTake dialog(*dm);
        Show(dialog);
        EXPECT_EQ(Shown, 0) << dir.toStdString();
    }
    EXPECT_EQ(boxes.Texts(), QStringList(3, "Exchange directory not found or not set in configuration menu"));
}

// The extension is matched without regard to case, so a.JPG is listed beside b.jpg. Without a
// stored extension jpg applies.
TEST_F(ImgTakeTest, ListsTheFilesOfTheExtensionSortedWithoutSubFolders)
{
    for (const char *name : {"b.jpg", "a.JPG", "c.bmp"})
        WritePicture(Xchg + QLatin1Char('/') + QLatin1String(name), 100);
    QDir(Xchg).mkpath(QStringLiteral("sub"));
    WritePicture(Xchg + QStringLiteral("/sub/d.jpg"), 100);
    TfmImgTake dialog(*dm);
    Show(dialog);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(dialog.windowTitle(), "Image Takeover for Smith, Anna, Eye:R");
    EXPECT_EQ(Listed(dialog), QStringList({"a.JPG", "b.jpg"}));
    EXPECT_EQ(dialog.Files().first(), Xchg + QStringLiteral("/a.JPG"));
    EXPECT_TRUE(dialog.btnMoveToDB->isEnabled());

    m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("FExt"), QStringLiteral("bmp"));
    TfmImgTake bmp(*dm);
    Show(bmp);
    EXPECT_EQ(Listed(bmp), QStringList{"c.bmp"});
}

TEST_F(ImgTakeTest, TheEyeOfTheCallerLocksTheChoice)
{
    // OD and R both mean right, OS and L both mean left, and the result is always R or L. Only an
    // empty eye leaves the group enabled, with nothing chosen until the operator clicks.
    struct Case
    {
        const char *Eye;
        bool Right, Left, Enabled;
    } cases[] = {{"OD", true, false, false},
                 {"R", true, false, false},
                 {"OS", false, true, false},
                 {"L", false, true, false},
                 {"", false, false, true}};
    for (const Case &c : cases) {
        TfmImgTake dialog(*dm);
        Show(dialog, QLatin1String(c.Eye));
        EXPECT_EQ(dialog.rbEyeR->isChecked(), c.Right) << c.Eye;
        EXPECT_EQ(dialog.rbEyeL->isChecked(), c.Left) << c.Eye;
        EXPECT_EQ(dialog.rgEye->isEnabled(), c.Enabled) << c.Eye;
        EXPECT_EQ(dialog.Eye(), c.Right ? "R" : c.Left ? "L" : "") << c.Eye;
    }
    TfmImgTake dialog(*dm);
    Show(dialog, QString());
    dialog.rbEyeL->click();
    EXPECT_EQ(dialog.Eye(), "L");
    EXPECT_EQ(dialog.windowTitle(), "Image Takeover for Smith, Anna, Eye:L");
}

TEST_F(ImgTakeTest, TakesTheSelectedPictureOverAndRegistersIt)
{
    WritePicture(Xchg + QStringLiteral("/snap.jpg"), 120);
    TfmImgTake dialog(*dm);
    Show(dialog);
    // Pressed before a row is selected: this only gives the message and takes nothing over.
    dialog.btnMoveToDB->click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Select image file first!"});
    Select(dialog, 0);
    // Selection gives the row of a picture that could be loaded, so the takeover below has
    // something to work on.
    ASSERT_EQ(dialog.Selection(), 0);
    dialog.btnMoveToDB->click();
    const QString target = dm->ImageDir + QStringLiteral("/snap.jpg");
    EXPECT_EQ(CurrentPatientPicture(), target);
    EXPECT_EQ(ReadBytes(target), ReadBytes(Xchg + QStringLiteral("/snap.jpg")));
    EXPECT_TRUE(QFile::exists(Xchg + QStringLiteral("/snap.jpg"))) << "the source stays";
    EXPECT_EQ(PictColumn(QStringLiteral("PatNo")), QStringList{QString::number(PatNo)});
    EXPECT_EQ(PictColumn(QStringLiteral("Desc")), QStringList{"VISUCAM fundus"});
    EXPECT_EQ(PictColumn(QStringLiteral("Eye")), QStringList{"R"});
    EXPECT_EQ(PictColumn(QStringLiteral("Checkno")), QStringList{"0"});
}

// Equal content under the same name is reused without a second file. Different content gets a name
// with the time added, so a picture filed earlier is not overwritten.
TEST_F(ImgTakeTest, AnExistingTargetIsReusedOnlyWhenItIsTheSamePicture)
{
    const QString target = dm->ImageDir + QStringLiteral("/snap.jpg");
    WritePicture(Xchg + QStringLiteral("/snap.jpg"), 120);
    QFile::copy(Xchg + QStringLiteral("/snap.jpg"), target);
    {
        TfmImgTake dialog(*dm);
        Show(dialog);
        Select(dialog, 0);
        dialog.btnMoveToDB->click();
        EXPECT_EQ(CurrentPatientPicture(), target) << "the same picture filed before";
        EXPECT_EQ(QDir(dm->ImageDir).entryList(QDir::Files), QStringList{"snap.jpg"});
    }
    // The device reuses its name for another patient's picture.
    const QByteArray earlier = ReadBytes(target);
    QFile::remove(Xchg + QStringLiteral("/snap.jpg"));
    WritePicture(Xchg + QStringLiteral("/snap.jpg"), 30);
    // The clock makes the added part predictable: 6 March 2021, 09:08:07.065 becomes
    // 20210306-090807-065.
    m_clock.SetNow(EncodeDate(2021, 3, 6) + EncodeTime(9, 8, 7, 65));
    TfmImgTake dialog(*dm);
    Show(dialog);
    Select(dialog, 0);
    dialog.btnMoveToDB->click();
    const QString unique = dm->ImageDir + QStringLiteral("/snap_20210306-090807-065.jpg");
    EXPECT_EQ(CurrentPatientPicture(), unique);
    EXPECT_EQ(ReadBytes(unique), ReadBytes(Xchg + QStringLiteral("/snap.jpg")));
    EXPECT_EQ(ReadBytes(target), earlier) << "the picture filed before is untouched";
    // Both takeovers are registered, also the first one, which copied no file.
    EXPECT_EQ(PictColumn(QStringLiteral("PatNo")).size(), 2);
}

TEST_F(ImgTakeTest, FailuresAreToldAndTheSourceStays)
{
    WritePicture(Xchg + QStringLiteral("/a.jpg"), 120);
    WriteBytes(Xchg + QStringLiteral("/b.jpg"), "not a picture");
    TfmImgTake dialog(*dm);
    Show(dialog);
    Select(dialog, 1);
    // A file that cannot be loaded leaves no selection, although its row is the current one in the
    // list.
    EXPECT_EQ(dialog.Selection(), -1);
    EXPECT_EQ(boxes.Texts(), QStringList{"unsupported file format, cannot load"});

    const QString missing = m_dir.filePath("no-pictures");
    // An absolute path is used as it stands even if it does not exist; the failure shows only at
    // the takeover, which then neither sets the current picture nor adds a row.
    m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("PictDir"), missing);
    TfmImgTake elsewhere(*dm);
    Show(elsewhere);
    EXPECT_EQ(elsewhere.PictureDir(), missing);
    Select(elsewhere, 0);
    elsewhere.btnMoveToDB->click();
    EXPECT_EQ(boxes.Texts().last(), "SIRO image directory does not exist: " + missing);
    EXPECT_TRUE(CurrentPatientPicture().isEmpty());
    EXPECT_TRUE(PictColumn(QStringLiteral("PatNo")).isEmpty());

    // A drive path of the Windows installation, or a relative name, means the database's folder.
    for (const char *dir : {"c:\\siro\\images", "images"}) {
        // Neither form is looked up as a path on this system; both give the image directory of the
        // open database.
        m_sysIni->WriteString(QStringLiteral("Visucam"), QStringLiteral("PictDir"), QLatin1String(dir));
        TfmImgTake drive(*dm);
        Show(drive);
        EXPECT_EQ(drive.PictureDir(), dm->ImageDir) << dir;
    }
}

// Clearing goes by the dialog's list, so keep.txt, which has another extension, survives. With the
// list empty the takeover button is disabled.
TEST_F(ImgTakeTest, ClearingTheExchangeFolderDeletesTheListedFiles)
{
    WritePicture(Xchg + QStringLiteral("/a.jpg"), 120);
    WriteBytes(Xchg + QStringLiteral("/keep.txt"), "x");
    TfmImgTake dialog(*dm);
    Show(dialog);
    dialog.btnClearExDir->click();
    EXPECT_TRUE(Listed(dialog).isEmpty());
    EXPECT_FALSE(dialog.btnMoveToDB->isEnabled());
    EXPECT_EQ(QDir(Xchg).entryList(QDir::Files), QStringList{"keep.txt"});
    QDir(Xchg).removeRecursively();
    dialog.btnFindFiles->click();
    // The only message of the whole test: clearing the folder raised none, and searching again in
    // the removed folder raised this one.
    EXPECT_EQ(boxes.Texts(), QStringList{"Directory does not exist: " + Xchg});
}

} // namespace
