// The maintenance page of the main window: its switches in the program ini, the debug switches
// against the log mask and the system configuration, the program ini's editors and the demo
// signals.

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ini_file.h"
#include "devices/adc/sim/sim_sigs_form.h"
#include "fullfield/recording/maintenance/ini_edit_form.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Checks that the maintenance controls, the program and system ini files and the log mask agree.
// Tests prepare the program ini before Launch where start-up has to read it, then operate the page
// and look at files, widgets or mask. ProgValue and SysValue open the ini anew on each call, so
// they see what was written to disk. A test that needs a known starting mask assigns it after
// Launch, so that start-up cannot replace it. MaintenanceEditor adds scripts that play the
// external editor.
class MaintenancePage : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n[Common]\nLXInfo=LX2 fw 2.10\n")));
    }
    QString ProgValue(const char *Section, const char *Key) const
    {
        return TIniFile(ProgIniPath()).ReadString(QLatin1String(Section), QLatin1String(Key), QStringLiteral("<none>"));
    }
    QString SysValue(const char *Section, const char *Key) const
    {
        return TIniFile(SysIniPath()).ReadString(QLatin1String(Section), QLatin1String(Key), QStringLiteral("<none>"));
    }
    void WriteProg(const QByteArray &Text) { WriteBytes(ProgIniPath(), Text); }
};

TEST_F(MaintenancePage, SwitchesWriteTheirKeysAndActAtOnce)
{
    Launch();
    TfmPort &port = Port();
    const struct
    {
        QCheckBox *Box;
        const char *Key;
    } switches[] = {{Child<QCheckBox>(port, "cbBOW"), "ReverseCols"},
                    {Child<QCheckBox>(port, "cbManualRedlight"), "ManualRedlight"},
                    {Child<QCheckBox>(port, "cbNoDSP"), "HideDSP"},
                    {Child<QCheckBox>(port, "cbNoBioDC"), "NoDCinBio"},
                    {Child<QCheckBox>(port, "cbSplitRecWin"), "SplitRecWin"},
                    {Child<QCheckBox>(port, "cbBioPlusEval"), "AllBio"},
                    {Child<QCheckBox>(port, "cbForcePupilSize"), "ForcePupilSize"},
                    {Child<QCheckBox>(port, "cbCpyClpBrd"), "CopyClpbrd"}};
    // With no program ini prepared, each box starts unchecked. Two clicks write 1 and then 0, so
    // the loop leaves the boxes off and the single clicks below start from a known state.
    for (const auto &s : switches) {
        SCOPED_TRACE(s.Key);
        EXPECT_FALSE(s.Box->isChecked());
        s.Box->click();
        EXPECT_EQ(ProgValue("Controls", s.Key), QStringLiteral("1"));
        s.Box->click();
        EXPECT_EQ(ProgValue("Controls", s.Key), QStringLiteral("0"));
    }
    Child<QCheckBox>(port, "cbCpyClpBrd")->click();
    // isHidden reports the widget's own hidden flag. isVisible would also be false merely because
    // the window is not shown, so it could not tell the two states apart.
    EXPECT_FALSE(Child<QPushButton>(port, "btnCpyRes")->isHidden());
    Child<QCheckBox>(port, "cbCpyClpBrd")->click();
    EXPECT_TRUE(Child<QPushButton>(port, "btnCpyRes")->isHidden());
    Child<QCheckBox>(port, "cbNoDSP")->click();
    for (QWidget *w : {static_cast<QWidget *>(Child<QLabel>(port, "lbDSP")),
                       static_cast<QWidget *>(Child<QComboBox>(port, "cbDSPFilters")),
                       static_cast<QWidget *>(Child<QPushButton>(port, "btnDSPFlt")),
                       static_cast<QWidget *>(Child<QPushButton>(port, "btnDefDSP"))})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // The demonstration recording is not kept.
    Child<QCheckBox>(port, "cbDemoRecord")->click();
    EXPECT_EQ(ProgValue("Controls", "DemoRecord"), QStringLiteral("<none>"));
}

TEST_F(MaintenancePage, StartUpReadsTheSwitchesWithTheTabHidden)
{
    // ControlsVisible is left out, which keeps the maintenance tab hidden; the switches still have
    // to take effect at start-up, without the page ever being opened.
    WriteProg("[Controls]\nCopyClpbrd=1\nHideDSP=1\nAllBio=1\n");
    Launch();
    TfmPort &port = Port();
    // ReverseCols absent: dark backgrounds.
    EXPECT_FALSE(Child<QCheckBox>(port, "cbBOW")->isChecked());
    EXPECT_FALSE(Child<QTabWidget>(port, "pcCtrls")
                     ->isTabVisible(Child<QTabWidget>(port, "pcCtrls")->indexOf(Child<QWidget>(port, "tsMaintain"))));
    EXPECT_TRUE(Child<QCheckBox>(port, "cbBioPlusEval")->isChecked());
    EXPECT_FALSE(Child<QPushButton>(port, "btnCpyRes")->isHidden());
    EXPECT_TRUE(Child<QLabel>(port, "lbDSP")->isHidden());
}

TEST_F(MaintenancePage, DebugSwitchesShowTheMaskAndApplyWritesTheNextOne)
{
    WriteProg("[Controls]\nControlsVisible=1\nDebugLevel=5\n");
    Launch();
    TfmPort &port = Port();
    EXPECT_TRUE(Child<QTabWidget>(port, "pcCtrls")
                    ->isTabVisible(Child<QTabWidget>(port, "pcCtrls")->indexOf(Child<QWidget>(port, "tsMaintain"))));
    // 0x400 belongs to cbDEBADU and 0x8000 to cbDEBCMDS. 0x20 belongs to none of the boxes checked
    // here, so it shows what happens to a bit the page does not display.
    GeneralData().LogMask = 0x400 | 0x8000 | 0x20;
    Invoke(&port, "tsMaintainShow");
    EXPECT_TRUE(Child<QCheckBox>(port, "cbDEBADU")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(port, "cbDEBVCP")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(port, "cbDEBSBC")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(port, "cbDEBCMDS")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(port, "cbDEBCDET")->isChecked());
    EXPECT_EQ(Child<QLabel>(port, "lbStartMsg")->text(), QStringLiteral("USB-LX Startup Info: LX2 fw 2.10"));

    Child<QCheckBox>(port, "cbDEBADU")->setChecked(false);
    Child<QCheckBox>(port, "cbDEBSBC")->setChecked(true);
    Child<QCheckBox>(port, "cbDEBCDET")->setChecked(true);
    // Apply builds the level from the boxes alone: ADU is off, so 0x400 goes, CMDS keeps 0x8000,
    // and SBC and CDET add 0x100 and 0x10000. The undisplayed 0x20 is dropped, giving 0x18100.
    // DebugLevel disappears from the program ini, and the mask of the running program stays as it
    // was.
    Child<QPushButton>(port, "btnSetDebug")->click();
    // 0x100 | 0x8000 | 0x10000
    EXPECT_EQ(SysValue("Controls", "LogLevel"), QStringLiteral("$00018100"));
    EXPECT_EQ(ProgValue("Controls", "DebugLevel"), QStringLiteral("<none>"));
    EXPECT_EQ(GeneralData().LogMask, 0x400 | 0x8000 | 0x20);
}

TEST_F(MaintenancePage, ShowingTheTabReadsTheMask)
{
    WriteProg("[Controls]\nControlsVisible=1\n");
    Launch();
    TfmPort &port = Port();
    GeneralData().LogMask = 0x4000;
    // Qt sends no show event to a page inside a hidden window, so the outer page is selected and
    // the window shown before the inner tab changes. The mask is already set by then, since the
    // boxes take it over when the tab appears.
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsCtrls"));
    port.show();
    Child<QTabWidget>(port, "pcCtrls")->setCurrentWidget(Child<QWidget>(port, "tsMaintain"));
    EXPECT_TRUE(Child<QCheckBox>(port, "cbDEBVCP")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(port, "cbDEBADU")->isChecked());
    EXPECT_EQ(Child<QLabel>(port, "lbStartMsg")->text(), QStringLiteral("USB-LX Startup Info: LX2 fw 2.10"));
}

class MaintenanceEditor : public MaintenancePage
{
protected:
    // A script that records its folder and arguments and then changes the ini as Body says.
    QString Script(const QString &Folder, const QByteArray &Body)
    {
        EXPECT_TRUE(QDir().mkpath(Folder));
        const QString path = Folder + QStringLiteral("/edit ini.sh");
        // printf writes one line per argument, so a path split at its blanks would show up as
        // several lines in args.txt. Body runs last and finds the ini's path in $1.
        WriteBytes(path, "#!/bin/sh\npwd > \"" + QFile::encodeName(Root) +
                             "/cwd.txt\"\n"
                             "printf '%s\\n' \"$@\" > \"" +
                             QFile::encodeName(Root) + "/args.txt\"\n" + Body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The script's own name contains a blank, so the editor variable needs the quotes to keep the
    // path in one piece.
    static QByteArray Quoted(const QString &Path) { return '"' + QFile::encodeName(Path) + '"'; }
    QString RootFile(const char *Name) const
    {
        QFile file(Root + u'/' + QLatin1String(Name));
        // A file that cannot be opened gives an empty string, so a script that never ran fails the
        // comparison with the expected path. Trimming removes the newline the script's output ends
        // with.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }
};

TEST_F(MaintenanceEditor, TheEditorsDebugLevelBecomesTheMask)
{
    WriteProg("[Controls]\nControlsVisible=1\n");
    // The editor lives in a folder with blanks; the ini goes to it as one argument.
    const QString script =
        Script(Root + QStringLiteral("/my tools"), "sed -i 's/^\\[Controls\\]/&\\nDebugLevel=4660/' \"$1\"\n");
    const TEnvGuard visual("VISUAL", QByteArray());
    const TEnvGuard editor("EDITOR", Quoted(script));
    Launch();
    GeneralData().LogMask = 0x400;
    Child<QPushButton>(Port(), "btnEditIni")->click();
    // Nothing waits here, so the click may return only after the editor has ended and the level
    // has been read back.
    EXPECT_EQ(GeneralData().LogMask, 4660);
    EXPECT_EQ(RootFile("args.txt"), ProgIniPath());
    // Both sides are made canonical because pwd and the fixture may spell the same folder
    // differently, for example through a symbolic link.
    EXPECT_EQ(QDir(RootFile("cwd.txt")).canonicalPath(), QDir(Prog).canonicalPath());
}

TEST_F(MaintenanceEditor, VisualComesFirstAndNoDebugLevelMeansZero)
{
    // This script leaves the ini as it is. With no DebugLevel in it, the mask must fall from 0x400
    // to 0 instead of keeping its old value.
    const QString script = Script(Root + QStringLiteral("/tools"), "true\n");
    const TEnvGuard visual("VISUAL", Quoted(script));
    // EDITOR names a program that does not exist, so the test passes only if VISUAL is preferred.
    const TEnvGuard editor("EDITOR", QByteArrayLiteral("/nonexistent/editor"));
    Launch();
    GeneralData().LogMask = 0x400;
    Child<QPushButton>(Port(), "btnEditIni")->click();
    EXPECT_EQ(GeneralData().LogMask, 0);
    EXPECT_EQ(RootFile("args.txt"), ProgIniPath());
}

TEST_F(MaintenanceEditor, AnEditorThatCannotRunChangesNothing)
{
    const TEnvGuard visual("VISUAL", QByteArray());
    const TEnvGuard editor("EDITOR", QByteArrayLiteral("/nonexistent/editor"));
    Launch();
    GeneralData().LogMask = 0x400;
    // Drops the boxes raised during start-up, so that the count below covers the click alone.
    ClearBoxes();
    Child<QPushButton>(Port(), "btnEditIni")->click();
    // An editor that fails to start must not lead to a reread: the ini has no DebugLevel, and
    // reading it would turn 0x400 into 0.
    EXPECT_EQ(GeneralData().LogMask, 0x400);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes().first().contains(QStringLiteral("/nonexistent/editor"))) << Boxes().first().toStdString();
}

TEST_F(MaintenanceEditor, WithoutAnEditorOurDialogEditsTheIni)
{
    WriteProg("[Controls]\nControlsVisible=1\n");
    const TEnvGuard visual("VISUAL", QByteArray());
    const TEnvGuard editor("EDITOR", QByteArray());
    Launch();
    struct TCase
    {
        const char *Name;
        int Result;
        QString Append;
        int Mask;
    };
    // The cases share one ini and one mask, so their order matters. The first saves 64, the
    // cancelled one must leave that 64 although 128 was typed, and the last saves a text without
    // the level, which brings the mask to 0.
    const TCase cases[] = {
        {"saved with a level", QDialog::Accepted, QStringLiteral("DebugLevel=64\n"), 64},
        {"cancelled", QDialog::Rejected, QStringLiteral("DebugLevel=128\n"), 64},
        {"saved without a level", QDialog::Accepted, QString(), 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QString shown;
        // Answers the modal dialog in place of a user: it notes the text shown, edits it and
        // returns the case's result as the way the dialog was closed.
        TScopedModalRunner runner([&](QDialog &Dialog) {
            auto &form = static_cast<TfmIniEdit &>(Dialog);
            shown = form.mmText->toPlainText();
            QString text = shown;
            // The patterns below end in a bare newline and would miss lines ending in CR LF.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // Removes the level saved by an earlier case, so that at most the one from Append
            // remains; in the last case this takes out DebugLevel=64 and nothing replaces it.
            text.remove(QRegularExpression(QStringLiteral("DebugLevel=\\d+\\n")));
            form.mmText->setPlainText(
                text.replace(QStringLiteral("[Controls]\n"), QStringLiteral("[Controls]\n") + c.Append));
            return c.Result;
        });
        Child<QPushButton>(Port(), "btnEditIni")->click();
        // Also fails when no dialog came up, as shown then stays empty.
        EXPECT_TRUE(shown.contains(QStringLiteral("ControlsVisible=1"))) << shown.toStdString();
        EXPECT_EQ(GeneralData().LogMask, c.Mask);
    }
}

TEST_F(MaintenancePage, DemoSignalsEditTheControllersSimulation)
{
    Launch();
    bool ran = false;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        // The flag stays false both when no dialog opens and when one of another type does;
        // rejecting it closes the dialog without accepting anything.
        ran = qobject_cast<TfmSimSigs *>(&Dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    Child<QPushButton>(Port(), "btnDemoSigs")->click();
    EXPECT_TRUE(ran);
}

} // namespace
