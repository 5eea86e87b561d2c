/*
 * Drives the intensity dialog as a user would, through its list, grid, check box and buttons, and
 * compares the outcome with the entries behind it. Clicking a line fills the identifier and the
 * colour grid, Take Over turns them back into an entry, and the list is then redrawn with nothing
 * selected, so a test must click a line again before the next edit. Scripted choosers and a
 * recording responder stand in for the colour, file and message dialogs. The last test opens the
 * dialog through ShowIntensityDialog, which looks for its file in the base folder set up by the
 * fixture.
 */
#include "common/dialogs/modal_runner.h"
#include "common/testkit/scripted_choosers.h"
#include "devices/pattern/intens_dlg_form.h"
#include "devices/testkit/devices_fixture.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// A grey entry: 0x83, 0x7C and 0x7F are 131, 124 and 127, the same in all three channels, which
// the grey mode test needs.
const TColorEntry kGrey03{QStringLiteral("Contrast 03"), 3, 0x02838383, 0x027C7C7C, 0x027F7F7F, 0xFF};
// Red is the lowest byte, so 0xFF0000 is blue and 0x00FFFF yellow. The off colour lacks the 0x02
// in the top byte on purpose of comparison: taking over adds it to the grid colours.
const TColorEntry kColoured{QStringLiteral("blue on yellow"), -1, 0x02FF0000, 0x0000FFFF, 0x02102030, 0x0200FF00};

class IntensDlg : public DevicesFixture
{
protected:
    // The base folder lies one level below the test's own folder, so a test can place files that
    // are reachable on disk but outside the base path.
    void SetUp() override
    {
        DevicesFixture::SetUp();
        Base = Dir() + QStringLiteral("/base");
        ASSERT_TRUE(QDir().mkpath(Base));
        GeneralData().BasePath = Base;
        SetLogMask(0x1000);
    }

    static QStringList Lines(const TfmIntensDlg &Form)
    {
        QStringList lines;
        for (int i = 0; i < Form.lbColors->count(); ++i)
            lines << Form.lbColors->item(i)->text();
        return lines;
    }
    // Joins one grid row with commas. A cell without an item counts as empty text, so a cleared
    // row of three columns reads as two commas.
    static QString Cells(const TfmIntensDlg &Form, int Row)
    {
        QStringList cells;
        for (int c = 0; c < Form.sgValues->columnCount(); ++c) {
            const QTableWidgetItem *item = Form.sgValues->item(Row, c);
            cells << (item ? item->text() : QString());
        }
        return cells.join(QLatin1Char(','));
    }
    // Columns beyond the given texts keep their content. The table takes ownership of the new
    // items and deletes those they replace.
    static void SetCells(TfmIntensDlg &Form, int Row, const QStringList &Texts)
    {
        for (int c = 0; c < Texts.size(); ++c)
            Form.sgValues->setItem(Row, c, new QTableWidgetItem(Texts[c]));
    }
    static QStringList Headers(const TfmIntensDlg &Form)
    {
        QStringList h;
        for (int c = 0; c < Form.sgValues->columnCount(); ++c)
            h << Form.sgValues->horizontalHeaderItem(c)->text();
        return h;
    }
    // Row counts in the sorted list, not in the order of adding. The click goes to the viewport
    // because visualItemRect gives viewport coordinates.
    static void ClickLine(TfmIntensDlg &Form, int Row)
    {
        QListWidgetItem *item = Form.lbColors->item(Row);
        Form.lbColors->setCurrentItem(item);
        QTest::mouseClick(Form.lbColors->viewport(), Qt::LeftButton, {}, Form.lbColors->visualItemRect(item).center());
    }
    // Leaves "blue on yellow" in row 0 and "Contrast 03" in row 1, since the list sorts by
    // identifier although they are added the other way round. The row numbers in the tests rest on
    // this.
    void Filled(TfmIntensDlg &Form)
    {
        TIntensityList list;
        list.Add(kGrey03);
        list.Add(kColoured);
        Form.SetList(list);
        Form.ShowList();
    }

    QString Base;
};

TEST_F(IntensDlg, ListLinesShowTheColoursInHex)
{
    TfmIntensDlg form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Intensity Modes"));
    TIntensityList list;
    list.Add(kGrey03);
    list.Add(kColoured);
    list.Add({QStringLiteral("an identifier longer than its column"), -1, 0xABCDEF, 0x0, 0x1, 0xFFFFFFFF});
    form.SetList(list);
    form.ShowList();
    // The identifier is padded to 25 characters, and a longer one is kept whole and pushes the
    // rest to the right. Colours show their lower six hex digits: 0x02838383 appears as 0x838383
    // and 0xFFFFFFFF as 0xFFFFFF.
    EXPECT_EQ(Lines(form),
              QStringList({
                  "an identifier longer than its column : On : 0xABCDEF Off: 0x000000 BG : 0x000001 Fix: 0xFFFFFF",
                  "blue on yellow            : On : 0xFF0000 Off: 0x00FFFF BG : 0x102030 Fix: 0x00FF00",
                  "Contrast 03               : On : 0x838383 Off: 0x7C7C7C BG : 0x7F7F7F Fix: 0x0000FF",
              }));
    EXPECT_FALSE(form.btnTakeOver->isEnabled());
    EXPECT_FALSE(form.btnDelete->isEnabled());
}

TEST_F(IntensDlg, LineFillsTheEditorAndTakeOverStoresTheGridInColours)
{
    TfmIntensDlg form;
    Filled(form);
    ASSERT_EQ(Headers(form), QStringList({" R", " G", " B"}));
    ClickLine(form, 0); // "blue on yellow"
    EXPECT_EQ(form.edIdent->text(), kColoured.Id);
    // The grid shows red, green, blue, the reverse of the hex digits: 0xFF0000 gives 0,0,255 and
    // the background 0x102030 gives 48,32,16.
    EXPECT_EQ(Cells(form, TfmIntensDlg::grOn), QStringLiteral("0,0,255"));
    EXPECT_EQ(Cells(form, TfmIntensDlg::grOff), QStringLiteral("255,255,0"));
    EXPECT_EQ(Cells(form, TfmIntensDlg::grBg), QStringLiteral("48,32,16"));
    EXPECT_EQ(form.lbFixMark->text(), QStringLiteral("+"));
    EXPECT_EQ(form.lbFixMark->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_TRUE(form.btnTakeOver->isEnabled());
    EXPECT_TRUE(form.btnDelete->isEnabled());

    // A new identifier: a new entry; unreadable cells count 0, a value beyond a byte 255.
    form.edIdent->setText(QStringLiteral("Mine"));
    // 10 is 0x0A in the red byte, the unreadable green counts 0 and 300 becomes 0xFF in the blue
    // byte, which makes 0x02FF000A.
    SetCells(form, TfmIntensDlg::grOn, {"10", "abc", "300"});
    form.btnTakeOver->click();
    const TIntensityList &list = form.List();
    ASSERT_EQ(list.Count(), 3);
    const TColorEntry &mine = list.At(list.IndexOf(QStringLiteral("Mine")));
    EXPECT_EQ(mine.Contrast, -1);
    EXPECT_EQ(mine.OnColor, 0x02FF000Au);
    // The grid was not touched here, yet the value differs from the 0x0000FFFF it came from:
    // colours built from the grid carry 0x02 in the top byte.
    EXPECT_EQ(mine.OffColor, 0x0200FFFFu);
    EXPECT_EQ(mine.BgColor, 0x02102030u);
    EXPECT_EQ(mine.FixColor, 0x0200FF00u); // the mark keeps the entry's value
    // Redrawn: nothing selected.
    EXPECT_EQ(Lines(form).size(), 3);
    EXPECT_TRUE(form.edIdent->text().isEmpty());
    EXPECT_EQ(Cells(form, TfmIntensDlg::grOn), QStringLiteral(",,"));
    EXPECT_FALSE(form.btnTakeOver->isEnabled());
    EXPECT_FALSE(form.btnDelete->isEnabled());

    // The same identifier in another case replaces the entry.
    ClickLine(form, 2); // "Mine"
    form.edIdent->setText(QStringLiteral("CONTRAST 03"));
    form.btnTakeOver->click();
    // Still three: the edited texts went into the entry "Contrast 03", and "Mine", from which the
    // editor was filled, remains.
    ASSERT_EQ(form.List().Count(), 3);
    const TColorEntry &grey = form.List().At(form.List().IndexOf(kGrey03.Id));
    // The entry keeps its old spelling, while its contrast changes from 3 to -1, as for any entry
    // taken over from the editor here.
    EXPECT_EQ(grey.Id, kGrey03.Id);
    EXPECT_EQ(grey.Contrast, -1);
    EXPECT_EQ(grey.OnColor, 0x02FF000Au);
}

TEST_F(IntensDlg, GreyModeTakesOneValuePerRow)
{
    TfmIntensDlg form;
    Filled(form);
    ClickLine(form, 1); // "Contrast 03"
    form.cbGray->click();
    EXPECT_EQ(Headers(form), QStringList({"VAL"}));
    // The form is never shown, so isVisible would be false for every button; isHidden tells which
    // ones the grey mode has hidden itself.
    for (QPushButton *b : form.btnColor)
        EXPECT_TRUE(b->isHidden());
    EXPECT_FALSE(form.btnFixColor->isHidden());
    EXPECT_EQ(Cells(form, TfmIntensDlg::grOn), QStringLiteral("131"));
    EXPECT_EQ(Cells(form, TfmIntensDlg::grBg), QStringLiteral("127"));

    // One value fills all three channels: 100 is 0x64 and gives 0x02646464, and the unreadable x
    // counts 0. The background row is left alone and must come back as 0x7F.
    SetCells(form, TfmIntensDlg::grOn, {"100"});
    SetCells(form, TfmIntensDlg::grOff, {"x"});
    form.btnTakeOver->click();
    const TColorEntry &e = form.List().At(form.List().IndexOf(kGrey03.Id));
    EXPECT_EQ(e.OnColor, 0x02646464u);
    EXPECT_EQ(e.OffColor, 0x02000000u);
    EXPECT_EQ(e.BgColor, 0x027F7F7Fu);
    EXPECT_EQ(e.FixColor, 0xFFu);

    // Back to three columns: a grey row shows its level in all three.
    ClickLine(form, 1);
    form.cbGray->click();
    EXPECT_EQ(Headers(form), QStringList({" R", " G", " B"}));
    EXPECT_FALSE(form.btnColor[0]->isHidden());
    EXPECT_EQ(Cells(form, TfmIntensDlg::grOn), QStringLiteral("100,100,100"));
}

TEST_F(IntensDlg, ColourButtonsFillTheirRowAndTheMark)
{
    TScriptedColorChooser chooser;
    TfmIntensDlg form;
    Filled(form);
    ClickLine(form, 0);
    // The answers are used up in order: the first goes to the off row, the second to the fixation
    // mark, and the third opening finds none, which counts as cancelled.
    chooser.Answers = {0x00112233, 0x00445566};
    form.btnColor[1]->click();
    EXPECT_EQ(chooser.Opened.value(0), 0x00FFFFu); // the off row as it stood
    // 0x112233 read from its lowest byte: 0x33 = 51, 0x22 = 34, 0x11 = 17.
    EXPECT_EQ(Cells(form, TfmIntensDlg::grOff), QStringLiteral("51,34,17"));
    form.btnFixColor->click();
    form.btnColor[2]->click(); // cancelled
    EXPECT_EQ(Cells(form, TfmIntensDlg::grBg), QStringLiteral("48,32,16"));
    form.btnTakeOver->click();
    const TColorEntry &e = form.List().At(form.List().IndexOf(kColoured.Id));
    EXPECT_EQ(e.OffColor, 0x02112233u);
    // The mark's colour is stored as chosen, without the 0x02 that the grid rows receive.
    EXPECT_EQ(e.FixColor, 0x445566u);
}

TEST_F(IntensDlg, DeleteRemovesTheNamedEntry)
{
    TfmIntensDlg form;
    Filled(form);
    ClickLine(form, 1);
    form.btnDelete->click();
    ASSERT_EQ(form.List().Count(), 1);
    EXPECT_EQ(form.List().At(0).Id, kColoured.Id);
    EXPECT_EQ(Lines(form).size(), 1);
    EXPECT_FALSE(form.btnDelete->isEnabled());
}

TEST_F(IntensDlg, TakeOverWithoutIdentifierAsksForOne)
{
    TRecordingResponder boxes;
    TfmIntensDlg form;
    Filled(form);
    ClickLine(form, 0);
    // Blanks alone count as no identifier. Two entries afterwards show that nothing was stored.
    form.edIdent->setText(QStringLiteral("  "));
    form.btnTakeOver->click();
    EXPECT_EQ(boxes.Texts(), QStringList({"Enter an identifier for the entry first."}));
    EXPECT_EQ(form.List().Count(), 2);

    // Typing an identifier into an empty dialog makes a first entry possible.
    TfmIntensDlg empty;
    QTest::keyClicks(empty.edIdent, QStringLiteral("new"));
    EXPECT_TRUE(empty.btnTakeOver->isEnabled());
    empty.btnTakeOver->click();
    ASSERT_EQ(empty.List().Count(), 1);
    // The untouched cells count 0, so what remains of the colour is the flag alone.
    EXPECT_EQ(empty.List().At(0).OnColor, PaletteColorFlag);
}

TEST_F(IntensDlg, LoadAndSaveGoThroughTheFileDialogs)
{
    TScriptedFileChooser files;
    TRecordingResponder boxes;
    TfmIntensDlg form;
    Filled(form);

    form.btnSave->click(); // cancelled
    EXPECT_EQ(files.SaveFilter, QStringLiteral("Intensity file (*.xml)"));
    EXPECT_EQ(files.SaveDir, Base);
    EXPECT_FALSE(QFile::exists(Base + QStringLiteral("/saved.xml")));

    // The answer has no suffix; the dialog adds .xml, and the caption then shows the full name.
    files.SaveAnswer = Base + QStringLiteral("/saved");
    form.btnSave->click();
    const TIntensityList saved = LoadIntensityList(Base + QStringLiteral("/saved.xml"));
    ASSERT_EQ(saved.Count(), 2);
    // Index 1 is the grey entry, as "blue on yellow" sorts before it.
    EXPECT_EQ(saved.At(1).OnColor, kGrey03.OnColor);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Intensity Modes ") + Base + QStringLiteral("/saved.xml"));

    TIntensityList other;
    other.Add({QStringLiteral("other"), 7, 1, 2, 3, 4});
    ASSERT_TRUE(SaveIntensityList(Base + QStringLiteral("/other.xml"), other));
    files.OpenAnswer = Base + QStringLiteral("/other.xml");
    form.btnLoad->click();
    EXPECT_EQ(files.OpenFilter, QStringLiteral("Intensity file (*.xml)"));
    // Loading replaces the list: the two entries shown before are gone.
    EXPECT_EQ(Lines(form), QStringList({"other                     : On : 0x000001 Off: 0x000002 BG : 0x000003 "
                                        "Fix: 0x000004"}));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Intensity Modes ") + files.OpenAnswer);

    // A damaged file: the reason is shown, nothing is written.
    WriteBytes(Base + QStringLiteral("/bad.xml"), "<Intensities><cols>");
    files.OpenAnswer = Base + QStringLiteral("/bad.xml");
    form.btnLoad->click();
    // One request so far also shows that the cancelled save, the save and the good load raised no
    // message.
    ASSERT_EQ(boxes.Requests().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("The intensity file could not be read.\nError message: ")));
    // The failed load leaves an empty list, not the one shown before.
    EXPECT_TRUE(Lines(form).isEmpty());
    EXPECT_EQ(ReadBytes(files.OpenAnswer), QByteArray("<Intensities><cols>"));

    // A save that fails says so.
    files.SaveAnswer = Base + QStringLiteral("/bad.xml/inner.xml");
    form.btnSave->click();
    ASSERT_EQ(boxes.Requests().size(), 2);
    EXPECT_TRUE(boxes.Texts()[1].startsWith(QStringLiteral("The intensity file could not be written")));
}

// What ShowIntensityDialog showed: the caption and the list lines.
struct TShown
{
    QString Caption;
    QStringList Lines;
    // Counts the openings, so a case can tell a new dialog from values left by the one before.
    int Runs = 0;
};

TEST_F(IntensDlg, ShowIntensityDialogOpensTheFileOfTheBaseFolder)
{
    TShown shown;
    // Called in place of a user for each modal dialog. The cast holds as long as the dialog opened
    // in this test is the intensity dialog; message boxes go to the responder set up further down.
    TScopedModalRunner runner([&](QDialog &d) {
        auto &form = static_cast<TfmIntensDlg &>(d);
        shown.Caption = form.windowTitle();
        shown.Lines.clear();
        // Twelve characters are enough to tell the entries apart; the padding explains the blank
        // after "Contrast 03".
        for (int i = 0; i < form.lbColors->count(); ++i)
            shown.Lines << form.lbColors->item(i)->text().left(12);
        ++shown.Runs;
        return int(QDialog::Accepted);
    });
    TIntensityList two;
    two.Add(kGrey03);
    two.Add(kColoured);
    ASSERT_TRUE(SaveIntensityList(Base + QStringLiteral("/Modes.XML"), two));
    WriteText(Base + QStringLiteral("/cont.ini"), QStringLiteral("[GrayOn]\n50=40\n[GrayOff]\n50=200\n"));
    ASSERT_TRUE(SaveIntensityList(Dir() + QStringLiteral("/outside.xml"), two));
    // The link itself lies in the base folder, but its target does not.
    ASSERT_TRUE(QFile::link(Dir() + QStringLiteral("/outside.xml"), Base + QStringLiteral("/link.xml")));

    struct Case
    {
        const char *Name;
        QString Caption;
        QStringList Lines;
    };
    const QString caption = QStringLiteral("Intensity Modes");
    // modes.xml finds Modes.XML without regard to case, and cont.xml falls back to cont.ini, which
    // the caption then names. The other names open an empty dialog with the bare caption.
    const Case cases[] = {
        {"modes.xml", caption + ' ' + Base + QStringLiteral("/Modes.XML"), {"blue on yell", "Contrast 03 "}},
        {"cont.xml", caption + ' ' + Base + QStringLiteral("/cont.ini"), {"Contrast 50 "}},
        {"none.xml", caption, {}},
        {"", caption, {}},
        {"../outside.xml", caption, {}},
        {"/etc/outside.xml", caption, {}},
        {"sub\\..\\..\\outside.xml", caption, {}},
        {"link.xml", caption, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const int runs = shown.Runs;
        EXPECT_TRUE(ShowIntensityDialog(QLatin1String(c.Name)));
        EXPECT_EQ(shown.Runs, runs + 1);
        EXPECT_EQ(shown.Caption, c.Caption);
        EXPECT_EQ(shown.Lines, c.Lines);
    }
    // Showing writes nothing: no converted XML, no ini for a missing name.
    EXPECT_EQ(QDir(Base).entryList(QDir::Files | QDir::System, QDir::Name),
              QStringList({"Modes.XML", "cont.ini", "link.xml"}));
    // Four fits the last four cases, whose names lead out of the base folder: upwards, by an
    // absolute path, with backslashes, and through the link. A name that is merely missing or
    // empty is not logged as refused.
    EXPECT_EQ(LogTexts().filter(QStringLiteral("Intensity file name refused")).size(), 4);

    // A damaged file: the reason is shown and the dialog opens without it.
    TRecordingResponder boxes;
    // Written after the folder listing above, which would otherwise contain it.
    WriteBytes(Base + QStringLiteral("/bad.xml"), "<Intensities>");
    EXPECT_TRUE(ShowIntensityDialog(QStringLiteral("bad.xml")));
    EXPECT_EQ(shown.Caption, caption);
    EXPECT_TRUE(shown.Lines.isEmpty());
    ASSERT_EQ(boxes.Requests().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("The intensity file could not be read.")));
    EXPECT_EQ(ReadBytes(Base + QStringLiteral("/bad.xml")), QByteArray("<Intensities>"));
}

} // namespace
