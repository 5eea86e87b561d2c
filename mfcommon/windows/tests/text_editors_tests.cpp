// The fixation ticker editor and the result text editor, driven through their menus offscreen.

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/config_ini_scope.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/scripted_choosers.h"
#include "mfcommon/windows/acquisition/edit_fix_text_form.h"
#include "mfcommon/windows/acquisition/oem_text.h"
#include "mfcommon/windows/analysis/edit_nl_form.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <optional>

using namespace mfwindows;

namespace {

const QString kCrLf = "\r\n";

// Lines of Width "x" characters, each ended by CR LF.
QByteArray Lines(int Count, int Width)
{
    // A line costs Width + 2 bytes, so Lines(320, 98) is 32 000 bytes and Lines(65, 999) is 65
    // 065. The limit tests rely on this sum, and the last line has its ending too.
    QByteArray bytes;
    for (int i = 0; i < Count; ++i)
        bytes += QByteArray(Width, 'x') + "\r\n";
    return bytes;
}

// Runs Form modally; Body acts on the shown window.
void RunEditor(TTextEditForm &Form, const std::function<void()> &Body)
{
    // The runner has to be in place before Execute and stay alive until it returns, because its
    // callback stands in for waiting on a user. Body therefore runs inside the Execute call, and
    // the messages it causes can be checked as soon as RunEditor returns.
    TScopedModalRunner runner([&](QDialog &) {
        Form.show();
        Form.activateWindow();
        // An EXPECT, because gtest's ASSERT macros return void and cannot be used in a lambda that
        // returns int. Body still runs if the window never becomes active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
        Body();
        return 1;
    });
    Form.Execute();
}

TEST(OemText, FollowsCodePage850)
{
    // Bytes from the published code page 850 table; "€" and "Ω" are not on the page.
    const QString text = QString::fromUtf8("Aä\r\nöüß ÄÖÜé£µ€Ω@");
    // The length is passed explicitly and matches the 17 text units above: one byte per character,
    // CR and LF included, with "?" for the two characters that have no place on the page.
    const QByteArray expected("A\x84\r\n\x94\x81\xE1 \x8E\x99\x9A\x82\x9C\xE6??@", 17);
    EXPECT_EQ(ToOemText(text), expected);
    // One byte comes out per UTF-16 unit, so a replaced character never shifts the text behind it.
    EXPECT_EQ(ToOemText(text).size(), text.size());
    EXPECT_EQ(ToOemText(QString()), QByteArray());
    // A character beyond the BMP keeps its two text units as two "?".
    EXPECT_EQ(ToOemText(QString::fromUtf8("a\xF0\x9F\x98\x80")), QByteArray("a??"));
}

// gtest builds a new fixture object for each test, so the chooser's answers and the recorded
// messages start afresh. Answers are set before the menu action that uses them, and the messages
// are compared as a whole list, which also catches an extra or repeated box.
class FixTextEditor : public TempFolderTest
{
protected:
    TScriptedFileChooser m_chooser;
    TRecordingResponder m_messages;
};

TEST_F(FixTextEditor, OpensAFileUpToTheLimitWithTheSizeMessage)
{
    // 410 lines of 98 characters (41 000 bytes): 319 lines make 31 900 characters, the 320th
    // reaches 31 998 + 2 = 32 000, the 321st would pass the limit.
    WriteBytes(Path("big.txt"), Lines(410, 98));
    m_chooser.OpenAnswer = Path("big.txt");
    TfmEditFixText form([](const QByteArray &) { return true; });
    RunEditor(form, [&] {
        EXPECT_TRUE(TriggerAction(form.mMain, "mOpenFile"));
        // Loading stops at a line boundary: the line that lands exactly on 32 000 is kept whole,
        // the next is dropped whole, and the part already read stays in the editor.
        EXPECT_EQ(form.Text(), QString::fromLatin1(Lines(320, 98)));
        EXPECT_EQ(form.Text().size(), 32000);
    });
    EXPECT_EQ(m_messages.Texts(), QStringList{"text file too large (<= 32kB), loading aborted."});
    EXPECT_EQ(m_chooser.OpenFilter, "Text file (*.txt) (*.txt);;Any file (*)");
}

TEST_F(FixTextEditor, OpensLaidOut)
{
    TfmEditFixText form([](const QByteArray &) { return true; });
    ExpectOpensLaidOut(form);
}

TEST_F(FixTextEditor, OpensLinesOfAnyEndingAndWindowsText)
{
    // One sample of each ending: a lone LF, CR LF, a lone CR, and a last line with none. The byte
    // FC alone is not valid UTF-8 but is "ü" in the Windows Latin code page, so the load must cope
    // with text that is not UTF-8.
    WriteBytes(Path("mixed.txt"), QByteArray("one\ntwo\r\nthree\rf\xFC"
                                             "nf"));
    m_chooser.OpenAnswer = Path("mixed.txt");
    TfmEditFixText form({});
    RunEditor(form, [&] {
        // Earlier text that the load has to replace, not extend.
        form.SetText("old");
        EXPECT_TRUE(TriggerAction(form.mMain, "mOpenFile"));
        EXPECT_EQ(form.Text(), QString::fromUtf8("one\r\ntwo\r\nthree\r\nfünf\r\n"));
        m_chooser.OpenAnswer = Path("missing.txt");
        // A failed load must leave the text of the previous one untouched; the message is checked
        // after the run.
        EXPECT_TRUE(TriggerAction(form.mMain, "mOpenFile"));
        EXPECT_EQ(form.Text(), QString::fromUtf8("one\r\ntwo\r\nthree\r\nfünf\r\n"));
    });
    EXPECT_EQ(m_messages.Texts(), QStringList{"Error during file load."});
}

TEST_F(FixTextEditor, SavesLinesWithCrLfAndAnEmptyMemoAsAnEmptyFile)
{
    TfmEditFixText form({});
    RunEditor(form, [&] {
        // The answer has no extension; the file is expected as ticker.txt.
        m_chooser.SaveAnswer = Path("ticker");
        // The last line has no ending here, yet the saved file ends with CR LF. The umlauts show
        // that the file is written as UTF-8, unlike the text sent to the stimulator.
        form.SetText(QString::fromUtf8("Look here@Grüße\r\nend"));
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveAsFile"));
        EXPECT_EQ(ReadBytes(Path("ticker.txt")), QString::fromUtf8("Look here@Grüße\r\nend\r\n").toUtf8());

        m_chooser.SaveAnswer = Path("empty.txt");
        // The file starts with contents, so an empty result proves that saving an empty memo
        // truncates it and adds no lone CR LF.
        WriteBytes(Path("empty.txt"), "old contents");
        EXPECT_TRUE(TriggerAction(form.mMain, "mNew"));
        EXPECT_TRUE(form.wEdit->toPlainText().isEmpty());
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveAsFile"));
        EXPECT_EQ(ReadBytes(Path("empty.txt")), QByteArray());

        // A folder that cannot hold the file: the message, and nothing lost.
        WriteBytes(Path("blocked"), "file");
        m_chooser.SaveAnswer = Path("blocked/x.txt");
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveAsFile"));
    });
    EXPECT_EQ(m_messages.Texts(), QStringList{"Error during file save."});
    // The plain file that stood in the folder's place has to survive the failed save.
    EXPECT_EQ(ReadBytes(Path("blocked")), QByteArray("file"));
}

TEST_F(FixTextEditor, SendsTheTextInTheOemPageWhileTheWindowWaits)
{
    QList<QByteArray> sent;
    bool answer = true;
    // The sender needs the form, which does not exist yet while the lambda is being passed to its
    // constructor. The pointer is captured by reference and set before the editor runs; a send
    // before that would dereference null.
    TfmEditFixText *shown = nullptr;
    TfmEditFixText form([&](const QByteArray &Text) {
        sent << Text;
        // These checks run in the middle of the send, the one moment when the window is disabled
        // and the wait panel covers its whole client area.
        EXPECT_FALSE(shown->isEnabled());
        EXPECT_TRUE(shown->paWait->isVisible());
        EXPECT_EQ(shown->paWait->geometry(), shown->rect());
        EXPECT_EQ(shown->paWait->text(), "Please wait - writing text to stimulator...");
        return answer;
    });
    shown = &form;
    RunEditor(form, [&] {
        form.SetText(QString::fromUtf8("Schön@€\r\n"));
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveToStimulator"));
        // Captured by reference, so the same sender now reports failure. The window must be
        // enabled and the panel hidden after a failed send as well.
        answer = false;
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveToStimulator"));
        EXPECT_TRUE(form.isEnabled());
        EXPECT_FALSE(form.paWait->isVisible());
    });
    // Fatal on purpose, since the next line indexes the list. Both attempts must have reached the
    // sender, and the single message below shows that the successful one stays silent.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], QByteArray("Sch\x94n@?\r\n"));
    EXPECT_EQ(m_messages.Texts(), QStringList{"Writing text to stimulator failed."});
}

TEST_F(FixTextEditor, WithoutASenderTheSendFails)
{
    // An empty std::function throws when called, so the form has to test for it and report the
    // same failure as a sender that returns false.
    TfmEditFixText form({});
    RunEditor(form, [&] { EXPECT_TRUE(TriggerAction(form.mMain, "mSaveToStimulator")); });
    EXPECT_EQ(m_messages.Texts(), QStringList{"Writing text to stimulator failed."});
}

TEST_F(FixTextEditor, HelpEditCommandsAndExit)
{
    TfmEditFixText form({});
    EXPECT_EQ(form.windowTitle(), "Edit Fixations-Text");
    EXPECT_EQ(form.mCut->shortcut(), QKeySequence("Ctrl+X"));
    EXPECT_EQ(form.mCopy->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(form.mPaste->shortcut(), QKeySequence("Ctrl+V"));
    EXPECT_EQ(form.mDelete->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(form.mSaveToStimulator->text(), "&Save To Stimulator");
    RunEditor(form, [&] {
        ExpectLaidOut(form);
        // The help text arrives as a message box, which is recorded and compared after the run.
        EXPECT_TRUE(TriggerAction(form.mMain, "mHelp"));
        form.SetText("alpha beta");
        EXPECT_TRUE(TriggerAction(form.mMain, "mSelectAll"));
        EXPECT_TRUE(TriggerAction(form.mMain, "mCopy"));
        EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta");
        // Copying leaves the selection in place, so the delete removes the whole text while the
        // clipboard still holds it for the paste that follows.
        EXPECT_TRUE(TriggerAction(form.mMain, "mDelete"));
        EXPECT_EQ(form.Text(), "");
        EXPECT_TRUE(TriggerAction(form.mMain, "mPaste"));
        EXPECT_EQ(form.Text(), "alpha beta");
        EXPECT_TRUE(TriggerAction(form.mMain, "mSelectAll"));
        EXPECT_TRUE(TriggerAction(form.mMain, "mCut"));
        EXPECT_EQ(form.Text(), "");
        // The short-cut pastes as the menu does.
        form.wEdit->setFocus();
        // The key goes to the edit itself, which needs the focus for the short-cut to apply. The
        // clipboard was filled again by the cut just before.
        QTest::keyClick(form.wEdit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(form.Text(), "alpha beta");
        EXPECT_TRUE(TriggerAction(form.mMain, "mExit"));
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(m_messages.Texts(), QStringList{"The given fixation text will be presented in ticker form.\n\r"
                                              "Paragraphs separated by an @ character will be presented in a "
                                              "random way."});
}

// Adds a temporary ini file to what the fixation tests use, so that the default export folder is a
// known one inside the test's own folder.
class ResultTextEditor : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base has to succeed first, because the paths built below depend on its temporary
        // folder.
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        QDir().mkpath(Path("results"));
        // DefaultDir is where the folder dialog is expected to start; the test for free DFT names
        // checks it.
        m_sys.emplace(&TGeneralData::SysIni, Path("diroduro.ini"),
                      "[CSVExport]\r\nDefaultDir=" + Path("results").toUtf8() + "\r\n");
    }
    void TearDown() override { m_sys.reset(); }

    // Optional because the ini can be set up only inside SetUp, once the temporary folder is
    // there, and has to be released in TearDown.
    std::optional<TScopedConfigIni> m_sys;
    TScriptedFileChooser m_chooser;
    TRecordingResponder m_messages;
};

TEST_F(ResultTextEditor, OpensUpToItsLimitWithItsMessage)
{
    // 70 lines of 999 characters (70 070): 64 lines make 64 064 characters, the 65th reaches
    // 65 063 + 2, the 66th (66 064) would pass 65 500.
    WriteBytes(Path("dft.txt"), Lines(70, 999));
    m_chooser.OpenAnswer = Path("dft.txt");
    TfmEditNL form;
    RunEditor(form, [&] {
        EXPECT_TRUE(TriggerAction(form.mMain, "mOpenFile"));
        EXPECT_EQ(form.Text(), QString::fromLatin1(Lines(65, 999)));
        m_chooser.OpenAnswer = Path("none.txt");
        EXPECT_TRUE(TriggerAction(form.mMain, "mOpenFile"));
    });
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The order matters too: first the oversized file, then the missing one.
    EXPECT_EQ(m_messages.Texts(),
              (QStringList{"The maximum file size exceded (64KB)! Loading aborted.", "ERROR: The file cannot load."}));
}

TEST_F(ResultTextEditor, HasNoShortCutsHelpOrWaitPanel)
{
    TfmEditNL form;
    EXPECT_EQ(form.windowTitle(), "Edit Fixations-Text");
    EXPECT_EQ(form.mSaveToStimulator->text(), "&Save To Drive \"A\"");
    for (QAction *a : {form.mCut, form.mCopy, form.mPaste, form.mDelete})
        EXPECT_TRUE(a->shortcut().isEmpty());
    // Looked up by object name, as the menu helper does, so a null result means that the item was
    // not created at all.
    EXPECT_EQ(form.findChild<QAction *>("mHelp"), nullptr);
    EXPECT_EQ(form.findChild<QWidget *>("paWait"), nullptr);
    form.SetText("x");
    ExpectLaidOut(form);
}

TEST_F(ResultTextEditor, SavesAsInOnePieceReplacingTheFile)
{
    WriteBytes(Path("out.txt"), "an older and longer text");
    m_chooser.SaveAnswer = Path("out.txt");
    TfmEditNL form;
    RunEditor(form, [&] {
        form.SetText(QString::fromUtf8("Ring 1: 12.5 nV/deg²\r\nRing 2"));
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveAsFile"));
    });
    // The last line stays without CR LF: this editor writes the text as it stands, where the
    // fixation editor ends every line.
    EXPECT_EQ(ReadBytes(Path("out.txt")), QString::fromUtf8("Ring 1: 12.5 nV/deg²\r\nRing 2").toUtf8());
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(ResultTextEditor, DropsTheTextIntoTheFirstFreeDftName)
{
    WriteBytes(Path("results/DFT1.TXT"), "first");
    // Lower case on purpose: on a case-sensitive file system DFT2.TXT would look free, but the
    // name must count as taken, which makes DFT3.TXT the first free one.
    WriteBytes(Path("results/dft2.txt"), "second");
    // One answer for two dialogs: the first send uses it up and the second is treated as
    // cancelled.
    m_chooser.FolderAnswers = QStringList{Path("results")};
    TfmEditNL form;
    RunEditor(form, [&] {
        form.SetText("N1 P1\r\n");
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveToStimulator"));
        EXPECT_TRUE(form.isEnabled());
        // A cancelled folder dialog writes nothing.
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveToStimulator"));
    });
    EXPECT_EQ(m_chooser.FolderTitles, (QStringList{"Select directory", "Select directory"}));
    EXPECT_EQ(m_chooser.FolderStarts, (QStringList{Path("results"), Path("results")}));
    EXPECT_EQ(ReadBytes(Path("results/DFT3.TXT")), QByteArray("N1 P1\r\n"));
    EXPECT_EQ(ReadBytes(Path("results/DFT1.TXT")), QByteArray("first"));
    EXPECT_EQ(ReadBytes(Path("results/dft2.txt")), QByteArray("second"));
    // A single message for two sends: cancelling is silent.
    EXPECT_EQ(m_messages.Texts(), QStringList{"Save to File \"" + Path("results/DFT3.TXT") + "\" successfull."});
    EXPECT_EQ(QDir(Path("results")).entryList(QDir::Files).size(), 3);
}

TEST_F(ResultTextEditor, AFolderThatCannotHoldTheFileGivesTheCreationMessage)
{
    WriteBytes(Path("blocked"), "file");
    // The chosen folder lies below a plain file, so nothing can be created there. No DFT name is
    // found taken either, hence DFT1.TXT in the message.
    m_chooser.FolderAnswers = QStringList{Path("blocked/drive")};
    TfmEditNL form;
    RunEditor(form, [&] {
        form.SetText("text");
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveToStimulator"));
        EXPECT_TRUE(form.isEnabled());
    });
    ASSERT_EQ(m_messages.Texts().size(), 1);
    const QString prefix = "ERROR: Cannot Create File " + Path("blocked/drive/DFT1.TXT") + kCrLf;
    EXPECT_TRUE(m_messages.Texts()[0].startsWith(prefix)) << m_messages.Texts()[0].toStdString();
    // The system's own reason follows the prefix. Its wording differs between platforms, so the
    // test asks only that there is some.
    EXPECT_GT(m_messages.Texts()[0].size(), prefix.size());
    EXPECT_EQ(ReadBytes(Path("blocked")), QByteArray("file"));
}

TEST_F(ResultTextEditor, WithEveryNumberTakenNothingIsWritten)
{
    for (int n = 1; n <= 9999; ++n) {
        // The file is closed when f goes out of scope, so the loop does not hold thousands of
        // handles open. The files stay empty, which makes any later write to them visible.
        QFile f(Path("results/DFT%1.TXT").arg(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    m_chooser.FolderAnswers = QStringList{Path("results")};
    TfmEditNL form;
    RunEditor(form, [&] {
        form.SetText("text");
        EXPECT_TRUE(TriggerAction(form.mMain, "mSaveToStimulator"));
    });
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(m_messages.Texts()[0].contains("DFT9999.TXT")) << m_messages.Texts()[0].toStdString();
    EXPECT_EQ(QFileInfo(Path("results/DFT9999.TXT")).size(), 0);
    // The count would be 10 000 if the search went on past the last number.
    EXPECT_EQ(QDir(Path("results")).entryList(QDir::Files).size(), 9999);
}

// Takes Capacity bytes, then refuses every write (Fail) or takes nothing more.
class TFullDevice : public QIODevice
{
public:
    // The device opens itself, because QIODevice refuses to write while it is closed.
    TFullDevice(qint64 Capacity, bool Fail) : FCapacity(Capacity), FFail(Fail) { open(QIODevice::WriteOnly); }
    QByteArray Written;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Accepts what still fits and reports that amount, so a caller sees a short write before the
    // refusal. With capacity 5 and ten bytes, the first call takes "01234" and the next one finds
    // no room.
    qint64 writeData(const char *Data, qint64 Size) override
    {
        const qint64 room = FCapacity - Written.size();
        if (room <= 0) {
            // Zero is not an error and sets no error string, so a caller that simply retries until
            // everything is written would loop forever.
            if (!FFail) return 0;
            setErrorString("No space left on device");
            return -1;
        }
        const qint64 taken = std::min(room, Size);
        Written.append(Data, taken);
        return taken;
    }

private:
    qint64 FCapacity;
    bool FFail;
};

TEST(ResultTextWrite, AShortWriteNamesTheFileAndTheReason)
{
    // The expected reason is set only once the room is used up, so the function must try again
    // after the short write of five bytes to learn it.
    TFullDevice failing(5, true);
    EXPECT_EQ(WriteFailureText("/tmp/DFT1.TXT", failing, "0123456789"),
              "ERROR: Cannot Write to File /tmp/DFT1.TXT\r\nNo space left on device");
    EXPECT_EQ(failing.Written, "01234");
    // Here the device gives no reason, and the message falls back to a guess of its own.
    TFullDevice full(3, false);
    EXPECT_EQ(WriteFailureText("/tmp/DFT1.TXT", full, "0123456789"),
              "ERROR: Cannot Write to File /tmp/DFT1.TXT\r\nDisk full?");
    TFullDevice roomy(100, true);
    // An empty result means that everything was written.
    EXPECT_EQ(WriteFailureText("x", roomy, "0123456789"), QString());
    EXPECT_EQ(roomy.Written, "0123456789");
}

} // namespace
