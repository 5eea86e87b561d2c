/*
 * A modal countdown window that rings and blinks when its time is up. Execute stores the settings
 * and opens the dialog; showing it loads the remaining time and starts the timer, and hiding it
 * stops both. The timer ticks as long as the window is open, while m_running decides whether a
 * tick counts down. m_alarmTime is the chosen duration and m_remaining what is left of it, so a
 * restart can go back to the full time.
 */
#include "common/sound/alarm_timer_form.h"

#include "common/convert/time_texts.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/path_names.h"
#include "common/sound/player_wave.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// One tick takes one second off the remaining time, so this interval is also the unit of the
// countdown.
constexpr int kTickMs = 1000;
constexpr int kAlarmTickMs = 3000;
// TColor has red in the lowest byte: 0x000040 is a red of 64, and 0x0080FF is red 255 with green
// 128.
constexpr TColor kDarkRed = 0x000040;
constexpr TColor kOrange = 0x0080FF;
const char *const kTag = "Tag";

// A tag of 0 is not stored, and reading it back later gives 0 as well. With TabFocus a mouse click
// does not move the keyboard focus to the button.
QPushButton *NewButton(const QString &name, const QString &caption, QWidget *parent, int tag = 0)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::TabFocus);
    if (tag) button->setProperty(kTag, tag);
    return button;
}

// Sets the roles used by windows, buttons and edit fields together, so one call suits any of these
// widgets. Labels do not fill their background by themselves, hence autoFillBackground.
void SetColors(QWidget *widget, const QColor &background, const QColor &text)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        palette.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
} // namespace

TfmAlrmTimer::TfmAlrmTimer(QWidget *parent) : QDialog(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("fmAlrmTimer"));
    setWindowTitle(QStringLiteral("Alarm timer "));

    Label1 = new QLabel(QStringLiteral("Alarm Timer"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    Label1->setFont(titleFont);
    lbDown = new QLabel(QStringLiteral("Down"), this);
    lbDown->setObjectName(QStringLiteral("lbDown"));
    lbUp = new QLabel(QStringLiteral("Up"), this);
    lbUp->setObjectName(QStringLiteral("lbUp"));

    edAlTime = new QLineEdit(this);
    edAlTime->setObjectName(QStringLiteral("edAlTime"));
    edAlTime->setReadOnly(true);
    edAlTime->setAlignment(Qt::AlignCenter);
    edAlTime->setFocusPolicy(Qt::NoFocus);
    QFont timeFont = edAlTime->font();
    timeFont.setPointSize(28);
    timeFont.setBold(true);
    edAlTime->setFont(timeFont);

    btnStart = NewButton(QStringLiteral("btnStart"), QStringLiteral("START"), this);
    btnExit = NewButton(QStringLiteral("btnExit"), QStringLiteral("STOP"), this);
    // The tags hold minutes shifted by 60, so that 0 can mean no tag: 30 stands for -30, 55 for -5
    // and 90 for +30.
    btnM30 = NewButton(QStringLiteral("btnM30"), QStringLiteral("- 30 Min"), this, 30);
    btnM5 = NewButton(QStringLiteral("btnM5"), QStringLiteral("- 5 Min"), this, 55);
    btnM1 = NewButton(QStringLiteral("btnM1"), QStringLiteral("- 1 Min"), this, 59);
    btnP30 = NewButton(QStringLiteral("btnP30"), QStringLiteral("+30 Min"), this, 90);
    btnP5 = NewButton(QStringLiteral("btnP5"), QStringLiteral("+ 5 Min"), this, 65);
    btnP1 = NewButton(QStringLiteral("btnP1"), QStringLiteral("+1 Min"), this, 61);
    btnCallImp = NewButton(QStringLiteral("btnCallImp"), QStringLiteral("Impedance"), this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTickMs);
    pwNote = new TPlayerWave(this);
    pwNote->setObjectName(QStringLiteral("pwNote"));
    // The alarm rings every few seconds; the window must not stall while it sounds.
    pwNote->Async = true;

    auto *changes = new QGridLayout;
    changes->addWidget(lbDown, 0, 0, Qt::AlignHCenter);
    changes->addWidget(lbUp, 0, 1, Qt::AlignHCenter);
    changes->addWidget(btnM30, 1, 0);
    changes->addWidget(btnP30, 1, 1);
    changes->addWidget(btnM5, 2, 0);
    changes->addWidget(btnP5, 2, 1);
    changes->addWidget(btnM1, 3, 0);
    changes->addWidget(btnP1, 3, 1);
    auto *runButtons = new QHBoxLayout;
    runButtons->addWidget(btnStart);
    runButtons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addWidget(edAlTime);
    layout->addLayout(changes);
    layout->addLayout(runButtons);
    layout->addWidget(btnCallImp);
    // The window follows its contents and cannot be resized by hand, so it shrinks when the
    // impedance button is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Timer1, &QTimer::timeout, this, &TfmAlrmTimer::Timer1Timer);
    connect(btnStart, &QPushButton::clicked, this, &TfmAlrmTimer::btnStartClick);
    connect(btnExit, &QPushButton::clicked, this, &TfmAlrmTimer::btnExitClick);
    // The six buttons share one slot, which tells them apart by their tag.
    for (QPushButton *button : {btnM30, btnM5, btnM1, btnP30, btnP5, btnP1})
        connect(button, &QPushButton::clicked, this, &TfmAlrmTimer::btnP5Click);
    connect(btnCallImp, &QPushButton::clicked, this, &TfmAlrmTimer::btnCallImpClick);

    // Paired with UnregisterForm in the destructor.
    InitForm(this);
    const QString sound = GetWindowsDir() + QStringLiteral("media/ding.wav");
    // Checked once here; without the file the alarm falls back to the system beep.
    m_hasSound = QFileInfo(sound).isFile();
    if (m_hasSound) pwNote->WaveName = sound;
}

TfmAlrmTimer::~TfmAlrmTimer()
{
    UnregisterForm(this);
}

// Seconds is the duration, and Running starts the countdown as soon as the window opens.
// ImpedanceButton stays the caller's and must live as long as the dialog can use it; null hides
// the matching button here. The values must be set before RunModal, because showing the window
// reads them.
int TfmAlrmTimer::Execute(int Seconds, bool Running, bool Dark, QAbstractButton *ImpedanceButton)
{
    m_dark = Dark;
    m_impedanceButton = ImpedanceButton;
    btnCallImp->setVisible(ImpedanceButton != nullptr);
    ApplyColors();
    m_alarmTime = Seconds;
    m_running = Running;
    // Set while the window is still hidden, since Qt hides a visible window when its flags change.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return RunModal(*this);
}

void TfmAlrmTimer::ApplyColors()
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    const QColor background = m_dark ? QColor(Qt::black) : face;
    const QColor text = m_dark ? QColor(Qt::red) : windowText;
    SetColors(this, background, text);
    for (QLabel *label : {Label1, lbDown})
        SetColors(label, background, text);
    // Up takes the text colour just given to Down, so Down has to be coloured first.
    SetColors(lbUp, background, lbDown->palette().color(QPalette::WindowText));
    QList<QPushButton *> buttons{btnStart, btnExit, btnM30, btnM5, btnM1, btnP30, btnP5, btnP1};
    if (m_impedanceButton) buttons << btnCallImp;
    for (QPushButton *button : buttons)
        SetColors(button, background, text);
    // SetDisplayColor paints with this background, so it has to be chosen first.
    m_displayBackground = m_dark ? kDarkRed : clNavy;
    SetDisplayColor(m_dark ? clRed : clGreen);
}

void TfmAlrmTimer::SetDisplayColor(TColor Color)
{
    // Remembered so that the alarm can tell which of its two colours comes next.
    m_displayColor = Color;
    SetColors(edAlTime, TColorToQColor(m_displayBackground), TColorToQColor(Color));
}

void TfmAlrmTimer::ShowTime()
{
    edAlTime->setText(SecondsToClockText(m_remaining, true));
}

void TfmAlrmTimer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfmAlrmTimer::hideEvent(QHideEvent *event)
{
    FormHide();
    QDialog::hideEvent(event);
}

void TfmAlrmTimer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        RequestContextHelp(this);
        return;
    }
    // Only "STOP" ends the timer; Esc does nothing here.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// Qt also sends the closing of the window through here, so the timer is stopped before the dialog
// ends.
void TfmAlrmTimer::reject()
{
    Timer1->stop();
    QDialog::reject();
}

// Each opening begins with the full time. The timer starts even when the countdown is not running,
// so that START merely has to set a flag.
void TfmAlrmTimer::FormShow()
{
    m_remaining = m_alarmTime;
    ShowTime();
    Timer1->start();
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Centres the window sideways and keeps its height: 400 pixels on a screen 1920 wide
        // starting at 0 give x = 760.
        move(area.x() + (area.width() - frameGeometry().width()) / 2, y());
    }
}

// Clearing the flag keeps a countdown from going on unseen; Execute sets it anew.
void TfmAlrmTimer::FormHide()
{
    m_running = false;
    Timer1->stop();
}

// Counts first and tests afterwards, so the alarm starts on the very tick that reaches 0. From 2
// seconds, the first tick leaves 1 and the second one rings. It then repeats until time is added,
// START is pressed or the window closes.
void TfmAlrmTimer::Timer1Timer()
{
    if (m_running && m_remaining > 0) --m_remaining;
    ShowTime();
    if (!m_running || m_remaining > 0) {
        // Brings back the one-second tick after an alarm that was ended by new time.
        Timer1->setInterval(kTickMs);
        SetDisplayColor(m_dark ? clRed : clMaroon);
        return;
    }
    Timer1->setInterval(kAlarmTickMs);
    // Each ring swaps two colours. After counting in maroon the display turns green, then lime,
    // then green again; in the dark it goes from red to orange and back.
    if (m_dark)
        SetDisplayColor(m_displayColor == clRed ? kOrange : clRed);
    else
        SetDisplayColor(m_displayColor == clGreen ? clLime : clGreen);
    SoundAlarm();
}

void TfmAlrmTimer::SoundAlarm()
{
    // Play is tried only when the file was found, and the beep also steps in when playing fails.
    if (!m_hasSound || !pwNote->Play()) QApplication::beep();
}

// Begins again from the full time, even in the middle of a countdown or an alarm. The running
// timer picks this up at its next tick.
void TfmAlrmTimer::btnStartClick()
{
    m_remaining = m_alarmTime;
    m_running = true;
}

void TfmAlrmTimer::btnP5Click()
{
    // The sender is null when the slot is called directly, which then changes nothing.
    const int tag = sender() ? sender()->property(kTag).toInt() : 0;
    if (!tag) return;
    // Removes the shift of 60 minutes: tag 65 gives 3900 - 3600 = 300 seconds more, tag 55 gives
    // 300 less. Taking 5 minutes from 2 stops at 0. The remaining time restarts from the new
    // duration, even during a countdown.
    m_alarmTime = std::max(0, m_alarmTime + 60 * tag - 3600);
    m_remaining = m_alarmTime;
    ShowTime();
}

void TfmAlrmTimer::btnExitClick()
{
    Timer1->stop();
    done(mrOk);
}

// The dialog stays open and its countdown settings are left as they are.
void TfmAlrmTimer::btnCallImpClick()
{
    // The caller's handler runs as if its own button had been clicked.
    if (m_impedanceButton) Q_EMIT m_impedanceButton->clicked(false);
}
