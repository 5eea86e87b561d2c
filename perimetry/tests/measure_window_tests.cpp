/*
 * Operates the acquisition window with mouse and keyboard and checks that its pages, dialogs and
 * message boxes are laid out properly in the states a user can bring about. Further tests cover
 * the pages locked during a run, the hints and the window's fixed place. The window's clock is
 * stopped when it is shown, so time passes only through Tick. Dialogs are answered through
 * FormAnswers, while real message boxes are met by OnModal, and both have to be set up before the
 * click that opens them.
 */
#include "perimetry/tests/measure_fixture.h"
#include "perimetry/tests/measure_user.h"

#include "mfcommon/windows/acquisition/core/stimulus_rules.h"

#include "common/testkit/laid_out.h"
#include "devices/pattern/stim_colors_form.h"
#include "mfcommon/windows/acquisition/load_def_form.h"
#include "perimetry/measure/core/stim_download.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace measuretest;
using mfwindows::TAcqState;

namespace {
// Adds a freshly opened and shown window, a clock tick under the test's control and access to the
// fixation buttons by name.
class MeasureWindow : public MeasureFixture
{
protected:
    void OpenShown(bool TestMode = false)
    {
        // The old window is destroyed before the switch changes, and the switch is set before Open
        // so that the new window is built with it.
        Window.reset();
        Switches().TestMode = TestMode;
        Open();
        ASSERT_FALSE(ApplicationTerminated());
        ASSERT_TRUE(ShowWindow(*Window));
    }
    void Tick()
    {
        // The stepping clock stands in for the real one during this single tick. It is declared
        // before its scope object, so it is destroyed after the scope has ended.
        TSteppingClock clock(50);
        const TScopedClock scoped(clock);
        Window->MClockHdlr();
    }
    QAbstractButton *FixType(const char *Name)
    {
        // The position of a name in FixTypeNames is also its button's id. A name not in that list
        // gives -1, for which the group has no button and returns null.
        return Window->FTypeButtons->button(int(mfwindows::FixTypeNames().indexOf(QLatin1String(Name))));
    }
};
} // namespace

// As the analysis window opens it, on both test screens.
TEST_F(MeasureWindow, OpensLaidOut)
{
    Open();
    ASSERT_FALSE(ApplicationTerminated());
    ExpectOpensLaidOut(*Window);
}

TEST_F(MeasureWindow, LaidOutInEachState)
{
    struct TCase
    {
        const char *Title;
        bool TestMode;
        // Runs after OpenShown. The lambdas reach Window through the fixture at that time, so they
        // act on the newly opened window and not on an earlier one.
        std::function<void()> Prepare;
    };
    const TCase cases[] = {
        {"as it opens", false, [] {}},
        {"grey values, a fixed time shift, the ends of the edits", false,
         [&] {
             ASSERT_TRUE(OpenPage(*Window, Window->tsStimulus));
             ASSERT_TRUE(Check(Window->cbColored));
             ASSERT_NO_FATAL_FAILURE(Choose(Window->cbTimeShift, QStringLiteral("Values from stim. plus fix shift")));
             ASSERT_TRUE(Type(Window->edTimeShift, QStringLiteral("500")));
             ASSERT_TRUE(Type(Window->edFixSize, QStringLiteral("12.345")));
             ASSERT_TRUE(Type(Window->edLight, QStringLiteral("255")));
             ASSERT_TRUE(Check(FixType("Text")));
             ASSERT_TRUE(OpenPage(*Window, Window->tsControls));
             ASSERT_NO_FATAL_FAILURE(Choose(Window->cbMonSize, QStringLiteral("Usr")));
             ASSERT_TRUE(Type(Window->edScrHeight, QStringLiteral("600")));
             // Pasting brings the value in one change; typed, the edit would hold 9 and 99 on the
             // way.
             ASSERT_TRUE(Paste(Window->edEyeDist, QStringLiteral("999")));
             ASSERT_TRUE(Check(Window->cbAuto));
             ASSERT_TRUE(Type(Window->edCycleCnt, QStringLiteral("16")));
             ASSERT_TRUE(OpenPage(*Window, Window->tsRecord));
             ASSERT_TRUE(Type(Window->edArtMax, QStringLiteral("1000")));
             // Moving the focus away ends the editing, so the layout is checked with the value as
             // the window leaves it.
             Leave(Window->edArtMax);
         }},
        {"the test mode on the hexagon monitor", true,
         [&] {
             // The operation type box confirms that the window came up in test mode.
             ASSERT_TRUE(Window->cbOpType->isVisible());
             ASSERT_NO_FATAL_FAILURE(Choose(Window->rgModeSel, QStringLiteral("PATTERN-LT")));
             ASSERT_NO_FATAL_FAILURE(Choose(Window->cbDeviceSel, QStringLiteral("CRT Hexagons")));
             ASSERT_TRUE(OpenPage(*Window, Window->tsStimulus));
             ASSERT_TRUE(Window->cbPattern->isVisible());
         }},
        {"the longest status texts", false,
         [&] {
             // Cycles lost by a change, and a stimulator error.
             Window->GetRawData().CycleCount = 1;
             ASSERT_TRUE(OpenPage(*Window, Window->tsTests));
             ASSERT_TRUE(ClickVisible(Window->btnSelAll));
             Tick();
             // The stimulator's message carries one byte, the error code, and its length is passed
             // along as 1.
             const uint8_t error = 7;
             Window->OnStimMessage(perimetry::PerCmd::Ack, &error, 1);
             // Without this check the case would pass even if no status text had appeared.
             ASSERT_FALSE(Window->StatusText(2).isEmpty());
         }},
        {"a run", false,
         [&] {
             Window->SetStateForTest(TAcqState::asRunning);
             // The detour over Record makes the return to Controls a real page change, on which
             // the window writes the status text checked below.
             ASSERT_TRUE(OpenPage(*Window, Window->tsRecord));
             ASSERT_TRUE(OpenPage(*Window, Window->tsControls));
             ASSERT_EQ(Window->StatusText(2), QStringLiteral("Test is running!"));
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title);
        // A new window for each row keeps one row's edits, state and error from reaching the next.
        ASSERT_NO_FATAL_FAILURE(OpenShown(c.TestMode));
        ASSERT_NO_FATAL_FAILURE(c.Prepare());
        ExpectLaidOut(*Window);
    }
    Window->hide();
}

TEST_F(MeasureWindow, DialogsAreLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(OpenShown());
    QStringList checked;
    // Records the form's name and rejects the dialog, so that the settings behind it stay as they
    // are for the next one.
    const auto check = [&](QDialog &Dialog) {
        checked << Dialog.objectName();
        ExpectOpensLaidOut(Dialog);
        Dialog.hide();
        return int(QDialog::Rejected);
    };
    // The defaults form adds the text of its page button before its name, so each page contributes
    // two entries: the question first, then fmLoadDef.
    FormAnswers[QStringLiteral("fmLoadDef")] = [&](QDialog &Dialog) {
        checked << static_cast<mfwindows::TfmLoadDef &>(Dialog).btnPage->text();
        return check(Dialog);
    };
    FormAnswers[QStringLiteral("fmStimColors")] = check;
    FormAnswers[QStringLiteral("fmModeSetup")] = check;
    // The defaults question names each page.
    for (QWidget *page : {Window->tsRecord, Window->tsControls, Window->tsStimulus, Window->tsChannels,
                          Window->tsImpedance, Window->tsTests}) {
        ASSERT_TRUE(OpenPage(*Window, page));
        ASSERT_TRUE(ClickVisible(Window->btnDefault));
    }
    ASSERT_TRUE(OpenPage(*Window, Window->tsStimulus));
    ASSERT_TRUE(ClickVisible(Window->btnColorDlg));
    // The mode editor, from a double click on the mode description.
    QTest::mouseDClick(Window->meModeSel->viewport(), Qt::LeftButton);
    // Lets events posted by the double click run, so that the editor has been recorded before the
    // list is compared.
    Settle();
    // Six pages with two entries each, then the colour and mode forms: fourteen entries in the
    // order of the clicks.
    EXPECT_EQ(checked, (QStringList{QStringLiteral("Only \"Record\" Page?"), QStringLiteral("fmLoadDef"),
                                    QStringLiteral("Only \"Controls\" Page?"), QStringLiteral("fmLoadDef"),
                                    QStringLiteral("Only \"Stimulus\" Page?"), QStringLiteral("fmLoadDef"),
                                    QStringLiteral("Only \"Channels\" Page?"), QStringLiteral("fmLoadDef"),
                                    QStringLiteral("Only \"Impedance\" Page?"), QStringLiteral("fmLoadDef"),
                                    QStringLiteral("Only \"Tests\" Page?"), QStringLiteral("fmLoadDef"),
                                    QStringLiteral("fmStimColors"), QStringLiteral("fmModeSetup")}));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
}

// The questions and messages of the window's pages as the screen shows them.
TEST_F(MeasureWindow, QuestionsAndMessagesAreLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(OpenShown());
    ASSERT_TRUE(OpenPage(*Window, Window->tsControls));
    QComboBox *curves = Window->cbCTimeSelect;
    ASSERT_GE(curves->count(), 2);
    // Choosing the current entry again would change nothing and raise no question, so the other of
    // the first two entries is taken.
    const QString otherCurve = curves->itemText(curves->currentIndex() == 0 ? 1 : 0);
    struct TCase
    {
        const char *Text;
        QMessageBox::StandardButton Answer;
        std::function<void()> Action;
    };
    const TCase cases[] = {
        {"This Change will clear already measured cycles - Change ?", QMessageBox::No,
         [&] {
             // One measured cycle is what the question is about. It is taken back to 0 afterwards
             // so that the later rows do not raise the same question.
             Window->GetRawData().CycleCount = 1;
             ASSERT_NO_FATAL_FAILURE(Choose(curves, otherCurve));
             Window->GetRawData().CycleCount = 0;
         }},
        {"Eye Distance", QMessageBox::Ok,
         [&] {
             // 1000 raises the box on leaving the edit. 500 then replaces it without a further
             // box, so the next row does not start with a refused value.
             ASSERT_TRUE(Paste(Window->edEyeDist, QStringLiteral("1000")));
             Leave(Window->edEyeDist);
             ASSERT_TRUE(Paste(Window->edEyeDist, QStringLiteral("500")));
             Leave(Window->edEyeDist);
         }},
        {"Add electrode type to list?", QMessageBox::No,
         [&] {
             ASSERT_TRUE(Type(Window->cbElec->lineEdit(), QStringLiteral("Gold cup electrode, left eye")));
             Leave(Window->cbElec->lineEdit());
         }},
        {"At least the standard entries needed!", QMessageBox::Ok,
         [&] { ASSERT_TRUE(ClickVisible(Window->btnDelElec)); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        QString shown;
        {
            // No responder: the real box.
            const TScopedMessageResponder real(nullptr);
            // Has to be armed before the action: the box runs its own event loop inside the
            // action, which does not return until the box is answered. The polling timer fires in
            // that loop. The captured locals are still alive then, because the action ends within
            // this scope.
            OnModal([&](QWidget *Modal) {
                auto *box = qobject_cast<QMessageBox *>(Modal);
                ASSERT_NE(box, nullptr) << Modal->metaObject()->className();
                shown = box->text();
                ExpectLaidOut(*box);
                // Closes the box with the row's answer and thereby lets the blocked action go on.
                EXPECT_TRUE(ClickVisible(box->button(c.Answer)));
            });
            ASSERT_NO_FATAL_FAILURE(c.Action());
        }
        // Only the beginning is compared, since a box may go on after the listed words.
        EXPECT_TRUE(shown.startsWith(QLatin1String(c.Text))) << shown.toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(MeasureWindow, OnlyTheRecordAndImpedancePagesDuringARun)
{
    ASSERT_NO_FATAL_FAILURE(OpenShown());
    Window->SetStateForTest(TAcqState::asRunning);
    struct TCase
    {
        QWidget *Page;
        bool Enabled;
    };
    // The window opens on the Controls page: entering it again needs another page first.
    const TCase cases[] = {{Window->tsRecord, true},    {Window->tsControls, false}, {Window->tsStimulus, false},
                           {Window->tsChannels, false}, {Window->tsTests, false},    {Window->tsImpedance, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Page->objectName().toStdString());
        ASSERT_TRUE(OpenPage(*Window, c.Page));
        EXPECT_EQ(c.Page->isEnabled(), c.Enabled);
        // Impedance comes right after locked pages, so its empty panel also shows that the note
        // about the run is removed again.
        EXPECT_EQ(Window->StatusText(2), c.Enabled ? QString() : QStringLiteral("Test is running!"));
    }
    // Back in the ready state, Controls is entered from Impedance, which is again a real page
    // change and unlocks the page.
    Window->SetStateForTest(TAcqState::asReady);
    ASSERT_TRUE(OpenPage(*Window, Window->tsControls));
    EXPECT_TRUE(Window->tsControls->isEnabled());
    EXPECT_TRUE(Window->StatusText(2).isEmpty());
}

TEST_F(MeasureWindow, HintsCameraAndPlace)
{
    Open();
    const QRect place(40, 30, 1000, 720);
    // Given before the window is shown, so it first appears at this place.
    Window->SetPlacement(place);
    ASSERT_TRUE(ShowWindow(*Window));
    EXPECT_EQ(Window->geometry(), place);
    // Hints show in the first panel.
    QTest::mouseMove(Window->rgModeSel);
    // The hint travels as an event after the mouse move and reaches the status panel once events
    // have been processed.
    Settle();
    EXPECT_EQ(Window->StatusText(0), QStringLiteral("Select the operation mode"));
    // Without a camera its box and panel stay hidden.
    EXPECT_EQ(Window->CameraFrame(), nullptr);
    EXPECT_FALSE(Window->cbIRCamera->isVisible());
    EXPECT_FALSE(Window->paIRCam->isVisible());
    // Moved, it goes back.
    Window->move(place.topLeft() + QPoint(100, 80));
    // The window answers the move while events are processed: from (140, 110) it returns to (40,
    // 30).
    Settle();
    EXPECT_EQ(Window->geometry().topLeft(), place.topLeft());
}
