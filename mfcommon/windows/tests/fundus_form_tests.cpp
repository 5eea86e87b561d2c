// The picture superposition: the patient's pictures, the overlay moved and scaled in pixel
// steps or placed on the scanning-laser grid, and the saved picture with its table row.

#include "analysis_fixture.h"
#include "norm_db_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/images/image_view.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/scripted_choosers.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/fundus_form.h"
#include "platform/db/dataset_model.h"
#include "platform/db/query.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "records/db/current_patient_picture.h"
#include "records/dialogs/controls/db_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace mfwindows;
using namespace anatest;

namespace {

// Runs the picture dialog over a test database that holds two patients, with an analysis window
// whose record belongs to the first. The second patient is there so that a test can see pictures
// of somebody else being left out or left alone. The dialog holds on to the analysis window it was
// built from, so the window must outlive it.
class FundusForm : public normtest::NormDbFixture
{
protected:
    void SetUp() override
    {
        // A fatal assertion leaves only the function it stands in. Without this wrapper a failed
        // base set-up would run on into the lines below, which need its database and its Path
        // folder.
        ASSERT_NO_FATAL_FAILURE(NormDbFixture::SetUp());
        // The program's ini becomes a file of this test, so what the dialog writes under "OVL" can
        // be read back through Ini() and each test starts from the defaults.
        m_progIni.emplace(&TGeneralData::ProgIni, Path("varuvoro.ini"));
        QDir().mkpath(Path("program"));
        m_programDir.emplace("OSTREL_PROGRAM_DIR", QFile::encodeName(Path("program")));
        GeneralData().LineFrequency = 50;
        GeneralData().ChannelCount = 6;
        GeneralData().SLOEnabled = false;
        // The operation modes are global. The value found here is put back in TearDown, otherwise
        // later tests would run with harmonics set.
        m_opModes = MfOpModes();
        SetMfOpModes(kOpModeHarmonics);
        m_switches.emplace(TMfSwitches{.ProgramLongName = QStringLiteral("Mosquel")});
        CurrentPatientPicture().clear();
        patNo = StorePatient("Miller", "Anna", EncodeDate(1960, 5, 10), "F");
        otherPatNo = StorePatient("Other", "Otto", EncodeDate(1970, 1, 1), "M");
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{dm.get()});
        form->StartSelectorState = 2;
        auto data = AnalysisFixture::Record(0x1101);
        // The dialog lists pictures by the patient number of the record, so the record has to
        // carry the number the database has just given out.
        data->Patient.PatNo = patNo;
        form->SetData(std::move(data));
        form->DisplayCheck(false);
        ASSERT_TRUE(QDir().mkpath(Path("out")));
    }
    // Takes down in the reverse order of use: the dialog before the window it refers to, then the
    // global values, and the base fixture last because the database and folder belong to it.
    void TearDown() override
    {
        dialog.reset();
        form.reset();
        // The path of the current picture is shared by the whole process. It is emptied before and
        // after each test so that a picture clicked in one is not seen in the next.
        CurrentPatientPicture().clear();
        GeneralData().SLOEnabled = false;
        m_switches.reset();
        SetMfOpModes(m_opModes);
        m_programDir.reset();
        m_progIni.reset();
        NormDbFixture::TearDown();
    }
    // A picture of one colour stored as a patient picture; the file's name as given.
    void AddPicture(int PatNo, const QString &Name, QSize Size, QColor Colour, const QString &Eye = "L")
    {
        QImage image(Size, QImage::Format_RGB888);
        image.fill(Colour);
        const QString file = Path(Name);
        // The format is named outright, so the spelling of the extension in Name has no say in how
        // the file is written. A failure here ends only this helper; the test itself goes on and
        // fails at its next check.
        ASSERT_TRUE(image.save(file, "BMP"));
        ASSERT_TRUE(dm->AddPatientPicture(PatNo, "Fundus", file, Eye));
    }
    // Prepares and shows the dialog without a modal loop, so that the test can go on clicking in
    // it. The modal way in is Setup, which the last test covers.
    void Open()
    {
        dialog = std::make_unique<TfmFundus>(*form, dm.get());
        ASSERT_TRUE(dialog->Prepare(form->Data()));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void ClickRow(int Row)
    {
        TDBGrid &grid = *dialog->DBGrid1;
        // Stops before an index is made for a row that does not exist. As with the other helpers
        // this leaves only ClickRow, so a caller that must not go on wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_GT(grid.Model()->rowCount(), Row);
        // visualRect gives coordinates of the viewport, not of the grid with its headers, so the
        // click must go to the viewport as well.
        ASSERT_TRUE(ClickVisible(grid.viewport(), grid.visualRect(grid.Model()->index(Row, 0)).center()));
    }
    void Click(QPushButton *Button, int Times = 1)
    {
        for (int i = 0; i < Times; ++i)
            ASSERT_TRUE(ClickVisible(Button));
    }
    TExtInifile &Ini() { return m_progIni->Ini(); }
    // Counts straight in the table by SQL, so the result does not depend on what the dialog's own
    // grid has loaded or selected.
    int PictureRows(int PatNo)
    {
        TQuery q;
        q.SetDatabaseName("REDIVEDI");
        q.SetSQL("select count(*) from picts where PatNo = :p");
        q.ParamByName("p").SetAsInteger(PatNo);
        q.Open();
        return q.Fields(0)->AsInteger();
    }
    // The overlay as the dialog paints it into a white picture of Size within R.
    QImage Reference(QSize Size, const QRect &R)
    {
        // The expected image is painted by the dialog's own map control. A comparison with it
        // therefore checks where the overlay lies and how large it is, not how the map itself is
        // drawn.
        QImage image(Size, QImage::Format_RGB888);
        image.fill(Qt::white);
        QPainter painter(&image);
        dialog->cvFundus->PaintToCanvas(painter, R, false);
        return image;
    }
    // Cuts off the rows above Top, where the stamp lies, and brings the image to RGB888. Images of
    // different pixel formats never compare equal, and a loaded file need not have the format of
    // the painted one.
    static QImage Below(const QImage &Image, int Top)
    {
        return Image.convertToFormat(QImage::Format_RGB888).copy(0, Top, Image.width(), Image.height() - Top);
    }

    int patNo = 0, otherPatNo = 0;
    std::unique_ptr<TfmAnalysis> form;
    // Declared after form, so that it is destroyed first even when TearDown has not reset it.
    std::unique_ptr<TfmFundus> dialog;
    // These guards are optional because they can be made only in SetUp, once Path is usable, and
    // must end in TearDown before the base fixture does.
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TEnvGuard> m_programDir;
    std::optional<TScopedMfSwitches> m_switches;
    uint32_t m_opModes = 0;
    TScopedModeGen m_modeGen;
};

TEST_F(FundusForm, MoveAndScaleInPixelStepsAndTheBoundsKeptAtClose)
{
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Image Superposition");
    EXPECT_EQ(dialog->OverlayBounds(), QRect(160, 40, 465, 441));
    EXPECT_EQ(dialog->udDelta->value(), 2);
    Click(dialog->btnScaleP);
    // Scaling moves every edge outwards by the step of 2: left 160 - 2, top 40 - 2, width 465 + 4,
    // height 441 + 4. The centre stays where it was.
    EXPECT_EQ(dialog->OverlayBounds(), QRect(158, 38, 469, 445));
    Click(dialog->btnScaleM);
    EXPECT_EQ(dialog->OverlayBounds(), QRect(160, 40, 465, 441));
    dialog->udDelta->setFocus();
    QTest::keyClick(dialog->udDelta, Qt::Key_Up);
    EXPECT_EQ(dialog->udDelta->value(), 3);
    Click(dialog->btnMoveUp);
    Click(dialog->btnMoveRight, 2);
    // The step is now 3: one click up gives 40 - 3 = 37, two to the right give 160 + 6 = 166. The
    // size does not change when the overlay is moved.
    EXPECT_EQ(dialog->OverlayBounds(), QRect(166, 37, 465, 441));
    Click(dialog->btnMoveDown);
    Click(dialog->btnMoveLeft);
    EXPECT_EQ(dialog->OverlayBounds(), QRect(163, 40, 465, 441));
    EXPECT_EQ(dialog->cvFundus->geometry(), QRect(43, 40, 465, 441)); // on the picture at 120
    ExpectLaidOut(*dialog);

    // Shrunk to nothing the map is not painted; growing brings it back.
    dialog->udDelta->setValue(20);
    // Each click takes 2 x 20 = 40 pixels off both sides, so twelve give 465 - 480 = -15 and 441 -
    // 480 = -39. The bounds are not held at zero; a limit there would lose the size, and the
    // twelve clicks back could not end at exactly 465 x 441.
    Click(dialog->btnScaleM, 12);
    EXPECT_LE(dialog->OverlayBounds().width(), 0);
    EXPECT_TRUE(dialog->cvFundus->isHidden());
    Click(dialog->btnScaleP, 12);
    EXPECT_EQ(dialog->OverlayBounds(), QRect(163, 40, 465, 441));
    EXPECT_FALSE(dialog->cvFundus->isHidden());

    Click(dialog->BitBtn1);
    EXPECT_EQ(dialog->result(), 1);
    // The default of 0 differs from every expected bound, so these checks pass only if the keys
    // were really written.
    EXPECT_EQ(Ini().ReadInteger("OVL", "Left", 0), 163);
    EXPECT_EQ(Ini().ReadInteger("OVL", "Top", 0), 40);
    EXPECT_EQ(Ini().ReadInteger("OVL", "Width", 0), 465);
    EXPECT_EQ(Ini().ReadInteger("OVL", "Height", 0), 441);
    // Both flags are read with the opposite of the expected value as default, which again proves
    // that the key exists and not just that the default came back.
    EXPECT_TRUE(Ini().ReadBool("OVL", "Plots", false));
    EXPECT_FALSE(Ini().ReadBool("OVL", "Angle", true)); // unchecked by the ini default
    EXPECT_EQ(Ini().ReadString("OVL", "Fmt", ""), ".BMP");
    // The first dialog is gone before the second is made, so the bounds it shows can only have
    // come through the ini.
    dialog.reset();
    Open();
    EXPECT_EQ(dialog->OverlayBounds(), QRect(163, 40, 465, 441));
}

TEST_F(FundusForm, BoxesFromTheIniAreShownButTheFlagsAreSetUpExactly)
{
    // Written before Open, because the boxes take their state from the ini while the dialog is
    // being set up.
    Ini().WriteBool("OVL", "Values", true);
    Ini().WriteBool("OVL", "Plots", false);
    Open();
    EXPECT_TRUE(dialog->cbValues->isChecked());
    EXPECT_FALSE(dialog->cbPlots->isChecked());
    // At the start the boxes and the map disagree: Values is ticked but not painted, Plots is not
    // ticked but painted. Only a click carries the state of a box over to the map.
    const TCombShowFlags flags = dialog->cvFundus->ShowFlags();
    EXPECT_TRUE(flags.Contains(csfPlots));
    EXPECT_TRUE(flags.Contains(csfGrid));
    EXPECT_FALSE(flags.Contains(csfValues));
    // The first click unticks the box and the second ticks it again; after that the flag agrees
    // with the box.
    ASSERT_TRUE(ClickVisible(dialog->cbValues));
    ASSERT_TRUE(ClickVisible(dialog->cbValues));
    EXPECT_TRUE(dialog->cvFundus->ShowFlags().Contains(csfValues));
    ASSERT_TRUE(ClickVisible(dialog->cbOutlines));
    EXPECT_TRUE(dialog->cvFundus->ShowFlags().Contains(csfOutlines));
    // The colour: the stored one at every click, the chosen one stored by the button.
    TScriptedColorChooser colours;
    // One answer only: the first click takes it, and the second finds the list used up, which the
    // chooser treats as Cancel.
    colours.Answers = {TColor(0x0000FF)};
    ASSERT_TRUE(ClickVisible(dialog->Button2));
    EXPECT_EQ(colours.Opened, QList<TColor>{TColor(0)});
    EXPECT_EQ(Ini().ReadInteger("OVL", "Color", 0), 0x0000FF);
    ASSERT_TRUE(ClickVisible(dialog->Button2)); // Cancel changes nothing
    EXPECT_EQ(Ini().ReadInteger("OVL", "Color", 0), 0x0000FF);
}

TEST_F(FundusForm, PicturesOfThePatientOnlyAndTheSharedTableUntouched)
{
    AddPicture(patNo, "Fundus_Right.BMP", {64, 64}, Qt::red, "R");
    AddPicture(otherPatNo, "other.bmp", {64, 64}, Qt::blue);
    // The shared table is opened and counted before the dialog exists. The same count is expected
    // after it has closed, so a filter or an added row left behind by the dialog would show.
    const int all = [&] {
        dm->tbPicts.Open();
        return dm->tbPicts.RecordCount();
    }();
    ASSERT_EQ(all, 2);
    Open();
    // The table holds two pictures, but the one of the other patient must not be offered.
    ASSERT_EQ(dialog->DBGrid1->Model()->rowCount(), 1);
    QStringList headers;
    // The columns are read in the order seen on the screen: logicalIndex turns the visible
    // position c into the column number of the model, which may differ.
    for (int c = 0; c < dialog->DBGrid1->Model()->columnCount(); ++c)
        headers << dialog->DBGrid1->Model()
                       ->headerData(dialog->DBGrid1->horizontalHeader()->logicalIndex(c), Qt::Horizontal)
                       .toString();
    EXPECT_EQ(headers, (QStringList{"Eye", "Date", "Descr.", "Path"}));
    // The rows are narrowed to the patient without a filter on the data module's table, as others
    // who use that table would lose rows by it.
    EXPECT_FALSE(dm->tbPicts.Filtered());
    ClickRow(0);
    EXPECT_EQ(dialog->Picture().size(), QSize(64, 64));
    EXPECT_EQ(dialog->Picture().format(), QImage::Format_RGB888);
    // The name in lower case, the file as it is spelled.
    EXPECT_TRUE(dialog->PictureName().endsWith("/direct/fundus_right")) << dialog->PictureName().toStdString();
    EXPECT_EQ(dialog->PictureExtension(), ".bmp");
    EXPECT_TRUE(dialog->windowTitle().startsWith("Image Superposition, Img: fundus_right.bmp, Date: "));
    EXPECT_TRUE(CurrentPatientPicture().endsWith("/direct/Fundus_Right.BMP"));
    ExpectLaidOut(*dialog);
    Click(dialog->BitBtn1);
    dialog.reset();
    EXPECT_FALSE(dm->tbPicts.Filtered());
    EXPECT_EQ(dm->tbPicts.RecordCount(), all);
}

TEST_F(FundusForm, PathsFoundWhateverTheirCaseAndNeverOutsideThePictureFolder)
{
    AddPicture(patNo, "pic.bmp", {32, 32}, Qt::green);
    // Rows whose paths another system wrote: other case, leading out, absolute elsewhere.
    const QString outside = Path("outside.bmp");
    QImage image(32, 32, QImage::Format_RGB888);
    image.fill(Qt::yellow);
    // The file outside really exists and is a good picture. When its rows show nothing, it is
    // therefore because of where the path leads and not because there was nothing to load.
    ASSERT_TRUE(image.save(outside, "BMP"));
    TTable &t = dm->tbPicts;
    t.Open();
    t.First();
    // The path is read back from the table, since AddPatientPicture decides where the picture is
    // kept. In upper case it still has to lead to the same file.
    const QString stored = t.FieldByName("Path")->AsString();
    for (const QString &path : {stored.toUpper(), QString("../outside.bmp"), outside}) {
        t.Append();
        t.FieldByName("PatNo")->SetAsInteger(patNo);
        t.FieldByName("Checkno")->SetAsInteger(0);
        t.FieldByName("Path")->SetAsString(path);
        t.Post();
    }
    Open();
    ASSERT_EQ(dialog->DBGrid1->Model()->rowCount(), 4);
    struct Case
    {
        int Row;
        bool Loads;
    };
    // Rows 0 to 3 are the stored picture, its upper-case path, the path leading out and the
    // absolute one. Each row that must not load is clicked after one that does, so a picture,
    // title or current path left over from the row before would be noticed.
    for (const Case &c : {Case{1, true}, Case{2, false}, Case{0, true}, Case{3, false}}) {
        ClickRow(c.Row);
        EXPECT_EQ(!dialog->Picture().isNull(), c.Loads) << c.Row;
        if (!c.Loads) {
            EXPECT_EQ(dialog->windowTitle(), "Image Superposition") << c.Row;
            EXPECT_TRUE(CurrentPatientPicture().isEmpty()) << c.Row;
        } else
            EXPECT_EQ(dialog->PictureExtension(), ".bmp") << c.Row;
    }
}

TEST_F(FundusForm, SavedOverlayLiesWhereTheOperatorPutItOnThePicture)
{
    struct Case
    {
        const char *Name;
        QSize Size;
        // The scale is 2 in all three cases (1024 / 512), so the size is always 465 x 2 = 930 by
        // 441 x 2 = 882. Only the corner differs, by the empty border that centres a picture which
        // is not square in the control. Negative corners are meant: the overlay starts outside the
        // picture and is cut off at its edge.
        QRect Expected; // the overlay in bitmap pixels, worked out by hand
    };
    // The overlay 30 pixels right of the picture's left edge (150), 40 below its top, 465 x 441.
    const Case cases[] = {
        // Shown 512 wide: k = 2, column 60.
        {"square", {1024, 1024}, QRect(60, 80, 930, 882)},
        // Shown 512 x 256 from row 128 of the control: (40 - 128) x 2 = -176.
        {"wide", {1024, 512}, QRect(60, -176, 930, 882)},
        // Shown 256 x 512 from column 128: (30 - 128) x 2 = -196.
        {"tall", {512, 1024}, QRect(-196, 80, 930, 882)},
    };
    TScriptedFileChooser files;
    int n = 0;
    for (const Case &c : cases) {
        AddPicture(patNo, QString("p%1.bmp").arg(n), c.Size, Qt::white);
        // The old dialog has to go first, as Open would otherwise build the new one while the old
        // still lives. It is dropped without BitBtn1, so its moved bounds are not stored and every
        // round starts at column 160 again.
        dialog.reset();
        Open();
        // Every round adds one picture to the patient, so n is both the number in the file name
        // and the row of the new picture.
        ClickRow(n);
        ASSERT_EQ(dialog->Picture().size(), c.Size) << c.Name;
        // Five clicks of the default step 2 move the left edge from 160 to 150. The picture begins
        // at 120, which leaves the 30 pixels used in the cases.
        Click(dialog->btnMoveLeft, 5);
        ASSERT_EQ(dialog->OverlayBounds().topLeft(), QPoint(150, 40));
        files.SaveAnswer = Path(QString("out/%1.bmp").arg(c.Name));
        // Emptied right before the click, so that the texts compared below come from this save
        // alone.
        boxes.Clear();
        Click(dialog->Button1);
        EXPECT_EQ(boxes.Texts(), QStringList{"Overlay saved to file."}) << c.Name;
        QImage saved;
        ASSERT_TRUE(saved.load(files.SaveAnswer)) << c.Name;
        EXPECT_EQ(Below(saved, 40), Below(Reference(c.Size, c.Expected), 40)) << c.Name;
        // The picture on screen is the file again, without stamp or overlay.
        int stamped = 0;
        // Looks at the corner where the saved file carries its stamp. The picture is white all
        // over, so any pixel of another colour would be a remnant of the text.
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 30; ++y)
                stamped += dialog->Picture().pixelColor(x, y) != QColor(Qt::white);
        EXPECT_EQ(stamped, 0) << c.Name;
        EXPECT_EQ(files.SaveDir, QFileInfo(CurrentPatientPicture()).path()) << c.Name;
        EXPECT_EQ(files.SaveFilter, "Windows Bitmaps (*.bmp)") << c.Name;
        ++n;
    }
}

TEST_F(FundusForm, TheStampAndAJpegOfQuality90)
{
    // Grey, so that the white frame and the white box of the stamp both stand out from the
    // picture.
    AddPicture(patNo, "grey.bmp", {512, 512}, QColor(64, 64, 64), "L");
    Open();
    ClickRow(0);
    TScriptedFileChooser files;
    files.SaveAnswer = Path("out/stamped.bmp");
    Click(dialog->Button1);
    QImage saved;
    ASSERT_TRUE(saved.load(files.SaveAnswer));
    const QColor grey(64, 64, 64);
    EXPECT_EQ(saved.pixelColor(0, 200), QColor(Qt::white)); // the frame round the picture
    EXPECT_EQ(saved.pixelColor(511, 511), QColor(Qt::white));
    // The frame is one pixel wide, and one row and column of the picture stay visible between it
    // and the stamp's box at (2, 2).
    EXPECT_EQ(saved.pixelColor(1, 1), grey);
    EXPECT_EQ(saved.pixelColor(4, 200), grey);
    EXPECT_EQ(saved.pixelColor(2, 2), QColor(Qt::white)); // the stamp's box from (2, 2)
    int dark = 0, white = 0;
    for (int x = 2; x < 200; ++x)
        for (int y = 2; y < 16; ++y) {
            // The grey of the picture has a lightness of 64, so the limit of 40 counts pixels of
            // the text and none of the background.
            dark += saved.pixelColor(x, y).lightness() < 40;
            white += saved.pixelColor(x, y) == QColor(Qt::white);
        }
    EXPECT_GT(dark, 40); // its text
    EXPECT_GT(white, dark);
    // On screen the picture is the file again.
    EXPECT_EQ(dialog->Picture().pixelColor(2, 2), grey);

    // ".JPG" chosen in the box is written at once; a name typed without a dot gets ".jpg".
    dialog->cbFormat->setFocus();
    QTest::keyClick(dialog->cbFormat, Qt::Key_Down);
    QTest::keyClick(dialog->cbFormat, Qt::Key_Down);
    ASSERT_EQ(dialog->cbFormat->currentText(), ".JPG");
    // The dialog is still open here, unlike the bounds in the first test, which are looked up only
    // after it was closed with BitBtn1.
    EXPECT_EQ(Ini().ReadString("OVL", "Fmt", ""), ".JPG");
    files.SaveAnswer = Path("out/stamped");
    Click(dialog->Button1);
    EXPECT_EQ(files.SaveFilter, "JPEG-Files (*.jpg)");
    const QString file = Path("out/stamped.jpg");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(dialog->SavedFileName(), file);
    const QByteArray bytes = ReadBytes(file);
    // A JPEG file starts with the bytes FF D8, so the format followed the box and not just the
    // extension.
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    // The first luminance quantiser of quality 90: (16 x (200 - 2 x 90) + 50) / 100 = 3.
    const qsizetype dqt = bytes.indexOf("\xFF\xDB");
    ASSERT_GT(dqt, 0);
    // The marker FF DB is followed by two bytes of length and one of precision and table number,
    // so the first table value is at offset 5. The formula gives 370 / 100 = 3 in whole numbers.
    // The cast keeps a byte above 127 from turning negative.
    EXPECT_EQ(int(uint8_t(bytes[dqt + 5])), 3);
}

TEST_F(FundusForm, SaveAndAddToTheTableOnceAndOnlyAfterAWrite)
{
    AddPicture(patNo, "pic.bmp", {128, 128}, Qt::white);
    Open();
    // The first row is highlighted and its picture shown.
    EXPECT_EQ(dialog->Picture().size(), QSize(128, 128));
    ClickRow(0);
    TScriptedFileChooser files;
    // The folder does not exist, so the write fails. The row must not be added then, or the table
    // would name a picture that was never saved.
    files.SaveAnswer = Path("missing/folder/x.bmp");
    boxes.Clear();
    Click(dialog->btnSaveAdd);
    EXPECT_EQ(boxes.Texts(), QStringList{"Overlay save to file failed!"});
    EXPECT_EQ(PictureRows(patNo), 1);

    files.SaveAnswer = Path("out/combined.bmp");
    boxes.Clear();
    Click(dialog->btnSaveAdd);
    EXPECT_EQ(boxes.Texts(), QStringList{"Overlay saved to file."});
    EXPECT_EQ(PictureRows(patNo), 2);
    EXPECT_EQ(dialog->DBGrid1->Model()->rowCount(), 2);
    // A table object of the test's own, so that Locate does not move the record position of the
    // data module's table.
    TTable t;
    t.SetDatabaseName("REDIVEDI");
    t.SetTableName("picts.db");
    t.Open();
    // A copy in the patient's own folder of the picture folder, by its path there, as every
    // stored picture: patients 0..99 in "0000_0100", patient pictures in "direct".
    const QString stored = QStringLiteral("0000_0100/%1/direct/combined.bmp").arg(patNo);
    ASSERT_TRUE(t.Locate("Path", {stored}));
    EXPECT_EQ(t.FieldByName("PatNo")->AsInteger(), patNo);
    EXPECT_EQ(t.FieldByName("Desc")->AsString(), "Fundus");
    EXPECT_EQ(t.FieldByName("Eye")->AsString(), "L");
    // The field keeps the day only, so the time of day is cut off the test clock before the two
    // are compared.
    EXPECT_DOUBLE_EQ(t.FieldByName("Date")->AsDateTime(), std::trunc(m_clock.Now())); // a date field
    t.Close();
    // The row's path is relative to ImageDir, and the file has to lie there too: the copy in "out"
    // is only what the operator saved.
    EXPECT_TRUE(QFileInfo(QDir(dm->ImageDir).filePath(stored)).isFile());
    // The new row shows its picture.
    ASSERT_NO_FATAL_FAILURE(ClickRow(1));
    EXPECT_EQ(dialog->Picture().size(), QSize(128, 128));
    EXPECT_TRUE(dialog->windowTitle().startsWith("Image Superposition, Img: combined.bmp"))
        << dialog->windowTitle().toStdString();
    // The same name in another case is the same row.
    files.SaveAnswer = Path("out/COMBINED.bmp");
    boxes.Clear();
    Click(dialog->btnSaveAdd);
    // The file is written first and the row refused afterwards, so both messages appear, in this
    // order, and the number of rows stays at 2.
    EXPECT_EQ(boxes.Texts(), (QStringList{"Overlay saved to file.", "Record already exists"}));
    EXPECT_EQ(PictureRows(patNo), 2);
    EXPECT_EQ(PictureRows(otherPatNo), 0);
}

TEST_F(FundusForm, ScanningLaserLayoutOnTheGridWithoutStamp)
{
    // Both settings must be in place before Open, which lays the dialog out by them.
    GeneralData().SLOEnabled = true;
    GeneralData().SysIni->WriteInteger("ZQSLO", "gs", 80);
    AddPicture(patNo, "slo.bmp", {512, 512}, QColor(64, 64, 64));
    Open();
    EXPECT_TRUE(dialog->SloMode());
    EXPECT_TRUE(dialog->cbAngle->isHidden());
    EXPECT_FALSE(dialog->cbAngle->isChecked());
    EXPECT_TRUE(dialog->paMvSz->isHidden());
    EXPECT_FALSE(dialog->cvFundus->ShowFlags().Contains(csfGrid));
    EXPECT_EQ(dialog->imFundus->geometry(), QRect(126, 0, 512, 512));
    // The picture's bounds (126, 0, 638, 512): H = W = 513, s = round(410.4) = 410, (513 - 410) div 2 = 51.
    EXPECT_EQ(dialog->OverlayBounds(), QRect(177, 51, 410, 410));
    ClickRow(0);
    ExpectLaidOut(*dialog);
    TScriptedFileChooser files;
    files.SaveAnswer = Path("out/slo.bmp");
    Click(dialog->Button1);
    QImage saved;
    ASSERT_TRUE(saved.load(files.SaveAnswer));
    // Grid of the bitmap (0, 0, 511, 511): (512 - 410) div 2 = 51; no stamp, no frame.
    EXPECT_EQ(Below(saved, 0), Below(
                                   [&] {
                                       QImage expected(512, 512, QImage::Format_RGB888);
                                       expected.fill(QColor(64, 64, 64));
                                       QPainter painter(&expected);
                                       dialog->cvFundus->PaintToCanvas(painter, QRect(51, 51, 410, 410), true);
                                       // Painting has to end before the image is returned, as the
                                       // painter would otherwise still be active on it.
                                       painter.end();
                                       return expected;
                                   }(),
                                   0));
    Click(dialog->BitBtn1);
    // The grid fixes the place here and the buttons for moving are hidden, so closing must not
    // write bounds or the angle box over those kept for the ordinary layout. The file format is
    // kept in both.
    EXPECT_FALSE(Ini().ValueExists("OVL", "Top"));
    EXPECT_FALSE(Ini().ValueExists("OVL", "Angle"));
    EXPECT_TRUE(Ini().ValueExists("OVL", "Fmt"));
}

TEST_F(FundusForm, NoPatientNoDialogAndNoPictureNoSave)
{
    int shown = 0;
    TScopedModalRunner runner([&](QDialog &) {
        ++shown;
        return 0;
    });
    // A patient number of 0 stands for no patient: Setup returns without opening anything, and the
    // runner's count stays at 0.
    form->Data().Patient.PatNo = 0;
    TfmFundus none(*form, dm.get());
    none.Setup(form->Data());
    EXPECT_EQ(shown, 0);
    form->Data().Patient.PatNo = patNo;
    TfmFundus some(*form, dm.get());
    some.Setup(form->Data());
    EXPECT_EQ(shown, 1);

    // No picture was added for this patient, so the dialog opens with an empty list and there is
    // nothing to save.
    Open();
    TScriptedFileChooser files;
    files.SaveAnswer = Path("out/none.bmp");
    boxes.Clear();
    Click(dialog->Button1);
    EXPECT_EQ(boxes.Texts(), QStringList{"Image not loaded"});
    EXPECT_FALSE(QFile::exists(files.SaveAnswer));
}

} // namespace
