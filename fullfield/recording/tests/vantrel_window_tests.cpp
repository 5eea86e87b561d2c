/*
 * Launches the main window through the fixture and checks what a user sees: captions, status
 * panels, colours, message boxes and opened addresses. Settings are laid out before Launch, and a
 * test that needs others writes them first. A modal window blocks its caller, so the action on it
 * is registered with OnModal before the call that opens it. Timer, clock and activation handlers
 * are invoked by name, so that no test waits for them.
 */
#include "common/controls/status_panel.h"
#include "common/dialogs/program_start.h"
#include "common/testkit/shown_title.h"
#include "common/version/version_info.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "platform/testkit/files.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
class VantrelWindow : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        // Web is given but no mail address; the link label test relies on this to find lbWWW shown
        // and lbMAIL hidden.
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n[Information]\nWeb=www.ostrel.example\n")));
    }

    // Runs Action on the modal window that the next call opens, once it shows.
    static void OnModal(std::function<void(QWidget *)> Action)
    {
        // Owned by the application, so the timer lives on after OnModal returns and is run by the
        // event loop of the modal window while the caller is blocked.
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, Action] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // A plain delete would destroy the timer, and this lambda with it, while its
                // timeout signal is still being delivered.
                poll->deleteLater();
                Action(modal);
            }
        });
        poll->start(5);
    }

    // Delivers press and release directly, wherever the pointer is. The handler has finished when
    // this returns; if it opens a modal window, that window has been closed by then.
    static void Click(QWidget *Widget)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Widget->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // The buttons argument of a release holds what is still pressed, hence NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), Widget->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Widget, &press);
        QApplication::sendEvent(Widget, &release);
    }
};
} // namespace

TEST_F(VantrelWindow, TheAboutBoxShowsModallyAndCloses)
{
    Launch();
    Invoke(&Main(), "TimerTimer");
    ASSERT_FALSE(Main().isVisible());
    bool wasModal = false;
    // The comparison shows that Main itself is modal, not a dialog on top of it. The click ends
    // the modal loop; without it ShowAbout would not return.
    OnModal([&](QWidget *Modal) {
        wasModal = Modal == &Main();
        Main().btnOk->click();
    });
    Main().ShowAbout();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(Main().SplashMode());
    // Shown as About box it stays until closed, whatever its timer does.
    EXPECT_TRUE(Main().lbVersion->text().startsWith(GetFullVersion() + QStringLiteral(" (")));
}

TEST_F(VantrelWindow, TheMakersNameShowsTheChangeLog)
{
    Launch();
    QString caption, text;
    // Caption and text are copied while the dialog is open, because the checks run after it has
    // closed. Without a Memo1 the text stays empty and the check on its start fails.
    OnModal([&](QWidget *Modal) {
        caption = Modal->windowTitle();
        if (auto *memo = Modal->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))) text = memo->toPlainText();
        Modal->close();
    });
    Click(Main().Label1);
    EXPECT_EQ(caption, QStringLiteral("Davididi changelog"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("DAVIdidi change log"))) << text.toStdString();
}

TEST_F(VantrelWindow, LinkLabelsOpenOnlyWebAndMailAddresses)
{
    QList<QUrl> opened;
    // Stands in for the shell: it records each address and reports success, so no browser starts.
    const TScopedShellOpener opener([&](const QUrl &Url) {
        opened << Url;
        return true;
    });
    Launch();
    // A label without an address in the configuration stays hidden.
    EXPECT_EQ(Main().lbWWW->text(), QStringLiteral("www.ostrel.example"));
    EXPECT_FALSE(Main().lbWWW->isHidden());
    EXPECT_TRUE(Main().lbMAIL->isHidden());
    Click(Main().lbWWW);
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("http://www.ostrel.example"))}));

    ClearBoxes();
    // A file path is neither a web nor a mail address: the count stays at the 1 from the web
    // click, and a message box names the refused text.
    Main().lbMAIL->setText(QStringLiteral("/usr/bin/xterm"));
    Click(Main().lbMAIL);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Cannot start: /usr/bin/xterm")});
}

TEST_F(VantrelWindow, CaptionAndStimulusInformation)
{
    Launch();
    TfmPort &port = Port();
    // The window system shows the title as set: no dangling " - " without a patient, nothing appended.
    EXPECT_EQ(ShownWindowTitle(port), QStringLiteral("DAVIdidi ") + GetFullVersion());
    port.Record()->Patient.Name = QStringLiteral("Smith");
    port.Record()->Patient.CName = QStringLiteral("Anna");
    // The patient's names were written straight into the record, so the caption has to be
    // refreshed by hand.
    port.UpdateCaption();
    EXPECT_EQ(ShownWindowTitle(port),
              QStringLiteral("DAVIdidi ") + GetFullVersion() + QStringLiteral(" - Smith, Anna"));
    EXPECT_EQ(Child<QLabel>(port, "lbEvalGrp")->text(), QStringLiteral("Group: -")) << port.Record()->GetStepCount();

    // A double click on the bar switches the stimulus information in panel 0 on and off.
    Invoke(&port, "sbStatusDblClick");
    EXPECT_EQ(port.StatusText(0), QStringLiteral("Stim-Freq=64.00Hz, TRG: via SBC"));
    // The length is given because the data holds a zero byte, where a plain string would end.
    const QByteArray alive("\x3C\x19\x36\x04\x01\x00\x03", 7);
    // Panel 0 follows the message at once, without another double click, as long as the
    // information is switched on.
    port.Session().HandleStimMessage(0xF0, reinterpret_cast<const uint8_t *>(alive.constData()), 7);
    EXPECT_EQ(port.StatusText(0), QStringLiteral("CRT@60.25Hz, TRG: via SBC"));
    Invoke(&port, "sbStatusDblClick");
    EXPECT_EQ(port.StatusText(0), QString());
}

TEST_F(VantrelWindow, TheClockShowsDateTimeAndMessageCount)
{
    Launch();
    TfmPort &port = Port();
    Invoke(&port, "ClockEvent");
    // The stepping clock starts at 2000-01-01 00:00 and has moved on by seconds only.
    EXPECT_TRUE(port.StatusText(1).contains(QStringLiteral("2000"))) << port.StatusText(1).toStdString();
    EXPECT_TRUE(port.StatusText(1).endsWith(QStringLiteral(" 00:00"))) << port.StatusText(1).toStdString();
    EXPECT_EQ(port.StatusText(4), QStringLiteral("0"));
}

TEST_F(VantrelWindow, TheFirstActivationRestoresFullScreenAndLoadsOnTheNextTick)
{
    WriteText(ProgIniPath(), QStringLiteral("[Settings]\nFullScreen=1\n"));
    Launch();
    TfmPort &port = Port();
    // Puts both flags into the state before a first activation, whatever Launch has done to them.
    port.SetFirstActivation(true);
    port.SetLoadProgramPending(false);
    Invoke(&port, "FormActivate");
    EXPECT_TRUE(port.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(port.WindowState().FFirstActivation);
    EXPECT_TRUE(port.WindowState().FLoadProgramPending);
    // With the first activation used up, this call leaves the pending load alone; the clock tick
    // then takes it.
    Invoke(&port, "FormActivate");
    Invoke(&port, "ClockEvent");
    EXPECT_FALSE(port.WindowState().FLoadProgramPending);
}

TEST_F(VantrelWindow, StatusPanelsPaintTheirColours)
{
    Launch();
    TfmPort &port = Port();
    port.SetStatusText(3, QStringLiteral("Stim. offline!"));
    // Renders the panel and reads a pixel back, so the check covers what is painted and not a
    // stored colour.
    const auto background = [&](int Panel) {
        return Child<TStatusPanel>(port, QStringLiteral("sbStatusPanel%1").arg(Panel))
            ->grab()
            .toImage()
            .pixelColor(1, 0);
    };
    // The offline text turns panel 3 yellow while panel 2 keeps the button colour. The dark room
    // overrides both this yellow and the normal colour with black.
    EXPECT_EQ(background(3), QColor(Qt::yellow));
    EXPECT_EQ(background(2), port.palette().color(QPalette::Button));
    port.SetDarkRoom(true);
    EXPECT_EQ(background(3), QColor(Qt::black));
    EXPECT_EQ(background(0), QColor(Qt::black));
}

TEST_F(VantrelWindow, AParallelPortThatCannotBeOpenedSwitchesTheG370Off)
{
    // Replaces the settings from SetUp, so it must come before Launch. 888 is 0x378 in decimal,
    // the key under ParallelPorts, and the path given there does not exist, so opening it fails.
    LayOutBase(QStringLiteral("[MeasureHW]\nADU=0\n[Basics]\nStimulatorPC=0\n[Controls]\nLogLevel=$0001FFFF\n"
                              "G370LPT=888\n[ParallelPorts]\n378=") +
               Root + QStringLiteral("/no-such-parport\n"));
    Launch();
    // The mode is recognised before the port is opened, so the log entry and the failure box both
    // appear.
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("found LPT G370 mode @0x378")));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("DLL Init G370 LPT failed: inpout32.dll")));
    EXPECT_EQ(Port().Session().FG370LptPort, 0);
}
