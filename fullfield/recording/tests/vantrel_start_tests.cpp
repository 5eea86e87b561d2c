/*
 * Checks the program's start and end without a stimulation computer: the windows and files it
 * makes, the switches and ini keys it obeys, the questions it asks on closing. It also feeds
 * stimulator messages straight into the session and checks keys on the recording page. SetUp only
 * lays out the configuration; each test calls Launch itself, so it can write files or choose
 * switches before. Tests that start the program again call Finish in between, and read the keys
 * written on closing only after it.
 */
#include "common/config/app_terminate.h"
#include "common/ini/ini_file.h"
#include "fullfield/model/dialogs/val_def_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "platform/testkit/files.h"
#include "platform/testkit/wait_until.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class VantrelStart : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
    }

    // The boxes whose text starts with Start.
    QStringList BoxesStarting(const QString &Start) const
    {
        // The text is escaped and anchored, so punctuation in it is taken literally and a box that
        // merely contains it does not count.
        return Boxes().filter(QRegularExpression(u'^' + QRegularExpression::escape(Start)));
    }

    QString IniValue(const QString &File, const QString &Section, const QString &Key) const
    {
        const TIniFile ini(File);
        return ini.ReadString(Section, Key, QStringLiteral("<none>"));
    }
};
} // namespace

TEST_F(VantrelStart, OpensOnTheProgramSelectorAndHidesTheAboutWindow)
{
    Launch();
    ASSERT_TRUE(m_program->Port());
    EXPECT_FALSE(m_program->Terminated());
    // The About window shows while the others are made, and is the main window's start-up window.
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(Main().Ready());
    EXPECT_EQ(Port().Forms().Main, &Main());
    EXPECT_EQ(Port().Forms().AmplGui, m_program->AmplGui());
    EXPECT_TRUE(Port().isVisible());
    EXPECT_TRUE(Port().WindowState().FCreateDone);
    EXPECT_EQ(Child<QTabWidget>(Port(), "pcPort")->currentWidget(), Child<QWidget>(Port(), "tsMainMenu"));
    EXPECT_EQ(Child<QTabWidget>(Port(), "pcPort")->tabText(0), QStringLiteral("Program Selector"));
    for (int n = 0; n < TfmPort::kStatusPanelCount; ++n)
        EXPECT_TRUE(Port().findChild<QWidget *>(QStringLiteral("sbStatusPanel%1").arg(n))) << n;

    // The timer's handler is called directly instead of waiting for it to fire.
    Invoke(&Main(), "TimerTimer");
    EXPECT_FALSE(Main().isVisible());
    // isHidden() asks about the button's own state. isVisible() would be false here in any case,
    // because its window has just been hidden.
    EXPECT_FALSE(Main().btnOk->isHidden());
    // Shown again by the system, it vanishes on the next tick.
    Main().show();
    EXPECT_FALSE(Main().SplashMode());
    Invoke(&Main(), "TimerTimer");
    EXPECT_FALSE(Main().isVisible());
}

// The start shows none of the database dialogs nor the value-definition dialog, so it does not
// make them; each is made when first asked for, and once.
TEST_F(VantrelStart, DialogsNobodyShowsAtStartAreMadeOnFirstUse)
{
    Launch();
    ASSERT_TRUE(m_program->Port());
    // Counts by object name among all top-level widgets, shown or not, so a dialog that was made
    // but never shown is found too.
    const auto existing = [](const char *Name) {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            count += w->objectName() == QLatin1String(Name) ? 1 : 0;
        return count;
    };
    for (const char *name : {"fmValDef", "fmDBMsg", "fmDBRead", "fmDBWrite"})
        EXPECT_EQ(existing(name), 0) << name;
    EXPECT_EQ(existing("fmAmplGui"), 1);
    TfmValDef &valDef = m_program->ValDef();
    EXPECT_EQ(valDef.objectName(), QStringLiteral("fmValDef"));
    // The second call must return the same object; the count of 1 below shows that no further one
    // was made beside it.
    EXPECT_EQ(&m_program->ValDef(), &valDef);
    EXPECT_EQ(existing("fmValDef"), 1);
}

TEST_F(VantrelStart, WritesTheStimulatorProgramAtEveryStart)
{
    const QString file = Prog + QStringLiteral("/Stim/Lorvex.exe");
    const QByteArray embedded = ReadBytes(QStringLiteral(LORVEX_RESOURCE));
    // Guards the comparisons below: if the resource could not be read, two empty byte arrays would
    // compare equal.
    ASSERT_GT(embedded.size(), 10000);
    Launch();
    EXPECT_EQ(ReadBytes(file), embedded);
    // Octal: the owner may read and write, everyone else only read.
    EXPECT_EQ(FileMode(file), 0644);
    Finish();
    // The file now exists with other content, so the second start must replace it and not just
    // fill in a missing one.
    WriteBytes(file, QByteArray("an older stimulator program"));
    Launch();
    EXPECT_EQ(ReadBytes(file), embedded);
}

TEST_F(VantrelStart, WithoutAStimulationComputerNothingIsOpenedNorAsked)
{
    Launch();
    Finish();
    // The first start made the database; the second has nothing to tell but the database's own
    // question for a password, which it asks until one is set.
    ClearBoxes();
    Launch();
    QStringList boxes = Boxes();
    boxes.removeIf([](const QString &Text) { return Text.startsWith(QLatin1String("To protect database contents")); });
    EXPECT_EQ(boxes, QStringList()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Port().SyncLink());
    EXPECT_FALSE(Port().OldLink());
    EXPECT_FALSE(Port().Session().IsStimOffline());
    EXPECT_EQ(Port().Session().GetStimMessageCount(), 0);
    // With no link the command is refused by its return value; the session stays usable and the
    // run state idle.
    EXPECT_FALSE(Port().Session().SendStimCommand(0xF0, 0xF0, 300, 0, nullptr));
    EXPECT_EQ(Port().RunState(), rsIdle);
    EXPECT_EQ(Port().StatusText(2), QStringLiteral("Idle"));
    // The initialisation of the stimulator stays pending, as there is none to carry it out on.
    EXPECT_TRUE(Port().Session().FStimInitPending);
    EXPECT_TRUE(Port().DatabaseOpen());
    EXPECT_TRUE(QFileInfo(Prog + QStringLiteral("/STDPROGS")).isDir());
    // The database's own folder of stored programs, however it is spelt.
    EXPECT_TRUE(QFileInfo(Port().WindowState().FDBProgramDir).isDir());
    EXPECT_EQ(QFileInfo(Port().WindowState().FDBProgramDir).absolutePath(), Prog);
    EXPECT_EQ(QFileInfo(Port().WindowState().FDBProgramDir).fileName().toUpper(), QStringLiteral("DBPROGS"));
    // This path is compared with its closing slash, unlike the folders above.
    EXPECT_EQ(Port().WindowState().FProgramDir, Prog + QStringLiteral("/PROGRAMS/"));
}

TEST_F(VantrelStart, EachUnknownSwitchGivesOneBox)
{
    Launch({QStringLiteral("iscev_erg"), QStringLiteral("zqslo"), QStringLiteral("Lock"), QStringLiteral("-x"),
            QStringLiteral("hra2")});
    // The whole list is compared, so the order and the number of boxes count: of the five switches
    // two are unknown, and the other three show up as flags below.
    EXPECT_EQ(BoxesStarting(QStringLiteral("Unknon program parameter: ")),
              (QStringList{QStringLiteral("Unknon program parameter: iscev_erg"),
                           QStringLiteral("Unknon program parameter: -x")}));
    // The test screen is 1280 x 1024, high enough for the scanning-laser option.
    const TProgramSwitches &switches = ProgramSwitches();
    EXPECT_TRUE(switches.ZQSLO);
    EXPECT_TRUE(switches.LockedMode);
    EXPECT_TRUE(switches.HRA2);
    EXPECT_FALSE(switches.Visucam);
    // Without SyncVersion the old format is used.
    EXPECT_TRUE(switches.OldMsgFormat);
    // The hra2 switch also shows in the window, as the caption of this check box.
    EXPECT_EQ(Child<QCheckBox>(Port(), "cbVisucam")->text(), QStringLiteral("HRAII Image"));
}

TEST_F(VantrelStart, QuittingAsksTwiceAndWritesTheClosingKeys)
{
    Launch();
    // Three attempts follow: cancelled at the first question, cancelled at the second, then
    // carried through.
    Answer(QStringLiteral("Do you really want to quit?"), mrCancel);
    EXPECT_FALSE(Port().close());
    EXPECT_TRUE(Port().isVisible());

    Answer(QStringLiteral("Do you really want to quit?"), mrOk);
    Answer(QStringLiteral("Exam. data not written to database, save first?"), mrCancel);
    // A record that is not empty brings up the question about saving.
    Port().Record()->Empty = false;
    EXPECT_FALSE(Port().close());
    // Cancelling at the second question must leave the program running, although quitting was
    // already confirmed.
    EXPECT_FALSE(ApplicationTerminated());

    ClearBoxes();
    // Only the answer about saving changes; the one to the first question stays mrOk from above.
    // mrNo closes without saving, where mrCancel kept the window open.
    Answer(QStringLiteral("Exam. data not written to database, save first?"), mrNo);
    EXPECT_TRUE(Port().close());
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("Do you really want to quit?"),
                                    QStringLiteral("Exam. data not written to database, save first?")}));
    EXPECT_TRUE(ApplicationTerminated());
    // The keys are read after the program has ended, so that what it writes on its way out is
    // included.
    Finish();
    EXPECT_EQ(IniValue(ProgIniPath(), QStringLiteral("Controls"), QStringLiteral("ReplaceProgram")),
              QStringLiteral("0"));
    EXPECT_EQ(IniValue(ProgIniPath(), QStringLiteral("Settings"), QStringLiteral("FullScreen")), QStringLiteral("0"));
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("ZQSLO"), QStringLiteral("LastPat")), QStringLiteral("0"));
}

TEST_F(VantrelStart, ResizeSnapsToTheSmallestSize)
{
    Launch();
    Port().resize(800, 600);
    // The correction may come after resize() has returned, so the size is waited for and not read
    // at once.
    EXPECT_TRUE(WaitUntil([this] { return Port().size() == QSize(1024, 768); }, 2000))
        << Port().width() << "x" << Port().height();
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Form resize to 1024/768")));
}

TEST_F(VantrelStart, StartUpKeysOfTheProgramIniAct)
{
    struct TCase
    {
        QString ProgIni;
        bool On;
    };
    // One round has every key set, the other has an empty ini, so each check below is made in both
    // directions and the defaults are covered as well.
    const TCase cases[] = {
        {QStringLiteral("[Controls]\nInvertFilter=1\nReverseCols=1\nManualRedlight=1\nHideDSP=1\nNoDCinBio=1\n"
                        "AllBio=1\nSplitRecWin=1\nForcePupilSize=1\nCopyClpbrd=1\nControlsVisible=1\n"
                        "ShowNormalTab=1\n"),
         true},
        // Absent keys: dark backgrounds, the maintenance tab hidden, nothing checked.
        {QString(), false},
    };
    for (const TCase &c : cases) {
        // Written before Launch, because these keys are to act at the start.
        WriteText(ProgIniPath(), c.ProgIni);
        Launch();
        TfmPort &port = Port();
        // InvertFilter decides whether the filter list has an entry "Invert": exactly one, or
        // none.
        EXPECT_EQ(Child<QListWidget>(port, "lbFilters")->findItems(QStringLiteral("Invert"), Qt::MatchExactly).size(),
                  c.On ? 1 : 0);
        for (QCheckBox *box : {Child<QCheckBox>(port, "cbBOW"), Child<QCheckBox>(port, "cbManualRedlight"),
                               Child<QCheckBox>(port, "cbNoDSP"), Child<QCheckBox>(port, "cbNoBioDC"),
                               Child<QCheckBox>(port, "cbBioPlusEval"), Child<QCheckBox>(port, "cbSplitRecWin"),
                               Child<QCheckBox>(port, "cbForcePupilSize"), Child<QCheckBox>(port, "cbCpyClpBrd")})
            EXPECT_EQ(box->isChecked(), c.On) << box->objectName().toStdString();
        EXPECT_EQ(Child<QPushButton>(port, "btnCpyRes")->isHidden(), !c.On);
        // HideDSP works the other way round from the keys about it: set, it hides this label and
        // the filter box, so isHidden() equals c.On here and !c.On for the button and the table.
        EXPECT_EQ(Child<QLabel>(port, "lbDSP")->isHidden(), c.On);
        EXPECT_EQ(Child<QComboBox>(port, "cbDSPFilters")->isHidden(), c.On);
        EXPECT_EQ(Child<QTableWidget>(port, "sgNormalData")->isHidden(), !c.On);
        // The tab is looked up by its page, so the check does not depend on the order of the tabs.
        EXPECT_EQ(Child<QTabWidget>(port, "pcCtrls")
                      ->isTabVisible(Child<QTabWidget>(port, "pcCtrls")->indexOf(Child<QWidget>(port, "tsMaintain"))),
                  c.On);
        // Hidden in both rounds, whatever the ini says.
        EXPECT_TRUE(Child<QPushButton>(port, "btnNewTest")->isHidden());
        // Ends this round's program, so the next Launch reads the other ini; port must not be used
        // after it.
        Finish();
    }
}

TEST_F(VantrelStart, StimulatorRepliesReachTheStatusBarAndTheLog)
{
    Launch();
    TfmPort &port = Port();
    struct TCase
    {
        uint8_t Command;
        QByteArray Data;
        QString Log;
        QString Panel0;
    };
    // An unlisted command is reported with its code and two data bytes in hex: 0x77 with 01 02
    // gives "CMD 77, 01/02". Errors go to the log and to panel 0, while 0xF3 and 0xF4 reach the
    // log only. The length 6 for "ready" includes its closing zero, which must not show up in the
    // log.
    const TCase cases[] = {
        {0xF1, QByteArray(1, '\x0C'), QStringLiteral("System Error: 0C"), QStringLiteral("System Error: 0C")},
        {0xF3, QByteArray("ready\0", 6), QStringLiteral("Info: ready"), QString()},
        {0xF4, QByteArray(), QStringLiteral("back to main loop...."), QString()},
        {0x77, QByteArray("\x01\x02", 2), QStringLiteral("System error: CMD 77, 01/02"),
         QStringLiteral("System error: CMD 77, 01/02")},
        // Missing bytes read 0.
        {0x78, QByteArray(), QStringLiteral("System error: CMD 78, 00/00"),
         QStringLiteral("System error: CMD 78, 00/00")},
    };
    for (const TCase &c : cases) {
        // Emptied for each case, or the error text of the first would still stand there when 0xF3
        // is expected to leave the panel empty. The log needs no clearing, as the five texts all
        // differ.
        port.SetStatusText(0, QString());
        port.Session().HandleStimMessage(c.Command, reinterpret_cast<const uint8_t *>(c.Data.constData()),
                                         int(c.Data.size()));
        EXPECT_TRUE(LogTexts().contains(c.Log)) << c.Log.toStdString();
        EXPECT_EQ(port.StatusText(0), c.Panel0) << c.Log.toStdString();
    }
    // An acknowledge without error says nothing.
    port.SetStatusText(0, QString());
    // The same command as in the first case, but its byte is 0 and not 0x0C, so there is no error
    // to show.
    port.Session().HandleStimMessage(0xF1, reinterpret_cast<const uint8_t *>("\0"), 1);
    EXPECT_EQ(port.StatusText(0), QString());
}

TEST_F(VantrelStart, AnAliveDuringARunLeavesTheRunState)
{
    Launch();
    TfmPort &port = Port();
    // The length is given because the message contains zero bytes, at which a plain C string would
    // end. The first byte, 0x40, is 64, the frame frequency expected below.
    const QByteArray alive("\x40\x00\x36\x04\x01\x00\x03", 7);
    for (const uint8_t state : {rsAcquiring, rsStopping, rsIdle}) {
        port.Session().SetRunState(state);
        port.Session().HandleStimMessage(0xF0, reinterpret_cast<const uint8_t *>(alive.constData()), 7);
        // Only an idle program moves on to rsStimReady; a late alive must not knock a running or
        // stopping acquisition out of its state.
        EXPECT_EQ(port.RunState(), state == rsIdle ? rsStimReady : state) << int(state);
    }
    EXPECT_FLOAT_EQ(port.Session().FStimValues.FrameFrequency, 64.0f);
    EXPECT_EQ(port.Record()->MonResY, 1024);
    // Shorter than an alive: logged and ignored.
    port.Session().SetRunState(rsIdle);
    port.Session().HandleStimMessage(0xF0, reinterpret_cast<const uint8_t *>(alive.constData()), 6);
    EXPECT_EQ(port.RunState(), rsIdle);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("alive msg too short (6 bytes), ignored")));
}

TEST_F(VantrelStart, TheRecordingPageKeepsItsKeysToTheWindow)
{
    Launch();
    TfmPort &port = Port();
    port.activateWindow();
    // Both lists get the same two entries, so the letter x has a target in each and only the page
    // makes the difference.
    Child<QListWidget>(port, "clbTests")->addItems({QStringLiteral("alpha"), QStringLiteral("xenon")});
    Child<QListWidget>(port, "lbFilters")->addItems({QStringLiteral("alpha"), QStringLiteral("xenon")});

    // Elsewhere a typed letter reaches the focused list, which jumps to its entry.
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsEval"));
    // Starts on the first row, so that arriving at "xenon" can only be the work of the key.
    Child<QListWidget>(port, "lbFilters")->setCurrentRow(0);
    QTest::keyClick(Child<QListWidget>(port, "lbFilters"), Qt::Key_X);
    ASSERT_NE(Child<QListWidget>(port, "lbFilters")->currentItem(), nullptr);
    EXPECT_EQ(Child<QListWidget>(port, "lbFilters")->currentItem()->text(), QStringLiteral("xenon"));

    // On the recording page it has no effect; F7 asks for a single sweep.
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsTest"));
    // A disabled list would ignore the key anyway, and the unchanged row would then say nothing
    // about the page.
    Child<QListWidget>(port, "clbTests")->setEnabled(true);
    Child<QListWidget>(port, "clbTests")->setCurrentRow(0);
    QTest::keyClick(Child<QListWidget>(port, "clbTests"), Qt::Key_X);
    EXPECT_EQ(Child<QListWidget>(port, "clbTests")->currentRow(), 0);
    Child<QPushButton>(port, "btnStart")->setEnabled(true);
    // Cleared first, so that the flag found set below comes from F7. The key is sent to the list,
    // yet it is the window that acts on it.
    port.Session().FSingleSweep = false;
    QTest::keyClick(Child<QListWidget>(port, "clbTests"), Qt::Key_F7);
    EXPECT_TRUE(port.Session().FSingleSweep);
}
