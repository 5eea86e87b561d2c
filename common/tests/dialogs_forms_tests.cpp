/*
 * Drives the dialogs in two ways. A TScopedModalRunner callback receives the form that a routine
 * is about to run and returns the modal result, so a test can read the texts and choose the
 * answer. Otherwise a zero-delay timer is queued before the blocking call and fires inside the
 * dialog's own event loop, where it clicks, types or ticks. The pause timer tests share the one
 * form that GetPauseTimerForm hands out, and those that count seconds replace the clock so that
 * time passes only when they advance it.
 */
#include "common/dialogs/conf_dlg_form.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/decide_form.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/pause_form.h"
#include "common/dialogs/pause_timer_form.h"
#include "common/dialogs/text_box_form.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `step` on the modal dialog of the routine that is about to open one.
void OnModalDialog(const std::function<void(QDialog &)> &step)
{
    // This has to be queued before the blocking call: the timer fires once events are processed,
    // and by then the dialog's own loop is the one running. The step is captured by value because
    // OnModalDialog has returned long before it is used. A failed assertion leaves only the
    // lambda, not the test.
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(*dialog);
    });
}

TEST(DialogsDecide, ScriptedAnswerSeesTheTextsAndTheButtons)
{
    // The callback copies the texts out to these locals, because the form is reached only while
    // DecideDialog is running.
    QString caption, line1, line2, ok, retry, cancel;
    bool retryHidden = false;
    TScopedModalRunner runner([&](QDialog &dialog) {
        // A cast to a reference throws std::bad_cast if another kind of dialog opens, so a wrong
        // form fails the test instead of being misread.
        auto &form = dynamic_cast<TfmDecide &>(dialog);
        caption = form.windowTitle();
        line1 = form.lbTxt1->text();
        line2 = form.lbTxt2->text();
        ok = form.btnOK->text();
        retry = form.btnRetry->text();
        cancel = form.btnCancel->text();
        retryHidden = form.btnRetry->isHidden();
        return int(mrRetry);
    });
    EXPECT_EQ(DecideDialog(QStringLiteral("Start"), QStringLiteral("Data exist for this step."),
                           QStringLiteral("Start a new examination or overwrite?"), QStringLiteral("New"),
                           QStringLiteral("Overwrite"), QStringLiteral("Cancel")),
              mrRetry);
    EXPECT_EQ(caption, QStringLiteral("Start"));
    EXPECT_EQ(line1, QStringLiteral("Data exist for this step."));
    EXPECT_EQ(line2, QStringLiteral("Start a new examination or overwrite?"));
    EXPECT_EQ(ok, QStringLiteral("New"));
    EXPECT_EQ(retry, QStringLiteral("Overwrite"));
    EXPECT_EQ(cancel, QStringLiteral("Cancel"));
    EXPECT_FALSE(retryHidden);

    // The runner is still installed, so this call overwrites the captured values. An empty caption
    // falls back to a default one, and an empty retry text hides that button.
    DecideDialog(QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Yes"), QString(),
                 QStringLiteral("No"));
    EXPECT_EQ(caption, QStringLiteral("Please decide"));
    EXPECT_TRUE(retryHidden);
}

TEST(DialogsDecide, EachButtonGivesItsModalResult)
{
    struct Case
    {
        const char *button;
        int result;
    };
    for (const Case &c : {Case{"btnOK", mrOk}, Case{"btnRetry", mrRetry}, Case{"btnCancel", mrCancel}}) {
        // The step refers to the loop's case, which stays valid because DecideDialog blocks within
        // the same pass. The button is found by its object name, so renaming it in the form breaks
        // the lookup.
        OnModalDialog([&c](QDialog &dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton *>(QString::fromUtf8(c.button)), Qt::LeftButton);
        });
        EXPECT_EQ(DecideDialog(QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("OK"),
                               QStringLiteral("Retry"), QStringLiteral("Cancel")),
                  c.result)
            << c.button;
    }
    // Escape must give the same answer as a click on Cancel.
    OnModalDialog([](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(DecideDialog(QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("OK"),
                           QStringLiteral("Retry"), QStringLiteral("Cancel")),
              mrCancel);
}

TEST(DialogsDecide, OkTakesThePlaceOfAHiddenRetry)
{
    // The form with three buttons serves as the reference for the positions in the form with two.
    TfmDecide three;
    TfmDecide two;
    for (TfmDecide *form : {&three, &two}) {
        form->lbTxt1->setText(QStringLiteral("Line one"));
        form->btnOK->setText(QStringLiteral("New"));
        form->btnRetry->setText(QStringLiteral("Overwrite"));
        form->btnCancel->setText(QStringLiteral("Cancel"));
    }
    // The retry button is hidden before ArrangeButtons runs, so that the arrangement is made for
    // two buttons.
    two.HideRetry();
    three.ArrangeButtons();
    two.ArrangeButtons();
    // A child of a window that is not shown counts as not visible, so without showing the forms
    // the check on btnRetry would pass for the wrong reason.
    three.show();
    two.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&two));
    EXPECT_FALSE(two.btnRetry->isVisible());
    // OK moves to the place that retry has in the other form, while Cancel stays where it is.
    EXPECT_EQ(two.btnOK->geometry(), three.btnRetry->geometry());
    EXPECT_EQ(two.btnCancel->geometry(), three.btnCancel->geometry());
}

TEST(DialogsInfo, WindowIsShownWithoutButtonEightyPixelsHigh)
{
    // The window is handed over open and without waiting for an answer. The caller owns it, and it
    // goes away with the unique_ptr at the end of the test.
    std::unique_ptr<TfmConfDlg> form = ShowInfoWindow(QStringLiteral("Starting IR camera, please wait..."), 100, 120);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Information"));
    EXPECT_EQ(form->lbInfoTxt->text(), QStringLiteral("Starting IR camera, please wait..."));
    EXPECT_TRUE(form->edText->isHidden());
    EXPECT_TRUE(form->btnOK->isHidden());
    EXPECT_EQ(form->height(), 80);
    // The requested position is that of the outer frame, so it is compared with frameGeometry and
    // not with the client area.
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(100, 120));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(DialogsInfo, ModalDialogPutsThePointerOnOkAndGivesItBack)
{
    const QPoint start(7, 9);
    QCursor::setPos(start);
    // Where setPos has no effect, the checks below would compare with a start position that was
    // never taken.
    if (QCursor::pos() != start) GTEST_SKIP() << "this platform does not move the pointer";
    QPoint pointerWhileOpen;
    QRect okWhileOpen;
    OnModalDialog([&](QDialog &dialog) {
        // Activation is awaited before sampling; otherwise the pointer could be read before the
        // dialog has moved it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOK"));
        pointerWhileOpen = QCursor::pos();
        // The button's rectangle is mapped to screen coordinates, the same ones that QCursor::pos
        // uses, and is taken while the dialog is still open.
        okWhileOpen = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        // The Pause key closes the dialog with mrOk, which the result below confirms.
        QTest::keyClick(&dialog, Qt::Key_Pause);
    });
    std::unique_ptr<TfmConfDlg> form = ShowInfoDialog(QStringLiteral("Calibration done"), -1, -1, true);
    // The dialog is closed by now, but the returned form still holds its result and the pointer
    // position it saved on opening.
    EXPECT_EQ(form->result(), int(mrOk));
    EXPECT_TRUE(okWhileOpen.contains(pointerWhileOpen)) << pointerWhileOpen.x() << "," << pointerWhileOpen.y();
    EXPECT_EQ(form->MousePos, start);
    EXPECT_EQ(QCursor::pos(), start);
}

TEST(DialogsInfo, WithTheEditShownThePointerStays)
{
    const QPoint start(11, 13);
    QCursor::setPos(start);
    // The form is built directly instead of through ShowInfoDialog, so its edit is left shown, and
    // in that state the pointer must not jump to OK.
    TfmConfDlg form;
    form.lbInfoTxt->setText(QStringLiteral("Name:"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QCursor::pos(), start);
    QTest::keyClicks(form.edText, QStringLiteral("abc"));
    // The key is sent to the edit, yet it closes the form with mrOk and adds no character to the
    // typed text.
    QTest::keyClick(form.edText, Qt::Key_Pause);
    EXPECT_EQ(form.result(), int(mrOk));
    EXPECT_EQ(form.edText->text(), QStringLiteral("abc"));
}

TEST(DialogsInfo, ScriptedModalInfoGetsTheTranslatedText)
{
    QString text;
    TScopedModalRunner runner([&](QDialog &dialog) {
        text = dynamic_cast<TfmConfDlg &>(dialog).lbInfoTxt->text();
        return int(mrOk);
    });
    ShowInfoDialogModal(QStringLiteral("Store completed"), 10, 10);
    EXPECT_EQ(text, QStringLiteral("Store completed"));
}

TEST(DialogsTextBox, ShowsTheTextReadOnlyUntilClose)
{
    QString caption, text;
    bool readOnly = false;
    {
        // The inner scope removes the runner before the second half of the test, which needs the
        // dialog to run its own event loop for the mouse click.
        TScopedModalRunner runner([&](QDialog &dialog) {
            auto &form = dynamic_cast<TfmTextBox &>(dialog);
            caption = form.windowTitle();
            text = form.Memo1->toPlainText();
            readOnly = form.Memo1->isReadOnly();
            return int(mrOk);
        });
        ShowTextBox(QStringLiteral("VaruVORO changelog"), QStringLiteral("6.2\r\n- new printout"));
    }
    EXPECT_EQ(caption, QStringLiteral("VaruVORO changelog"));
    // The memo returns its lines joined by a bare line feed, so the carriage return of the input
    // is gone.
    EXPECT_EQ(text, QStringLiteral("6.2\n- new printout"));
    EXPECT_TRUE(readOnly);

    bool closed = false;
    OnModalDialog([&](QDialog &dialog) {
        auto *button = dialog.findChild<QPushButton *>(QStringLiteral("Button1"));
        EXPECT_EQ(button->text(), QStringLiteral("Close"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The click is delivered synchronously, so the result is already set here. It is read
        // inside the step, while the dialog is sure to exist.
        closed = dialog.result() == mrOk;
    });
    ShowTextBox(QStringLiteral("Changelog"), QStringLiteral("x"));
    EXPECT_TRUE(closed);
}

TEST(DialogsPause, ButtonHidesAndEscClosesWithOk)
{
    TfmPause form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Program paused...."));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Continue [ESC]"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    form.show();
    // Nothing is modal here: show() returns at once and the click is handled before the next line
    // runs.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // The result is reset so that the mrOk checked at the end can come only from Escape and not
    // from the earlier click.
    form.setResult(mrNone);
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), int(mrOk));
}

// The pause timer's tick, as its timer calls it.
void Tick(TPForm *form)
{
    // The call goes by name through the meta-object system, so PauseClkTimer must stay a slot or
    // an invokable method. Renaming it still compiles and fails only here at run time.
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "PauseClkTimer"));
}

TEST(DialogsPauseTimer, CountsTheClockSecondsDownAndCloses)
{
    // The clock is declared before the TScopedClock that installs it and therefore outlives it,
    // since locals are destroyed in reverse order.
    TTestClock clock;
    TScopedClock scoped(clock);
    TPForm *form = GetPauseTimerForm();
    // Repeated calls give the same form, so values left by one test are still there in the next,
    // and a test has to set the fields it depends on.
    EXPECT_EQ(GetPauseTimerForm(), form);
    form->setWindowTitle(QStringLiteral("Pause between sweeps"));
    form->SecondsLeft = 3;
    form->ShowAbort = false;
    // The flag starts out set on purpose: showing the form must clear it, as the check after
    // ShowModal demands.
    form->Aborted = true;
    QStringList shown;
    bool breakVisible = true;
    QTimer::singleShot(0, form, [&] {
        breakVisible = form->btnBreak->isVisible();
        shown << form->lbPauseTm->text();
        // The limit of ten entries bounds the loop in case the form does not close by itself.
        while (form->isVisible() && shown.size() < 10) {
            // After 999 ms the label must be unchanged, and one more millisecond completes the
            // second. Three such rounds take it from 00:00:03 to 00:00:00; then the form hides,
            // the loop ends and the list holds four entries.
            clock.Advance(999);
            Tick(form);
            EXPECT_EQ(form->lbPauseTm->text(), shown.last()) << "before the second is full";
            clock.Advance(1);
            Tick(form);
            shown << form->lbPauseTm->text();
        }
    });
    EXPECT_EQ(form->ShowModal(), int(mrOk));
    EXPECT_EQ(shown, QStringList({QStringLiteral("00:00:03"), QStringLiteral("00:00:02"), QStringLiteral("00:00:01"),
                                  QStringLiteral("00:00:00")}));
    EXPECT_FALSE(form->Aborted);
    EXPECT_FALSE(breakVisible);
    EXPECT_EQ(form->SecondsLeft, 0);
    EXPECT_FALSE(form->PauseClk->isActive());
    EXPECT_FALSE(form->isVisible());
}

TEST(DialogsPauseTimer, LateTicksCountEverySecondPassed)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    TPForm *form = GetPauseTimerForm();
    form->SecondsLeft = 90;
    QString shown;
    QTimer::singleShot(0, form, [&] {
        // One late tick takes off both full seconds that have passed: 90 - 2 = 88, shown as
        // 00:01:28. The half second left over does not change the label.
        clock.Advance(2500);
        Tick(form);
        shown = form->lbPauseTm->text();
        // The pause is ended by hand, because the test clock now stands still and the countdown
        // could not finish.
        QTest::mouseClick(form->btnBrkPause, Qt::LeftButton);
    });
    form->ShowModal();
    EXPECT_EQ(shown, QStringLiteral("00:01:28"));
}

TEST(DialogsPauseTimer, AbortAndEndPauseCloseWithOk)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    TPForm *form = GetPauseTimerForm();
    // With the clock standing still these 600 seconds cannot run out, so only the key and the
    // buttons used below can end the pause.
    form->SecondsLeft = 600;
    form->ShowAbort = true;
    bool breakVisible = false;
    bool stillOpenAfterEsc = false;
    QTimer::singleShot(0, form, [&] {
        breakVisible = form->btnBreak->isVisible();
        QTest::keyClick(form, Qt::Key_Escape);
        // Visibility is recorded between the key and the click, since ShowModal returning could
        // not tell which of the two closed the form.
        stillOpenAfterEsc = form->isVisible();
        QTest::mouseClick(form->btnBreak, Qt::LeftButton);
    });
    EXPECT_EQ(form->ShowModal(), int(mrOk));
    EXPECT_TRUE(breakVisible);
    EXPECT_TRUE(stillOpenAfterEsc);
    EXPECT_TRUE(form->Aborted);
    // Ending early leaves the counter at 0, just as a full countdown does, so Aborted is what
    // tells the two apart.
    EXPECT_EQ(form->SecondsLeft, 0);

    // Showing again clears the abort flag; "End pause and return" does not set it.
    form->SecondsLeft = 600;
    QTimer::singleShot(0, form, [&] { QTest::mouseClick(form->btnBrkPause, Qt::LeftButton); });
    EXPECT_EQ(form->ShowModal(), int(mrOk));
    EXPECT_FALSE(form->Aborted);
    EXPECT_EQ(form->SecondsLeft, 0);
}

TEST(DialogsPauseTimer, CaptionsHelpAndDarkStyle)
{
    TPForm *form = GetPauseTimerForm();
    EXPECT_EQ(form->objectName(), QStringLiteral("PForm"));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Pause timer"));
    EXPECT_EQ(form->lbSecsToStart->text(), QStringLiteral("Seconds until next start:"));
    EXPECT_EQ(form->btnBrkPause->text(), QStringLiteral("End pause and return"));
    EXPECT_EQ(form->btnBreak->text(), QStringLiteral("Completely abort exam."));
    EXPECT_EQ(form->PauseClk->interval(), 1000);

    QWidget *helped = nullptr;
    SetContextHelpHandler([&](QWidget *w) { helped = w; });
    // No test clock is installed here. The five seconds merely keep the pause open until the
    // queued step has pressed F1 and clicked the button.
    form->SecondsLeft = 5;
    QTimer::singleShot(0, form, [&] {
        QTest::keyClick(form, Qt::Key_F1);
        QTest::mouseClick(form->btnBrkPause, Qt::LeftButton);
    });
    form->ShowModal();
    // The handler holds a reference to a local variable, so it must be removed before the test
    // returns.
    SetContextHelpHandler(nullptr);
    EXPECT_EQ(helped, form);

    form->SetDarkStyle(true);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form->btnBreak->palette().color(QPalette::ButtonText), QColor(Qt::red));
    // The form is shared, so the dark style is switched off again. The light style means black
    // text and the application's own button colour.
    form->SetDarkStyle(false);
    EXPECT_EQ(form->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(form->btnBrkPause->palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));
}

} // namespace
