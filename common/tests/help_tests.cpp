#include "common/config/general_data.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/program_start.h"
#include "common/files/dir_copy.h"
#include "common/files/file_list.h"
#include "common/help/context_help.h"
#include "common/help/incl_subdirs_form.h"
#include "common/help/select_help_form.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_file.h"
#include "common/testkit/config_ini_scope.h"
#include "platform/paths/paths.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A form "fmMain" with a panel "paTop" holding the button "btnStart".
class TMainForm : public QWidget
{
public:
    // The object names matter more than the layout, since the help keys are built from them. The
    // nesting button, panel, form gives three levels to search.
    TMainForm()
    {
        setObjectName(QStringLiteral("fmMain"));
        auto *layout = new QVBoxLayout(this);
        paTop = new QWidget(this);
        paTop->setObjectName(QStringLiteral("paTop"));
        auto *inner = new QVBoxLayout(paTop);
        btnStart = new QPushButton(QStringLiteral("Start"), paTop);
        btnStart->setObjectName(QStringLiteral("btnStart"));
        inner->addWidget(btnStart);
        // A spin box brings its own inner line edit, which makes it the case of a control with a
        // child that the form did not name.
        spnCount = new QSpinBox(paTop);
        spnCount->setObjectName(QStringLiteral("spnCount"));
        inner->addWidget(spnCount);
        layout->addWidget(paTop);
        resize(300, 200);
    }
    QWidget *paTop;
    QPushButton *btnStart;
    QSpinBox *spnCount;
};

// The help-folder fixture copied into a temporary program folder and base folder, the
// system configuration pointing at them, and the opener recording what it is asked to open.
class HelpLookup : public ::testing::Test
{
protected:
    // Runs before each case, so the cases can delete, add and protect files without affecting one
    // another.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("program"));
        m_base = m_dir.filePath(QStringLiteral("base"));
        bool failed = false;
        CopyDirTreeEx(QStringLiteral(OSTREL_TEST_DATA_DIR "/help_folders"), m_dir.path(), QStringLiteral("*"),
                      faAnyFile, 0, {}, false, true, false, failed);
        ASSERT_FALSE(failed);
        // The program's ini file is redirected for as long as the scope object exists. m_progIni
        // refers to what that scope provides, so it must not be used after the reset in TearDown.
        m_progIni = &m_progScope.emplace(&TGeneralData::ProgIni, m_dir.filePath(QStringLiteral("prog.ini"))).Ini();
        // The base path is global to the process and has to be put back, or later cases would look
        // into a deleted folder.
        m_savedBase = GeneralData().BasePath;
        GeneralData().BasePath = m_base;
    }
    void TearDown() override
    {
        GeneralData().BasePath = m_savedBase;
        m_progScope.reset();
    }

    // Help for a control of the form, with the pointer away from every window.
    void HelpFor(QWidget *control)
    {
        // A control under the pointer takes precedence over the focused one, so a pointer left
        // over the form could change which control is used.
        QCursor::setPos(-5000, -5000);
        control->setFocus();
        ShowContextHelp(&m_form, m_program);
    }
    // The fixture files hold a short text in place of a document, so the content of the copy tells
    // which source file was chosen.
    QString HelpCopy() const { return QString::fromUtf8(ReadBytes(m_program + QStringLiteral("/Help.pdf"))); }

    QTemporaryDir m_dir;
    QString m_program;
    QString m_base;
    std::optional<TScopedConfigIni> m_progScope;
    TExtInifile *m_progIni = nullptr;
    QString m_savedBase;
    TMainForm m_form;
    QList<QUrl> m_opened;
    // Declared after m_opened, which the lambda writes to: members are destroyed in reverse order,
    // so the list outlives the opener.
    TScopedShellOpener m_opener{[this](const QUrl &url) {
        m_opened << url;
        return true;
    }};
};

// What the selection dialog was shown, and the answer a test gives it.
struct TSelectionScript
{
    // The radio button texts in the order offered. The runner appends to the list, so a script
    // should serve one dialog.
    QStringList Items;
    QString Memo;
    bool RadioShown = false;
    // The label of the one push button, which changes with the mode: "Cancel" when choosing, "ok"
    // when listing.
    QString Button;
    QString Caption;
    int Calls = 0;
    int Choose = -1; // radio item to click, -1 for "Cancel"
};

// Stands in for the modal loop: it notes what the dialog shows, makes one click and returns the
// dialog's result. The script is captured by reference and must outlive the runner.
TModalRunner SelectionRunner(TSelectionScript &script)
{
    return [&script](QDialog &dialog) {
        auto *form = qobject_cast<TfmSelectHelp *>(&dialog);
        // An ASSERT cannot be used in a lambda that returns a value, so the failure is recorded
        // and the dialog is cancelled by hand.
        EXPECT_NE(form, nullptr);
        if (!form) return int(mrCancel);
        ++script.Calls;
        for (QAbstractButton *button : form->rgSelHelpButtons->buttons())
            script.Items << button->text();
        script.Memo = form->mmHelp->toPlainText();
        // isHidden gives the state of the box itself; isVisible would also be false whenever the
        // dialog around it is not on the screen.
        script.RadioShown = !form->rgSelHelp->isHidden();
        script.Button = form->btnOK->text();
        script.Caption = form->lbCaption->text();
        // Clicking a radio item ends the dialog by itself, with no confirmation. Cancelling goes
        // through btnOK, because that button carries the label "Cancel" in this mode.
        if (script.Choose >= 0)
            form->rgSelHelpButtons->buttons().at(script.Choose)->click();
        else
            form->btnOK->click();
        return form->result();
    };
}

TEST(HelpKeys, NamedControlsUpToTheFormInnermostFirst)
{
    TMainForm form;
    // A key is the form name, "$", the control name and "_". Each control is joined directly to
    // the form, so the panel does not appear in the button's key, and the form's own key has no
    // "$".
    EXPECT_EQ(HelpKeys(form.btnStart), QStringList({QStringLiteral("fmMain$btnStart_"), QStringLiteral("fmMain$paTop_"),
                                                    QStringLiteral("fmMain_")}));
    // The spin box's own line edit is Qt's ("qt_spinbox_lineedit") and gives no key.
    QWidget *inner = form.spnCount->findChild<QLineEdit *>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(HelpKeys(inner), QStringList({QStringLiteral("fmMain$spnCount_"), QStringLiteral("fmMain$paTop_"),
                                            QStringLiteral("fmMain_")}));
    // A control without a name adds no key, but the search still goes on through its parents.
    QWidget unnamed(form.paTop);
    EXPECT_EQ(HelpKeys(&unnamed), QStringList({QStringLiteral("fmMain$paTop_"), QStringLiteral("fmMain_")}));
    EXPECT_EQ(HelpKeys(&form), QStringList({QStringLiteral("fmMain_")}));
    EXPECT_TRUE(HelpKeys(nullptr).isEmpty());
}

TEST(HelpKeys, TheControlUnderThePointerElseTheActiveOneElseTheForm)
{
    TMainForm form;
    form.show();
    // The lookup by screen position needs a window that is really on the screen, so the pointer
    // must not be placed before this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCursor::setPos(form.btnStart->mapToGlobal(form.btnStart->rect().center()));
    // Some platforms cannot move the pointer. The rest would then fail for reasons that have
    // nothing to do with the lookup.
    if (QApplication::widgetAt(QCursor::pos()) != form.btnStart) GTEST_SKIP() << "the platform keeps no pointer";
    EXPECT_EQ(HelpControl(&form), form.btnStart);

    QCursor::setPos(-5000, -5000);
    form.spnCount->setFocus();
    EXPECT_EQ(HelpControl(&form), form.spnCount);
    QWidget bare;
    // This form is never shown or given a focused child, so the form itself is what remains.
    bare.setObjectName(QStringLiteral("fmBare"));
    QLabel label(QStringLiteral("text"), &bare);
    EXPECT_EQ(HelpControl(&bare), &bare) << "no control under the pointer and none active";
    // A control of another window under the pointer is not this form's.
    QWidget other;
    other.setObjectName(QStringLiteral("fmOther"));
    // Placed beside the first window with a gap of 50 pixels, so the pointer position below
    // belongs to just one of them.
    other.setGeometry(form.geometry().translated(form.width() + 50, 0));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QCursor::setPos(other.mapToGlobal(other.rect().center()));
    EXPECT_EQ(HelpControl(&form), form.spnCount);
}

TEST_F(HelpLookup, TheFirstFolderWithAMatchGivesItsLastMatchingName)
{
    // Subject folders come before general ones, and within each pair the program folder comes
    // before the base folder. That order decides which file wins.
    const QStringList folders = HelpFolders(m_program, m_base, false);
    ASSERT_EQ(folders.size(), 4);
    EXPECT_EQ(folders[0], m_program + QStringLiteral("/Helpfiles/Science/"));
    // The base folder's help folders are found whatever their case.
    EXPECT_EQ(folders[1], m_base + QStringLiteral("/helpfiles/Science/"));
    EXPECT_EQ(folders[2], m_program + QStringLiteral("/Helpfiles/General/"));
    EXPECT_EQ(folders[3], m_base + QStringLiteral("/helpfiles/General/"));
    EXPECT_FALSE(QDir(m_base + QStringLiteral("/Helpfiles")).exists()) << "no second folder of another case";

    const QList<THelpEntry> entries = FindHelpFile(HelpKeys(m_form.btnStart), folders, false);
    // Three keys go in and two entries come out: the panel has no file and is left out when the
    // last argument is false. The order is reversed as well, from the form down to the control.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].Key, QStringLiteral("fmMain_"));
    // "FMMAIN_About.pdf" matches too but sorts first.
    EXPECT_EQ(entries[0].Text, QStringLiteral("fmMain_Overview.pdf"));
    // The form's file turns up in the last folder, so the search went through the three before it
    // without a match.
    EXPECT_EQ(entries[0].Folder, folders[3]);
    EXPECT_EQ(entries[1].Text, QStringLiteral("fmMain$btnStart_Record_a_test.pdf"));
    EXPECT_EQ(entries[1].Folder, folders[0]) << "the program's folder before the base folder's";
}

TEST_F(HelpLookup, MissingHelpFoldersAreCreatedAndVeterinaryModeUsesItsOwn)
{
    // With the program's general folder removed, the call below must create it again, as the
    // existence check over the whole list shows.
    QDir(m_program + QStringLiteral("/Helpfiles/General")).removeRecursively();
    const QStringList vet = HelpFolders(m_program, m_base, true);
    EXPECT_EQ(vet[0], m_program + QStringLiteral("/Helpfiles/Vet_Science/"));
    EXPECT_EQ(vet[1], m_base + QStringLiteral("/helpfiles/Vet_Science/"));
    for (const QString &folder : vet)
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    const QList<THelpEntry> entries = FindHelpFile({QStringLiteral("fmMain$btnStart_")}, vet, false);
    ASSERT_EQ(entries.size(), 1);
    // The extension in capitals has to be accepted as well.
    EXPECT_EQ(entries[0].FileName, QStringLiteral("fmMain$btnStart_Animal_start.PDF"));

    // Without a base folder nothing is made in the root of the file system.
    EXPECT_EQ(HelpFolders(m_program, QString(), false).size(), 2);
}

TEST_F(HelpLookup, OneFileIsCopiedToHelpPdfAndOpenedWithoutAsking)
{
    TSelectionScript script;
    TScopedModalRunner runner(SelectionRunner(script));
    // The panel has no help file of its own, so its keys lead to the form's file alone. One find
    // needs no question, hence no call of the dialog.
    HelpFor(m_form.paTop);
    EXPECT_EQ(script.Calls, 0);
    EXPECT_EQ(HelpCopy(), QStringLiteral("D-main"));
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_program + QStringLiteral("/Help.pdf"))});
    // The default passed here is empty, so a "0" can only come from the ini file: the lookup
    // stored the switch when it did not find it.
    EXPECT_EQ(m_progIni->ReadString(QStringLiteral("Controls"), QStringLiteral("EditHelp"), QString()),
              QStringLiteral("0"))
        << "read-or-add";
}

TEST_F(HelpLookup, TwoFilesAreOfferedAndTheChosenOneComesFromItsOwnFolder)
{
    struct Case
    {
        int choose;
        QString copy;
    };
    // Choosing item 1 and then item 0 also shows that an existing Help.pdf is replaced, since the
    // second pass finds the copy left by the first.
    for (const Case &c : {Case{1, QStringLiteral("A-start")}, Case{0, QStringLiteral("D-main")}}) {
        TSelectionScript script;
        script.Choose = c.choose;
        TScopedModalRunner runner(SelectionRunner(script));
        m_opened.clear();
        HelpFor(m_form.btnStart);
        EXPECT_EQ(script.Calls, 1);
        // The key is cut off the front and underscores become spaces. The items keep the order of
        // the entries, so the form's file comes first and the index leads back to the right
        // folder.
        EXPECT_EQ(script.Items, QStringList({QStringLiteral("Overview.pdf"), QStringLiteral("Record a test.pdf")}));
        EXPECT_TRUE(script.RadioShown);
        EXPECT_EQ(script.Button, QStringLiteral("Cancel"));
        EXPECT_EQ(script.Caption, QStringLiteral("Choose one of the found help files for this context:"));
        EXPECT_EQ(HelpCopy(), c.copy) << "choice " << c.choose;
        EXPECT_EQ(m_opened.size(), 1);
    }
}

TEST_F(HelpLookup, CancellingTheChoiceOpensNothing)
{
    // Choose keeps its -1, so the runner clicks the button labelled "Cancel".
    TSelectionScript script;
    TScopedModalRunner runner(SelectionRunner(script));
    HelpFor(m_form.btnStart);
    EXPECT_EQ(script.Calls, 1);
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("/Help.pdf")));
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(HelpLookup, NoFileGivesTheMessage)
{
    // Collects the texts of message boxes and answers them, so the case does not wait for a user.
    TRecordingResponder responder;
    QWidget form;
    form.setObjectName(QStringLiteral("fmEmpty"));
    QCursor::setPos(-5000, -5000);
    ShowContextHelp(&form, m_program);
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("No help files found for this context!")});
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(HelpLookup, EditModeListsEveryKeyAndOpensNothing)
{
    // This switch turns the lookup into an aid for naming help files: the dialog then lists names
    // and offers no choice.
    m_progIni->WriteBool(QStringLiteral("Controls"), QStringLiteral("EditHelp"), true);
    TSelectionScript script;
    TScopedModalRunner runner(SelectionRunner(script));
    HelpFor(m_form.btnStart);
    EXPECT_EQ(script.Calls, 1);
    EXPECT_FALSE(script.RadioShown);
    EXPECT_TRUE(script.Items.isEmpty());
    EXPECT_EQ(script.Button, QStringLiteral("ok"));
    EXPECT_EQ(script.Caption, QStringLiteral("Component hierarchy and help names:"));
    // In this mode a key without a file is listed too, which is how the panel appears. File names
    // are given in full, with their key.
    EXPECT_EQ(script.Memo, QStringLiteral("fmMain_: Help=fmMain_Overview.pdf\n"
                                          "fmMain$paTop_: No help file found.\n"
                                          "fmMain$btnStart_: Help=fmMain$btnStart_Record_a_test.pdf"));
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("/Help.pdf")));
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(HelpLookup, AProtectedHelpCopyIsLeftAloneAndTheFoundFileOpened)
{
    const QString copy = m_program + QStringLiteral("/Help.pdf");
    // A read-only copy from an earlier request stands in the way of the new one.
    WriteBytes(copy, "old");
    SetFileMode(copy, 0444);
    HelpFor(m_form.paTop);
    EXPECT_EQ(ReadBytes(copy), QByteArray("old"));
    EXPECT_EQ(FileMode(copy), 0444);
    // Since no copy can be made, the address opened is that of the source file in the base folder,
    // not Help.pdf.
    EXPECT_EQ(m_opened,
              QList<QUrl>{QUrl::fromLocalFile(m_base + QStringLiteral("/helpfiles/General/fmMain_Overview.pdf"))});
}

TEST_F(HelpLookup, F1ThroughTheHookReachesTheHelp)
{
    // The installed handler works beside the test program; the empty help folders it makes
    // there are removed again.
    const QString programHelp = ProgramDir() + QStringLiteral("/Helpfiles");
    // Noted before the handler runs, so that a help folder which was already there is not deleted
    // at the end.
    const bool hadHelp = QFileInfo::exists(programHelp);
    InstallContextHelp();
    TRecordingResponder responder;
    QWidget form;
    form.setObjectName(QStringLiteral("fmNoHelpAnywhere"));
    QCursor::setPos(-5000, -5000);
    RequestContextHelp(&form);
    // The handler is shared by the whole process and has to be taken out again, or it would answer
    // in later cases.
    SetContextHelpHandler(nullptr);
    if (!hadHelp) QDir(programHelp).removeRecursively();
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("No help files found for this context!")});
}

TEST(HelpSelect, ItemsShowTheWordsAfterTheKey)
{
    TfmSelectHelp form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Helpfiles"));
    EXPECT_TRUE(form.lbCaption->font().bold());
    // Starts at a value that is neither a valid index nor the -1 of a cancel, so a result that was
    // never assigned would be noticed.
    int index = -2;
    QStringList items;
    {
        TScopedModalRunner runner([&](QDialog &) {
            for (QAbstractButton *button : form.rgSelHelpButtons->buttons())
                items << button->text();
            form.rgSelHelpButtons->buttons().at(2)->click();
            return form.result();
        });
        // The text after the key is 120 characters long and must be cut to 100 for display; the
        // index returned still refers to the full name.
        const QString longName = QStringLiteral("f_") + QString(120, QLatin1Char('x'));
        index = form.Execute(
            {QStringLiteral("fmMain$btnStart_Record_a_test.pdf"), QStringLiteral("fmMain_.pdf"), longName}, false);
    }
    EXPECT_EQ(items, QStringList({QStringLiteral("Record a test.pdf"), QStringLiteral(".pdf"),
                                  QString(100, QLatin1Char('x'))}));
    EXPECT_EQ(index, 2);

    TfmSelectHelp cancelled;
    // The first runner ended with its block, so this one answers the second dialog alone.
    TScopedModalRunner runner([&](QDialog &dialog) {
        dialog.reject();
        return dialog.result();
    });
    EXPECT_EQ(cancelled.Execute({QStringLiteral("a_b.pdf")}, false), -1) << "Esc cancels";
}

// Sub-folders "a", "a/b" and "c" (and the hidden ".x") of a temporary folder.
class IncludeFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
        for (const char *sub : {"a/b", "c", ".x"})
            ASSERT_TRUE(QDir().mkpath(m_folder + QLatin1String(sub)));
        // A file among the folders, which must not appear in the list; the hidden folder must not
        // appear either.
        WriteBytes(m_folder + QStringLiteral("a/file.rpp"), "p");
    }
    QString Ini() const { return m_folder + QStringLiteral("include.ini"); }
    // Opens the ini file anew on each call, so it sees what was stored. The odd default separates
    // a key that does not exist from one with an empty value.
    QString Value(const QString &section, const QString &key) const
    {
        return TIniFile(Ini()).ReadString(section, key, QStringLiteral("<missing>"));
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

TEST_F(IncludeFolders, TheMarkedSubFoldersAreStoredInListOrder)
{
    // One stored folder exists and two do not. The dialog lists what is on the disk, so the
    // entries without a folder have nothing to mark.
    TIniFile ini(Ini());
    ini.WriteString(QStringLiteral("include"), QStringLiteral("1"), QStringLiteral("c"));
    ini.WriteString(QStringLiteral("include"), QStringLiteral("2"), QStringLiteral("gone"));
    ini.WriteString(QStringLiteral("include"), QStringLiteral("3"), QStringLiteral("gone/too"));

    QStringList shown;
    QList<bool> checked;
    {
        TScopedModalRunner runner([&](QDialog &dialog) {
            auto *form = qobject_cast<TfmInclSubdirs *>(&dialog);
            EXPECT_NE(form, nullptr);
            if (!form) return int(mrCancel);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Mark subdirectories to include"));
            for (int i = 0; i < form->cbDirs->count(); ++i) {
                shown << form->cbDirs->item(i)->text();
                checked << (form->cbDirs->item(i)->checkState() == Qt::Checked);
            }
            form->Button2->click(); // invert: a, a/b on, c off
            form->Button1->click();
            return form->result();
        });
        // Passed without a closing slash here and with one in later cases; both forms have to
        // work.
        SelectIncludedSubdirs(m_dir.path(), true);
    }
    EXPECT_EQ(shown, QStringList({QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("c")}));
    EXPECT_EQ(checked, QList<bool>({false, false, true}));
    EXPECT_EQ(Value(QStringLiteral("controls"), QStringLiteral("usesubdirs")), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("include"), QStringLiteral("1")), QStringLiteral("a"));
    EXPECT_EQ(Value(QStringLiteral("include"), QStringLiteral("2")), QStringLiteral("a/b"));
    // Three entries were stored before and two folders are marked now, so the old third entry has
    // to be removed and not left behind the new ones.
    EXPECT_EQ(Value(QStringLiteral("include"), QStringLiteral("3")), QStringLiteral("<missing>"));

    bool use = false;
    // Reading turns the stored relative names into full paths that end in a slash.
    EXPECT_EQ(ReadIncludedSubdirs(m_dir.path(), use),
              QStringList({m_folder + QStringLiteral("a/"), m_folder + QStringLiteral("a/b/")}));
    EXPECT_TRUE(use);
}

TEST_F(IncludeFolders, ClosingWithoutExecuteKeepsTheChoice)
{
    TIniFile(Ini()).WriteString(QStringLiteral("include"), QStringLiteral("1"), QStringLiteral("a\\b"));
    QList<bool> checked;
    TScopedModalRunner runner([&](QDialog &dialog) {
        auto *form = qobject_cast<TfmInclSubdirs *>(&dialog);
        // A failed cast gives a null form; the loop is then skipped and the empty list fails the
        // comparison below.
        for (int i = 0; form && i < form->cbDirs->count(); ++i)
            checked << (form->cbDirs->item(i)->checkState() == Qt::Checked);
        dialog.reject();
        return dialog.result();
    });
    SelectIncludedSubdirs(m_folder, true);
    EXPECT_EQ(checked, QList<bool>({false, true, false})) << "a stored Windows path marks its folder";
    // The stored text keeps its backslash because nothing is written on closing; the conversion to
    // a slash happens when it is read.
    EXPECT_EQ(Value(QStringLiteral("include"), QStringLiteral("1")), QStringLiteral("a\\b"));
    bool use = false;
    EXPECT_EQ(ReadIncludedSubdirs(m_folder, use), QStringList{m_folder + QStringLiteral("a/b/")});
}

TEST_F(IncludeFolders, NotUsedWritesTheSwitchOnlyAndReadsNothing)
{
    TIniFile(Ini()).WriteString(QStringLiteral("include"), QStringLiteral("1"), QStringLiteral("a"));
    int shown = 0;
    // The comma expression counts the call and still returns a result, so an unexpected dialog
    // would show up as a count above zero.
    TScopedModalRunner runner([&](QDialog &) { return ++shown, int(mrOk); });
    SelectIncludedSubdirs(m_folder, false);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Value(QStringLiteral("controls"), QStringLiteral("usesubdirs")), QStringLiteral("0"));
    // Set to the opposite beforehand, so the false below must have been written by the call.
    bool use = true;
    EXPECT_TRUE(ReadIncludedSubdirs(m_folder, use).isEmpty());
    EXPECT_FALSE(use);

    // Merely reading must not create an ini file in a folder that has none.
    QTemporaryDir empty;
    use = true;
    EXPECT_TRUE(ReadIncludedSubdirs(empty.path(), use).isEmpty()) << "no include.ini";
    EXPECT_FALSE(use);
    EXPECT_FALSE(QFile::exists(empty.filePath(QStringLiteral("include.ini"))));
}

TEST_F(IncludeFolders, AFolderWithoutSubFoldersSaysSoAndStillStoresTheSwitch)
{
    QTemporaryDir empty;
    // The switch starts at 0 so that the 1 read back must come from the call, although there was
    // no folder to choose.
    WriteBytes(empty.filePath(QStringLiteral("Include.INI")), "[controls]\nusesubdirs=0\n");
    TRecordingResponder responder;
    SelectIncludedSubdirs(empty.path(), true);
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("No sub-directories found.")});
    EXPECT_EQ(TIniFile(empty.filePath(QStringLiteral("Include.INI")))
                  .ReadString(QStringLiteral("controls"), QStringLiteral("usesubdirs"), QString()),
              QStringLiteral("1"))
        << "the existing file, whatever its case";
    // A second file in small letters would show that the existing one had not been recognised.
    EXPECT_FALSE(QFile::exists(empty.filePath(QStringLiteral("include.ini"))));
}

} // namespace
