/*
 * Works the log window and the level dialog as an operator would, by clicking their buttons and
 * reading their widgets. A kept line goes into DebugLog() and, once the main form is ready, also
 * into the window's memo, so many checks compare the two line by line. The level dialog is modal
 * and blocks its caller, so its answer has to be arranged with WhenLevelDialogShows() before the
 * click or call that opens it.
 */
#include "common/tests/log_fixture.h"

#include "common/log/debug_form.h"
#include "common/log/sel_debug_form.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {
// Splitting an empty text would give one empty line, so an empty memo is turned into an empty list
// to equal an empty log.
QStringList MemoLines(const TfmDebug *window)
{
    const QString text = window->mmDebug->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Runs `answer` on the level dialog once its modal loop runs; the answer must close it.
void WhenLevelDialogShows(std::function<void(TfmSelDebug *)> answer)
{
    // Lives on the heap because it must outlast this function: it fires only when an event loop
    // runs, which is the one of the dialog opened later.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto *dialog = qobject_cast<TfmSelDebug *>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, so the dialog is answered once. The timer is deleted
            // later because its own signal is still being handled here.
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

// Finds a box by its level bit, not its position. Bits without a box, such as 0x4, give null, and
// the callers use the result unchecked.
QCheckBox *BoxFor(TfmSelDebug *dialog, int bit)
{
    for (QCheckBox *box : dialog->CheckBoxes)
        if (box->property("Tag").toInt() == bit) return box;
    return nullptr;
}
} // namespace

class LogWindowTest : public LogFixture
{
};

TEST_F(LogWindowTest, OpensWithTheFirstLineAfterTheStartWindow)
{
    GeneralData().LogMask = 0x100;
    WriteDebugLine(0x100, QStringLiteral("during start-up"));
    // Mask and hook would allow a window already, but until the main form is ready the line is
    // only kept in memory.
    EXPECT_EQ(LogWindow(), nullptr);
    ASSERT_EQ(DebugLog().last(), QStringLiteral("13:04:05:678 SBC: during start-up"));

    SetLogMainFormReady(true);
    WriteDebugLine(0x100, QStringLiteral("shown"));
    TfmDebug *window = LogWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Logging Trace"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->btnSysInfo->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Opening the window started the log afresh.
    EXPECT_FALSE(DebugLog().contains(QStringLiteral("13:04:05:678 SBC: during start-up")));
    EXPECT_EQ(DebugLog().first(), QString(80, QLatin1Char('*')));
    EXPECT_EQ(DebugLog().last(), QStringLiteral("13:04:05:678 SBC: shown"));
    EXPECT_EQ(MemoLines(window), DebugLog());

    // A second line goes to the same window.
    WriteDebugLine(0x100, QStringLiteral("again"));
    EXPECT_EQ(LogWindow(), window);
    EXPECT_EQ(MemoLines(window), DebugLog());
}

TEST_F(LogWindowTest, MemoClearedByTheOperatorIsRefilledFromTheLog)
{
    GeneralData().LogMask = 0x100;
    SetLogMainFormReady(true);
    WriteDebugLine(0x100, QStringLiteral("one"));
    TfmDebug *window = LogWindow();
    ASSERT_NE(window, nullptr);
    // Empties only the widget; the log still holds its lines. The next write must therefore put
    // the whole log back into the memo and not just the new line.
    window->mmDebug->clear();
    const qsizetype kept = DebugLog().size();
    WriteDebugLine(0x100, QStringLiteral("two"));
    EXPECT_EQ(DebugLog().size(), kept + 1);
    EXPECT_EQ(MemoLines(window), DebugLog());
    EXPECT_EQ(MemoLines(window).last(), QStringLiteral("13:04:05:678 SBC: two"));
}

TEST_F(LogWindowTest, KeepsItsPlaceAndSavesTheLogWhenDestroyed)
{
    OpenConfig("", "[DebWin]\nLeft=40\nTop=50\nWidth=610\nHeight=330\n");
    GeneralData().LogMask = 0x100;
    SetLogMainFormReady(true);
    WriteDebugLine(0x100, QStringLiteral("last words"));
    TfmDebug *window = LogWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(610, 330));
    // Changes the size after it was read from the ini, so the 500 and 280 found later can only
    // come from the window's own writing.
    window->resize(500, 280);

    // Destroying the window is what saves the log, stores its place and sets the mask to 0. The
    // local pointer must not be used after this.
    delete window;
    EXPECT_EQ(LogWindow(), nullptr);
    EXPECT_EQ(GeneralData().LogMask, 0);
    TExtInifile *ini = GeneralData().SysIni;
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("DebWin"), QStringLiteral("Width"), 0), 500);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("DebWin"), QStringLiteral("Height"), 0), 280);
    // Only the presence of Left and Top is checked, since the desktop may place the window
    // elsewhere than asked.
    EXPECT_TRUE(ini->ValueExists(QStringLiteral("DebWin"), QStringLiteral("Left")));
    EXPECT_TRUE(ini->ValueExists(QStringLiteral("DebWin"), QStringLiteral("Top")));
    ASSERT_EQ(LogFiles().size(), 1);
    EXPECT_EQ(LogFileLines(LogFiles().first()).last(), QStringLiteral("13:04:05:678 SBC: last words"));

    // Logging has stopped for the rest of the run.
    WriteDebugLine(0x100, QStringLiteral("after"));
    EXPECT_TRUE(DebugLog().isEmpty());
    EXPECT_EQ(LogWindow(), nullptr);
}

TEST_F(LogWindowTest, ButtonsIncludeClearAndSave)
{
    OpenConfig("[Information]\nStimVersion=S1\n", "[Basics]\nMenuVersion=V1\n");
    GeneralData().LogMask = 0x100;
    SetLogMainFormReady(true);
    WriteDebugLine(0x100, QStringLiteral("x"));
    TfmDebug *window = LogWindow();
    ASSERT_NE(window, nullptr);

    window->btnInclCfg->click();
    EXPECT_FALSE(window->btnInclCfg->isEnabled());
    EXPECT_TRUE(DebugLog().contains(QStringLiteral("Included app-ini file: controls.ini")));
    EXPECT_TRUE(DebugLog().contains(QStringLiteral("Included: SIRO system configuration file")));
    EXPECT_EQ(MemoLines(window), DebugLog());
    window->btnSysInfo->click();
    EXPECT_FALSE(window->btnSysInfo->isEnabled());
    EXPECT_EQ(MemoLines(window), DebugLog());

    window->btnSaveDeb->click();
    EXPECT_EQ(LogFiles().size(), 1);
    EXPECT_TRUE(DebugLog().isEmpty());

    WriteDebugLine(0x100, QStringLiteral("y"));
    // Clearing also forgets what was already included: both include buttons become usable again
    // and the next line brings the dump with it.
    window->btnClear->click();
    EXPECT_TRUE(DebugLog().isEmpty());
    EXPECT_EQ(window->MemoLineCount(), 0);
    EXPECT_TRUE(window->btnInclCfg->isEnabled());
    EXPECT_TRUE(window->btnSysInfo->isEnabled());
    // After the clear the next line brings the dump back.
    WriteDebugLine(0x100, QStringLiteral("z"));
    EXPECT_TRUE(DebugLog().contains(QStringLiteral("SIRO System configuration:")));
}

TEST_F(LogWindowTest, FailedSaveIsShownAndTheLogKept)
{
    const QString blocker = Dir() + QStringLiteral("/plain-file");
    WriteBytes(blocker, "x");
    SetLogBaseFolder(blocker);
    GeneralData().LogMask = 0x100;
    SetLogMainFormReady(true);
    WriteDebugLine(0x100, QStringLiteral("x"));
    ASSERT_NE(LogWindow(), nullptr);
    // Must exist before the click, so that it receives the error message and the test can read its
    // text.
    TRecordingResponder responder;
    LogWindow()->btnSaveDeb->click();
    ASSERT_EQ(responder.Requests().size(), 1);
    EXPECT_TRUE(responder.Texts().first().contains(blocker + QStringLiteral("/logs")));
    EXPECT_EQ(DebugLog().last(), QStringLiteral("13:04:05:678 SBC: x"));
}

TEST_F(LogWindowTest, EditorSavesTheMemoAsTraceAndOpensIt)
{
    GeneralData().LogMask = 0x100;
    SetLogMainFormReady(true);
    WriteDebugLine(0x100, QStringLiteral("traced"));
    TfmDebug *window = LogWindow();
    ASSERT_NE(window, nullptr);
    // This line goes into the memo but not into DebugLog(), which shows that the trace file is
    // written from the memo.
    window->mmDebug->appendPlainText(QStringLiteral("typed by the operator"));
    window->btnEditor->click();
    const QString trace = Dir() + QStringLiteral("/_trace.log");
    EXPECT_EQ(m_opened, QStringList{trace});
    EXPECT_EQ(ReadLines(trace), MemoLines(window));
    EXPECT_EQ(ReadLines(trace).last(), QStringLiteral("typed by the operator"));
}

TEST_F(LogWindowTest, LevelButtonChangesTheMaskForTheRun)
{
    OpenConfig("", "[Controls]\nLogLevel=$00000100\n");
    GeneralData().LogMask = 0x100;
    SetLogMainFormReady(true);
    WriteDebugLine(0x100, QStringLiteral("x"));
    TfmDebug *window = LogWindow();
    ASSERT_NE(window, nullptr);

    // Arranged before the click, because Button2 does not return until the dialog is closed.
    // Ticking 0x800 on top of 0x100 gives 0x900.
    WhenLevelDialogShows([](TfmSelDebug *dialog) {
        BoxFor(dialog, 0x800)->setChecked(true);
        dialog->btnOK->click();
    });
    window->Button2->click();
    EXPECT_EQ(GeneralData().LogMask, 0x900);
    const QString level = QStringLiteral("Loglevel  : 0x00000900 (SBC DBS )");
    const QStringList memo = MemoLines(window);
    ASSERT_GE(memo.size(), 2);
    EXPECT_EQ(memo.mid(memo.size() - 2), (QStringList{QStringLiteral("Logging changed to new value:"), level}));
    EXPECT_EQ(DebugLog().last(), level);
    // The ini keeps its old value, so the new level holds for this run only.
    EXPECT_EQ(GeneralData().SysIni->ReadString(QStringLiteral("Controls"), QStringLiteral("LogLevel"), QString()),
              QStringLiteral("$00000100"));

    // Cancel leaves everything as it was.
    WhenLevelDialogShows([](TfmSelDebug *dialog) {
        dialog->btnClear->click();
        dialog->btnCancel->click();
    });
    // Counted before the dialog opens: a cancelled change must not add the "Logging changed" lines
    // either.
    const qsizetype memoLines = window->MemoLineCount();
    window->Button2->click();
    EXPECT_EQ(GeneralData().LogMask, 0x900);
    EXPECT_EQ(window->MemoLineCount(), memoLines);
}

class SelDebugTest : public LogFixture
{
};

TEST_F(SelDebugTest, OneBoxPerNamedLevel)
{
    TfmSelDebug dialog;
    // Has to be set before show(), because the boxes take their ticks from it when they are made.
    dialog.Mask = 0x1100 | 0x10;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set logging level"));
    EXPECT_TRUE(dialog.btnClear->isDefault());
    dialog.show();

    // The order of the entries is the order of the boxes from top to bottom. Levels 0x4 and 0x8
    // are left out because they have no box.
    struct Box
    {
        int bit;
        const char *caption;
    } expected[] = {
        {0x1, "Include control files before save"},
        {0x2, "Include system info before save"},
        {0x10, "Silent debug (no window)"},
        {0x100, "Stimulator PC communication"},
        {0x200, "Ganzfeld G380"},
        {0x400, "Data acquisition"},
        {0x800, "Database events"},
        {0x1000, "Device control"},
        {0x2000, "Device control (details)"},
        {0x4000, "VCP control"},
        {0x8000, "Workflow commands"},
        {0x10000, "Workflow details"},
        {0x20000, "Serial byte stream"},
        {0x40000, "Video control"},
        {0x80000, "SEP device"},
        {0x100000, "AEP device"},
        {0x200000, "Nidlux device"},
        {0x400000, "Darkadaptometer"},
        {0x800000, "LED st\u00edmulator"},
        {0x1000000, "Translations"},
        {0x2000000, "Print system"},
    };
    const int count = int(std::size(expected));
    ASSERT_EQ(dialog.CheckBoxes.size(), count);
    for (int n = 0; n < count; ++n) {
        const QCheckBox *box = dialog.CheckBoxes[n];
        EXPECT_EQ(box->property("Tag").toInt(), expected[n].bit) << n;
        EXPECT_EQ(box->text(), QString::fromUtf8(expected[n].caption)) << n;
        EXPECT_EQ(box->isChecked(), expected[n].bit == 0x10 || expected[n].bit == 0x100 || expected[n].bit == 0x1000)
            << n;
        EXPECT_EQ(box->geometry().left(), 16) << n;
        // Rows are 24 pixels apart and the first starts at 24 * 1 - 19 = 5, the second at 29 and
        // the last, with n = 20, at 485.
        EXPECT_EQ(box->geometry().top(), 24 * (n + 1) - 19) << n;
        EXPECT_EQ(box->geometry().width(), dialog.width() - 30) << n;
    }
    EXPECT_EQ(dialog.CheckBoxes[3]->toolTip(), QStringLiteral("Code = $00000100 (hex) = 256"));
    EXPECT_EQ(dialog.CheckBoxes[20]->toolTip(), QStringLiteral("Code = $02000000 (hex) = 33554432"));
    // The height follows the number of boxes: 21 of them need 24 * 21 + 34 = 538 pixels above the
    // bottom panel.
    EXPECT_EQ(dialog.height(), dialog.pnlBottom->height() + 24 * count + 34);

    // A second show makes no second set of boxes.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.CheckBoxes.size(), count);
}

TEST_F(SelDebugTest, OkKeepsBitsWithoutABox)
{
    TfmSelDebug dialog;
    // 0x4, 0x8 and 0x4000000 have no box, so the operator can neither see nor change them here.
    dialog.Mask = 0x1100 | 0x4 | 0x8 | 0x4000000;
    dialog.show();
    dialog.btnClear->click();
    for (const QCheckBox *box : dialog.CheckBoxes)
        EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(dialog.Mask, 0x1100 | 0x4 | 0x8 | 0x4000000); // nothing changes before OK
    BoxFor(&dialog, 0x200)->setChecked(true);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The boxes replace only their own bits: 0x100 and 0x1000 were cleared and 0x200 ticked, while
    // the three bits without a box come through unchanged.
    EXPECT_EQ(dialog.Mask, 0x200 | 0x4 | 0x8 | 0x4000000);
}

TEST_F(SelDebugTest, SelectLogLevelReturnsTheEditedMaskOrTheOldOne)
{
    WhenLevelDialogShows([](TfmSelDebug *dialog) {
        BoxFor(dialog, 0x100)->setChecked(false);
        BoxFor(dialog, 0x2000000)->setChecked(true);
        dialog->btnOK->click();
    });
    // Starting from 0x1104, unticking 0x100 leaves 0x1004, and ticking 0x2000000 makes it
    // 0x2001004; 0x4 survives without a box.
    EXPECT_EQ(SelectLogLevel(0x1100 | 0x4), 0x2001000 | 0x4);

    WhenLevelDialogShows([](TfmSelDebug *dialog) {
        dialog->btnClear->click();
        dialog->btnCancel->click();
    });
    // The boxes were cleared before Cancel, yet the mask passed in comes back unchanged.
    EXPECT_EQ(SelectLogLevel(0x1100), 0x1100);
}
