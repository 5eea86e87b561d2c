/*
 * Tests the windows of the running EOG program by acting on them as an operator would: clicks on
 * buttons and labels, clock ticks and the first activation. A click that opens a modal window does
 * not return until that window closes, so OnModal has to be set up before it. The results then
 * come back through locals that the action captured by reference.
 */
#include "common/controls/status_panel.h"
#include "common/dialogs/program_start.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "eog/tests/ocumbra_fixture.h"
#include "platform/testkit/files.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace eogtest;

namespace {
class OcumbraWindow : public OcumbraFixture
{
protected:
    void SetUp() override
    {
        OcumbraFixture::SetUp();
        // Web is given and no mail address, which is why lbWWW has a text and lbMAIL stays hidden
        // in the link test.
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n[Information]\nWeb=www.ostrel.example\n")));
    }

    // Runs Action on the modal window that the next call opens, once it shows.
    static void OnModal(std::function<void(QWidget *)> Action)
    {
        // The timer fires inside the event loop of the modal window, while the call that opened it
        // is still blocked. If no modal window opens, the poll lives on and takes a later one,
        // when captured locals may be gone.
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, Action] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Not a plain delete, because this lambda runs from the timer's own signal.
                poll->deleteLater();
                Action(modal);
            }
        });
        poll->start(5);
    }

    // For labels, which have no click function. The events go straight to the widget, so this
    // works on a hidden one too.
    static void Click(QWidget *Widget)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Widget->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), Widget->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Widget, &press);
        QApplication::sendEvent(Widget, &release);
    }
};
} // namespace

TEST_F(OcumbraWindow, TheAboutButtonShowsTheStartWindowModally)
{
    Launch();
    // Hides the start window first, so that the window found below can only come from the button.
    Invoke(&About(), "TimerTimer");
    ASSERT_FALSE(About().isVisible());
    bool modal = false;
    OnModal([&](QWidget *Window) {
        modal = Window == &About();
        ExpectLaidOut(*Window);
        // Closes the box, without which the click on btnAbout would never return.
        ClickVisible(About().btnOk);
    });
    EXPECT_TRUE(ClickVisible(Main().btnAbout));
    EXPECT_TRUE(modal);
    EXPECT_FALSE(About().isVisible());
    EXPECT_FALSE(m_program->Terminated());
}

TEST_F(OcumbraWindow, TheMakersNameShowsTheChangeLog)
{
    Launch();
    QString caption, text;
    OnModal([&](QWidget *Modal) {
        caption = Modal->windowTitle();
        if (auto *memo = Modal->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))) text = memo->toPlainText();
        Modal->close();
    });
    Click(About().Label1);
    EXPECT_EQ(caption, QStringLiteral("Davididi EOG changelog"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("DAVIdidi EOG"))) << text.toStdString();
}

TEST_F(OcumbraWindow, LinkLabelsOpenOnlyWebAndMailAddresses)
{
    QList<QUrl> opened;
    // Stands in for the shell while the test runs, so a link is recorded and no browser starts.
    const TScopedShellOpener opener([&](const QUrl &Url) {
        opened << Url;
        return true;
    });
    Launch();
    EXPECT_EQ(About().lbWWW->text(), QStringLiteral("www.ostrel.example"));
    EXPECT_TRUE(About().lbMAIL->isHidden());
    Click(About().lbWWW);
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("http://www.ostrel.example"))}));
    // Empties the list so that the one message expected below is from the second click.
    ClearBoxes();
    About().lbMAIL->setText(QStringLiteral("/usr/bin/xterm"));
    Click(About().lbMAIL);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Cannot start: /usr/bin/xterm")});
}

TEST_F(OcumbraWindow, TheClockAndThePanelColours)
{
    Launch();
    TfmEOG &form = Main();
    Invoke(&form, "ClockTimerTimer");
    // The stepping clock starts at 2000-01-01.
    EXPECT_TRUE(form.StatusText(1).contains(QStringLiteral("2000, "))) << form.StatusText(1).toStdString();
    // Reads one pixel near the corner of a fresh grab, so the colour checked is the one really
    // painted.
    const auto background = [&](int Panel) {
        return form.sbStatusPanels[size_t(Panel)]->grab().toImage().pixelColor(1, 0);
    };
    form.SetStatusText(2, QStringLiteral("Over range"));
    EXPECT_EQ(background(2), QColor(Qt::yellow));
    EXPECT_EQ(background(0), form.palette().color(QPalette::Button));
    form.Session().RedLightOn = true;
    EXPECT_EQ(background(0), QColor(Qt::black));
    // The warning colour of a panel with text takes precedence over the black of the red light.
    EXPECT_EQ(background(2), QColor(Qt::yellow));
    form.Session().RedLightOn = false;
}

TEST_F(OcumbraWindow, TheFirstActivationRestoresFullScreen)
{
    WriteBytes(EogIniPath(), "[Settings]\nFullScreen=1\n");
    Launch();
    // Called directly, so the test does not depend on the window system activating the form.
    Invoke(&Main(), "FormActivate");
    EXPECT_TRUE(Main().windowState() & Qt::WindowMaximized);
}
