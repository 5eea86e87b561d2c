// The LED profile dialog on a profile file of the test's own, driven through its controls.

#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/windows/acquisition/led_dist_form.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace mfwindows;

namespace {

// The two profiles differ in every value, so a field that was loaded from the wrong section shows.
// [Info] is a section that is not a profile. The line ends are spelled out because some tests
// compare the file byte by byte.
const QByteArray kTwoProfiles = "[Info]\r\nNote=LED stimulator\r\n"
                                "[Bright]\r\nDist=1.5\r\nRes=103\r\nFix=200\r\nR0=10\r\nR1=11\r\nR2=12\r\n"
                                "R3=13\r\nR4=14\r\nR5=15\r\nR6=16\r\n"
                                "[Dim]\r\nDist=0.8\r\nRes=61\r\nFix=100\r\nR0=1\r\nR1=2\r\nR2=3\r\nR3=4\r\n"
                                "R4=5\r\nR5=6\r\nR6=7\r\n";

// Each test writes a profile file, lets Run work the dialog on it and then checks the file through
// a new TExtInifile or as raw bytes, after the dialog and its own ini object are gone.
class LedProfiles : public TempFolderTest
{
protected:
    QString File() const { return Path("zqled.ini"); }

    // Shows the dialog on the file; Body acts on it. The changed flag afterwards.
    bool Run(const std::function<void(TfmLEDDist &)> &Body)
    {
        // Declared before the form, which is handed its address, so that it is destroyed after the
        // form.
        TExtInifile ini(File());
        TfmLEDDist form;
        form.SetProfileFile(&ini);
        // The runner takes the place of the modal loop: Execute calls this function instead of
        // waiting for a user, and 1 is handed back as the dialog's result. It must exist before
        // Execute is called.
        TScopedModalRunner runner([&](QDialog &) {
            form.show();
            // Focus and key presses need an active window, and several tests type into the fields.
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            Body(form);
            return 1;
        });
        form.Execute();
        return form.Changed();
    }
    static QStringList Items(const QComboBox &Box)
    {
        QStringList items;
        for (int i = 0; i < Box.count(); ++i)
            items << Box.itemText(i);
        return items;
    }
    // Replaces the text by key presses, so the field's edit handling runs as for a user. The
    // separate Delete makes an empty Text work too: nothing is typed then and the field stays
    // empty.
    static void Retype(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }
    static void TypeName(TfmLEDDist &Form, const QString &Name) { Retype(Form.cbProfiles->lineEdit(), Name); }

    // Records the texts of message boxes. It lives as long as the test, so messages of several Run
    // calls add up in it.
    TRecordingResponder m_messages;
};

TEST_F(LedProfiles, AFileWithOnlyInfoListsNothingAndHasNothingToDelete)
{
    WriteBytes(File(), "[Info]\r\nNote=x\r\n");
    EXPECT_FALSE(Run([&](TfmLEDDist &form) {
        EXPECT_EQ(form.cbProfiles->count(), 0);
        ClickVisible(form.btnDelete);
    }));
    EXPECT_EQ(m_messages.Texts(), QStringList{"Nothing saved up to now."});
    // The refused deletion must not rewrite the file, not even with the same content.
    EXPECT_EQ(ReadBytes(File()), QByteArray("[Info]\r\nNote=x\r\n"));
}

TEST_F(LedProfiles, OpensLaidOut)
{
    // No file exists here, so the layout is also checked for a dialog without any profile.
    TExtInifile ini(File());
    TfmLEDDist form;
    form.SetProfileFile(&ini);
    ExpectOpensLaidOut(form);
}

TEST_F(LedProfiles, ShowsTheFirstProfileAndLoadsTheChosenOne)
{
    WriteBytes(File(), kTwoProfiles);
    Run([&](TfmLEDDist &form) {
        EXPECT_EQ(Items(*form.cbProfiles), (QStringList{"Bright", "Dim"}));
        EXPECT_EQ(form.cbProfiles->currentText(), "Bright");
        EXPECT_EQ(form.edDist->text(), "1.5");
        EXPECT_TRUE(form.cb103->isChecked());
        EXPECT_TRUE(form.paRes103->isVisible());
        EXPECT_EQ(form.edBFx->text(), "200");
        EXPECT_EQ(form.edBR0->text(), "10");
        EXPECT_EQ(form.edBR4->text(), "14");
        EXPECT_EQ(form.edBR5->text(), "15");
        EXPECT_EQ(form.edBR6->text(), "16");
        ExpectLaidOut(form);

        form.cbProfiles->setFocus();
        // An arrow key on the closed box moves to the next entry as a user's choice would, and
        // that loads the profile.
        QTest::keyClick(form.cbProfiles, Qt::Key_Down);
        EXPECT_EQ(form.cbProfiles->currentText(), "Dim");
        EXPECT_EQ(form.edDist->text(), "0.8");
        EXPECT_FALSE(form.cb103->isChecked());
        EXPECT_FALSE(form.paRes103->isVisible());
        EXPECT_EQ(form.edBR0->text(), "1");
        // The box alone shows or hides the panel with the outer rings; the profile chosen stays
        // Dim.
        EXPECT_TRUE(ClickVisible(form.cb103));
        EXPECT_TRUE(form.cb103->isChecked());
        EXPECT_TRUE(form.paRes103->isVisible());
        ClickVisible(form.cb103);
        EXPECT_FALSE(form.paRes103->isVisible());
    });
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(LedProfiles, AMissingProfileKeyGivesItsDefault)
{
    // A section without keys is enough to be listed, and each field then falls back to its own
    // default.
    WriteBytes(File(), "[Plain]\r\n");
    Run([&](TfmLEDDist &form) {
        EXPECT_EQ(form.edDist->text(), "1");
        EXPECT_FALSE(form.cb103->isChecked());
        EXPECT_EQ(form.edBFx->text(), "255");
        EXPECT_EQ(form.edBR3->text(), "63");
    });
}

TEST_F(LedProfiles, TheChangedFlagFollowsTheEdits)
{
    WriteBytes(File(), kTwoProfiles);
    // Filling the fields from the first profile must not count as an edit, or closing an untouched
    // dialog would report a change.
    EXPECT_FALSE(Run([](TfmLEDDist &) {}));
    EXPECT_TRUE(Run([&](TfmLEDDist &form) { Retype(form.edBR2, "40"); }));
    EXPECT_TRUE(Run([&](TfmLEDDist &form) { Retype(form.edDist, "2"); }));
}

TEST_F(LedProfiles, AnIllegalDistortionSavesNothing)
{
    WriteBytes(File(), kTwoProfiles);
    for (const char *dist : {"0", "abc", "-1", ""}) {
        Run([&](TfmLEDDist &form) {
            Retype(form.edDist, dist);
            // A second, legal edit shows that the whole save is refused and not only the
            // distortion.
            Retype(form.edBR0, "50");
            ClickVisible(form.btnSave);
        });
        // The messages of all four rounds collect in one list, so only the last one belongs to
        // this round.
        EXPECT_EQ(m_messages.Texts().last(), "Illegal Distortion value!") << dist;
        EXPECT_EQ(ReadBytes(File()), kTwoProfiles) << dist;
    }
}

TEST_F(LedProfiles, SavesAProfileUnderTheTypedName)
{
    WriteBytes(File(), kTwoProfiles);
    Run([&](TfmLEDDist &form) {
        // The name is typed while Bright is shown. The fields not retyped keep Bright's values, so
        // Night gets Res 103, R5 15 and R6 16 from it.
        TypeName(form, "Night");
        Retype(form.edDist, "2,5");
        Retype(form.edBFx, "90");
        Retype(form.edBR4, "33");
        ClickVisible(form.btnSave);
        EXPECT_EQ(Items(*form.cbProfiles), (QStringList{"Bright", "Dim", "Night"}));
        EXPECT_EQ(form.cbProfiles->currentText(), "Night");
        // Still the values typed: the list was refreshed without loading.
        EXPECT_EQ(form.edBFx->text(), "90");
    });
    TExtInifile ini(File());
    // The comma is accepted as a separator and the text goes into the file as typed, not converted
    // to a point.
    EXPECT_EQ(ini.ReadString("Night", "Dist", ""), "2,5");
    EXPECT_EQ(ini.ReadString("Night", "Res", ""), "103");
    EXPECT_EQ(ini.ReadString("Night", "Fix", ""), "90");
    EXPECT_EQ(ini.ReadString("Night", "R4", ""), "33");
    EXPECT_EQ(ini.ReadString("Night", "R5", ""), "15");
    EXPECT_EQ(ini.ReadString("Night", "R6", ""), "16");
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(LedProfiles, SavingWithout103WritesRes61AndKeepsTheOuterRings)
{
    WriteBytes(File(), kTwoProfiles);
    Run([&](TfmLEDDist &form) {
        // Bright is a 103 profile, so this click takes the tick away.
        ClickVisible(form.cb103);
        EXPECT_FALSE(form.paRes103->isVisible());
        form.edBR5->setText("99"); // hidden: must not reach the file
        ClickVisible(form.btnSave);
    });
    TExtInifile ini(File());
    EXPECT_EQ(ini.ReadString("Bright", "Res", ""), "61");
    // The save leaves the two keys alone instead of deleting them, so ticking the box again later
    // finds the old outer rings.
    EXPECT_EQ(ini.ReadString("Bright", "R5", ""), "15");
    EXPECT_EQ(ini.ReadString("Bright", "R6", ""), "16");
}

TEST_F(LedProfiles, UnsafeAndReservedNames)
{
    WriteBytes(File(), kTwoProfiles);
    Run([&](TfmLEDDist &form) {
        // The characters ] = ; and [ would break a section header or line, so each one becomes an
        // underscore: "a]b=c;d[e" is stored as a_b_c_d_e.
        TypeName(form, "a]b=c;d[e");
        ClickVisible(form.btnSave);
        EXPECT_TRUE(Items(*form.cbProfiles).contains("a_b_c_d_e"));
        // Written in capitals here and in small letters below, because the reserved name is
        // compared without regard to case.
        TypeName(form, "INFO");
        ClickVisible(form.btnSave);
        TypeName(form, "info");
        ClickVisible(form.btnDelete);
    });
    TExtInifile ini(File());
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"Info", "Bright", "Dim", "a_b_c_d_e"}));
    EXPECT_EQ(ini.ReadString("Info", "Note", ""), "LED stimulator");
    // The fallback "none" comes back only if the refused save added no Dist key to the section.
    EXPECT_EQ(ini.ReadString("Info", "Dist", "none"), "none");
    ASSERT_EQ(m_messages.Texts().size(), 2);
    EXPECT_TRUE(m_messages.Texts()[0].contains("\"Info\""));
    EXPECT_EQ(m_messages.Texts()[0], m_messages.Texts()[1]);
}

TEST_F(LedProfiles, DeletesTheShownProfileButNeverTheLastOne)
{
    WriteBytes(File(), kTwoProfiles);
    Run([&](TfmLEDDist &form) {
        // Deleting Bright moves the dialog on to Dim and loads its values. That deletion shows no
        // message, since the only text recorded at the end is the refusal of the second one.
        ClickVisible(form.btnDelete);
        EXPECT_EQ(Items(*form.cbProfiles), QStringList{"Dim"});
        EXPECT_EQ(form.cbProfiles->currentText(), "Dim");
        EXPECT_EQ(form.edDist->text(), "0.8");
        ClickVisible(form.btnDelete);
        EXPECT_EQ(Items(*form.cbProfiles), QStringList{"Dim"});
    });
    EXPECT_EQ(m_messages.Texts(), QStringList{"Cannot delete the only entry from the list!"});
    TExtInifile ini(File());
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{"Info", "Dim"}));
}

TEST_F(LedProfiles, AFileThatCannotBeWrittenIsReportedAndTheDialogStays)
{
    // The profile file's folder is a file, so no write can reach it (whoever runs the test).
    WriteBytes(Path("blocked"), "file");
    // Built by hand instead of through Run, which works on the file of the fixture.
    TExtInifile ini(Path("blocked/zqled.ini"));
    TfmLEDDist form;
    form.SetProfileFile(&ini);
    TScopedModalRunner runner([&](QDialog &) {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        TypeName(form, "New");
        Retype(form.edDist, "1.2");
        ClickVisible(form.btnSave);
        // After a failed write the dialog must stay open, so that what was typed can still be
        // saved elsewhere or again.
        EXPECT_TRUE(form.isVisible());
        return 1;
    });
    form.Execute();
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(m_messages.Texts()[0].startsWith("The LED profiles could not be written:\n"))
        << m_messages.Texts()[0].toStdString();
    EXPECT_EQ(ReadBytes(Path("blocked")), QByteArray("file"));
}

} // namespace
