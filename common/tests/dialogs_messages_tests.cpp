/*
 * Checks what the message routines ask for and how their answers come back. The first four tests
 * install a TRecordingResponder, which supplies the answer and keeps the text, type and buttons of
 * each request. The last two work with real windows: the full-screen message waits on a test clock
 * that a queued handler advances, and the message box is found and closed by a polling timer.
 */
#include "common/dialogs/message_routines.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(DialogsMessages, ConfirmationsReturnTheAnswerOfEachButton)
{
    struct Case
    {
        // The confirmation routines share one signature, so the table can name them through a
        // plain function pointer.
        int (*routine)(const QString &);
        TMsgDlgButtons buttons;
        int answer;
    };
    const Case cases[] = {
        {ConfirmOkCancel, mbOK | mbCancel, mrOk},
        {ConfirmOkCancel, mbOK | mbCancel, mrCancel},
        {ConfirmYesNo, mbYes | mbNo, mrYes},
        {ConfirmYesNo, mbYes | mbNo, mrNo},
    };
    for (const Case &c : cases) {
        // A new responder is made for each case and scripted with that case's answer, so exactly
        // one request is recorded in it.
        TRecordingResponder responder({c.answer});
        EXPECT_EQ(c.routine(QStringLiteral("Do you really want to quit?")), c.answer);
        ASSERT_EQ(responder.Requests().size(), 1);
        const TMessageRequest &request = responder.Requests().first();
        EXPECT_EQ(request.Text, QStringLiteral("Do you really want to quit?"));
        EXPECT_EQ(request.Type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(request.Buttons, c.buttons);
    }
    // The original's modal results, which callers compare against.
    EXPECT_EQ(int(mrOk), 1);
    EXPECT_EQ(int(mrCancel), 2);
    EXPECT_EQ(int(mrYes), 6);
    EXPECT_EQ(int(mrNo), 7);
}

TEST(DialogsMessages, TranslatedMessageIsAnInformationBoxWithOkOnly)
{
    TRecordingResponder responder;
    ShowTranslatedMessage(QStringLiteral("Examination stored"));
    ASSERT_EQ(responder.Requests().size(), 1);
    EXPECT_EQ(responder.Requests().first().Text, QStringLiteral("Examination stored"));
    EXPECT_EQ(responder.Requests().first().Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(responder.Requests().first().Buttons, TMsgDlgButtons(mbOK));
}

TEST(DialogsMessages, ErrorMessagesJoinTextAndDetail)
{
    TRecordingResponder responder;
    ShowErrorMessage(QStringLiteral("Cannot open file"), QStringLiteral("disk full"));
    ShowInstallationCorrupted(QStringLiteral("amplctrl.ini missing"));
    ShowRuntimeError(QStringLiteral("Access violation"));
    // The three routines build the same pattern: a text, a line feed and the detail after "Error
    // message: ". Only the first takes its leading text from the caller. The comparison is word
    // for word, so a change of wording has to be made here too.
    EXPECT_EQ(responder.Texts(),
              QStringList({QStringLiteral("Cannot open file\nError message: disk full"),
                           QStringLiteral("Installation corrupted! Please contact distributor.\n"
                                          "Error message: amplctrl.ini missing"),
                           QStringLiteral("Runtime Error occured!\nError message: Access violation")}));
    for (const TMessageRequest &request : responder.Requests()) {
        EXPECT_EQ(request.Type, TMsgDlgType::mtCustom);
        EXPECT_EQ(request.Buttons, TMsgDlgButtons(mbOK));
    }
}

TEST(DialogsMessages, InvalidInputMessageQuotesTheControlText)
{
    QLineEdit edit(QStringLiteral("12a"));
    TRecordingResponder responder;
    // The routine gets the control and not a value, so it can quote the typed characters even
    // though they do not form a number.
    ShowInvalidInputMessage(QStringLiteral("Gain"), &edit, 1, 10);
    EXPECT_EQ(responder.Texts(), QStringList({QStringLiteral("Gain: \"12a\" is illegal or invalid input - Enter new "
                                                             "value!\nValid Range:: 1 - 10")}));
}

TEST(DialogsMessages, FullScreenMessageWaitsOnTheClockAndHandsOverTheWindow)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    bool handlerRan = false;
    // Nothing but this handler moves the test clock, so the call below can return only if it
    // processes events while it waits.
    QTimer::singleShot(0, [&] {
        handlerRan = true;
        clock.Advance(1500);
    });
    // Once the clock has advanced by the full 1500 ms the call returns, and the window stays open
    // in the hands of the caller.
    std::unique_ptr<QWidget> form = ShowFullScreenMessage(QStringLiteral("Look at the red dot"), clRed, 1500);
    ASSERT_TRUE(form);
    EXPECT_TRUE(handlerRan);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMaximized());
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form->font().family(), QStringLiteral("Tahoma"));
    const QList<QLabel *> labels = form->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("Look at the red dot"));
    EXPECT_EQ(labels.first()->pos(), QPoint(50, 50));
    EXPECT_EQ(labels.first()->font().pointSize(), 12);
    // The colour is checked by its red, green and blue parts, because mixing up the byte order in
    // the conversion would turn red into blue.
    EXPECT_EQ(labels.first()->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // No text, no label; a duration of 0 does not wait at all.
    std::unique_ptr<QWidget> blank = ShowFullScreenMessage(QString(), clWhite, 0);
    EXPECT_TRUE(blank->findChildren<QLabel *>().isEmpty());
    EXPECT_TRUE(blank->isVisible());
}

TEST(DialogsMessages, ShownBoxBreaksLinesAtCarriageReturns)
{
    QString shown;
    QTimer answer;
    answer.setInterval(10);
    // The timer polls because it may fire before the box has become the active modal widget.
    // Stopping it first makes sure that the box is answered only once.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            answer.stop();
            shown = box->text();
            // The button code of QMessageBox::Cancel differs from mrCancel, so the test also
            // covers the translation from one to the other.
            box->done(QMessageBox::Cancel);
        }
    });
    answer.start();
    EXPECT_EQ(MessageDlg(QStringLiteral("Data has been changed!.\rSave first?\r\nReally?"), TMsgDlgType::mtWarning,
                         mbYes | mbNo | mbCancel),
              mrCancel);
    // A lone carriage return and a CR LF pair each become a single line feed, so the pair leaves
    // no empty line behind.
    EXPECT_EQ(shown, QStringLiteral("Data has been changed!.\nSave first?\nReally?"));
}

} // namespace
