/*
 * Builds the start-up window and loads the configuration within its own constructor, then serves
 * as splash window and About box. FSplashMode and m_inModal steer what a show, a timer tick or the
 * button does. In splash mode the timer waits until this window and the port form are ready and
 * then hides it. A hide event ends splash mode, so a later plain show only starts a short timer
 * that hides the window again. ShowAbout turns splash mode back on for the modal run to avoid just
 * that.
 */
#include "fullfield/recording/startup/main_form.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/config/settings_access.h"
#include "common/controls/named.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/link_label_events.h"
#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/port/port_form.h"
#include "platform/ui/message_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {
TfmMain *g_fmMain = nullptr;

// The eye of the title area, drawn rather than carried as a picture.
QPixmap EyePicture()
{
    // The three ellipses share the centre (48, 32), the middle of the pixmap: the pupil starts at
    // 41 and is 14 wide, so 41 + 7 = 48. A new size needs a new corner as well.
    QPixmap pixmap(96, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x60), 3));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(4, 12, 88, 40));
    painter.setBrush(QColor(0x30, 0x70, 0xB0));
    painter.drawEllipse(QRectF(32, 16, 32, 32));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(41, 25, 14, 14));
    return pixmap;
}
} // namespace

TfmMain *fmMain()
{
    return g_fmMain;
}

TfmMain::TfmMain(TMultiLang *Translator, const QStringList &Arguments, QWidget *Parent)
    : TStartupForm(VantrelIdentity(), Translator,
                   Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint, Parent),
      m_arguments(Arguments)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("About"));
    m_freesConfig = true;
    // FormCreate writes into the labels, so the controls have to exist before it runs.
    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain()
{
    // The test keeps a newer window registered when an older one is destroyed after it.
    if (g_fmMain == this) g_fmMain = nullptr;
}

void TfmMain::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QHBoxLayout;
    imEye = Named(new QLabel(this), "imEye");
    imEye->setPixmap(EyePicture());
    auto *titles = new QVBoxLayout;
    lbTitle = Named(new QLabel(QStringLiteral("DAVIdidi"), this), "lbTitle");
    QFont big = lbTitle->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lbTitle->setFont(big);
    lbSubTitle = Named(new QLabel(QStringLiteral("VEP - ERG - AEP"), this), "lbSubTitle");
    lbNoRelease = Named(new QLabel(this), "lbNoRelease");
    lbNoRelease->setStyleSheet(QStringLiteral("color: red"));
    titles->addWidget(lbTitle);
    titles->addWidget(lbSubTitle);
    titles->addWidget(lbNoRelease);
    title->addWidget(imEye);
    title->addLayout(titles, 1);
    layout->addLayout(title);

    AddSystemInfo(layout);
    AddMakerPanel(layout, {.PanelName = "pnlRc", .LogoName = "imLogo"});
    // Second names for the panel and logo that AddMakerPanel is asked for, not widgets of their
    // own.
    pnlRc = pnlZq;
    imLogo = imgZq;

    CreateCloseButton(QStringLiteral("Close"));
    layout->addWidget(btnOk, 0, Qt::AlignRight);
    connect(btnOk, &QPushButton::clicked, this, &TfmMain::btnOkClick);

    CreateTimer(kHideIntervalMs);
    resize(460, 320);
}

void TfmMain::FormCreate()
{
    // Registered before the set-up steps, so fmMain() already answers while they run.
    g_fmMain = this;
    FSplashMode = true;
    // An exception skips the rest of this block and is logged; FinishCreate and
    // WriteStimulatorProgram still run afterwards.
    try {
        InitConfig();
        ShowVersion(GetFullVersion());
        TProgramSwitches &switches = ProgramSwitches();
        switches.ClearImagingOptions();
        // The configured value comes first and ReadSwitches second, so the OLDMSGS argument can
        // turn the old format on over it. In the other order the argument would be lost.
        switches.OldMsgFormat = !GetSyncVersion();
        ReadSwitches();
        lbConfig->setText(GetSystemDescription());
        ShowBuildFlag(true);
        ReadLinkLabels(lbWWW, lbMAIL);
        const QSize screen = PrimaryScreenSize();
        if (screen.width() < 1024 || screen.height() < 768) {
            ShowTranslatedMessage(QStringLiteral("DAVIdidi requires at least 1024x768 screen resolution"));
            TerminateApplication();
        }
    } catch (const std::exception &e) {
        LogStartFailure(e);
    }
    FinishCreate();
    (void)WriteStimulatorProgram();
}

void TfmMain::ReadSwitches()
{
    TProgramSwitches &switches = ProgramSwitches();
    // Arguments are compared whole and without regard to case, so "lock" works like "LOCK". An
    // unknown or refused one shows a message and the loop goes on with the next.
    for (const QString &argument : std::as_const(m_arguments)) {
        const QString upper = argument.toUpper();
        if (upper == QLatin1String("VISUCAM")) {
            switches.Visucam = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: Visucam"));
        } else if (upper == QLatin1String("HRA2")) {
            switches.HRA2 = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: HRAII"));
        } else if (upper == QLatin1String("ZQSLO")) {
            // Only the height counts: 900 is refused and leaves the switch as it was, 901 sets it.
            if (PrimaryScreenSize().height() <= kSLOMinScreenHeight) {
                ShowTranslatedMessage(
                    QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!"));
            } else {
                switches.ZQSLO = true;
                WriteDebugLine(kLogWorkflow, QStringLiteral("Param: ZQ SLO"));
            }
        } else if (upper == QLatin1String("LOCK")) {
            switches.LockedMode = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: Locked mode"));
        } else if (upper == QLatin1String("OLDMSGS")) {
            switches.OldMsgFormat = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: Old message format to SBC"));
        } else {
            // A program name as first argument lands here too; the main window loads it later.
            ShowMessageText(TranslateText(QStringLiteral("Unknon program parameter: ")) + argument);
        }
    }
}

void TfmMain::showEvent(QShowEvent *Event)
{
    TStartupForm::showEvent(Event);
    FormShow();
}

void TfmMain::hideEvent(QHideEvent *Event)
{
    TStartupForm::hideEvent(Event);
    FormHide();
}

void TfmMain::FormShow()
{
    // Shown by the system after it was hidden: it vanishes again at once.
    if (FSplashMode) return;
    Timer->setInterval(kReHideIntervalMs);
    Timer->start();
}

void TfmMain::FormHide()
{
    // Reached from the timer, the button and the end of the modal run alike, so whichever hides
    // the window first ends splash mode.
    FSplashMode = false;
}

void TfmMain::TimerTimer()
{
    if (FSplashMode) {
        // Hiding a modal dialog would end its exec(), so a tick during ShowAbout does nothing.
        if (m_inModal) return;
        // fmPort() may still be null here. A return without stopping the timer means that the next
        // tick asks again.
        const bool portReady = fmPort() && fmPort()->WindowState().FCreateDone;
        if (!Ready() || !portReady) return;
        Timer->stop();
        hide();
        btnOk->setVisible(true);
        return;
    }
    Timer->stop();
    Timer->setInterval(kHideIntervalMs);
    hide();
}

void TfmMain::ShowAbout()
{
    // Both flags must be set before exec(), because the show event it causes already reads
    // FSplashMode.
    FSplashMode = true;
    m_inModal = true;
    btnOk->setVisible(true);
    (void)exec();
    m_inModal = false;
}

void TfmMain::btnOkClick()
{
    // accept() ends the exec() in ShowAbout; a window shown without it just has to disappear.
    if (m_inModal)
        accept();
    else
        hide();
}
