#include "fullfield/recording/startup/main_form.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/config/settings_access.h"
#include "common/config/system_config.h"
#include "common/controls/named.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/link_label_events.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/dialogs/text_box_form.h"
#include "common/files/stimulator_program.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "fullfield/recording/core/log_levels.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/port/port_form.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"

#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace {
TfmMain *g_fmMain = nullptr;

// The eye of the title area, drawn rather than carried as a picture.
QPixmap EyePicture()
{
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

QSize PrimaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}
} // namespace

TfmMain *fmMain()
{
    return g_fmMain;
}

QString ChangelogResource()
{
    QFile file(QStringLiteral(":/vantrel/Changelog"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TfmMain::TfmMain(TMultiLang *Translator, const QStringList &Arguments, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_translator(Translator), m_arguments(Arguments)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("About"));
    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain()
{
    FormDestroy();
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

    auto *info = Named(new QGroupBox(QStringLiteral("System Information"), this), "gbSysInfo");
    auto *grid = new QGridLayout(info);
    grid->addWidget(Named(new QLabel(QStringLiteral("Version"), info), "lbVersionCaption"), 0, 0);
    lbVersion = Named(new QLabel(info), "lbVersion");
    grid->addWidget(lbVersion, 0, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Configuration"), info), "lbConfigCaption"), 1, 0);
    lbConfig = Named(new QLabel(info), "lbConfig");
    lbConfig->setWordWrap(true);
    grid->addWidget(lbConfig, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(info);

    pnlRc = Named(new QWidget(this), "pnlRc");
    auto *maker = new QHBoxLayout(pnlRc);
    imLogo = Named(new TOstrelLogo(pnlRc), "imLogo");
    imLogo->SetLogoOnly(true);
    imLogo->setFixedSize(48, imLogo->HeightForWidth(48));
    auto *lines = new QVBoxLayout;
    auto *name = new QHBoxLayout;
    Label1 = Named(new QLabel(QStringLiteral("Ostrel"), pnlRc), "Label1");
    Label2 = Named(new QLabel(QStringLiteral("Systems"), pnlRc), "Label2");
    name->addWidget(Label1);
    name->addWidget(Label2);
    name->addStretch();
    lbLine = Named(new QLabel(QStringLiteral("Electrophysiological Diagnostic Systems"), pnlRc), "lbLine");
    lbWWW = Named(new QLabel(pnlRc), "lbWWW");
    lbMAIL = Named(new QLabel(pnlRc), "lbMAIL");
    lines->addLayout(name);
    lines->addWidget(lbLine);
    lines->addWidget(lbWWW);
    lines->addWidget(lbMAIL);
    maker->addWidget(imLogo);
    maker->addLayout(lines, 1);
    layout->addWidget(pnlRc);
    for (QLabel *label : {Label1, lbWWW, lbMAIL})
        label->installEventFilter(this);

    btnOk = Named(new QPushButton(QStringLiteral("Close"), this), "btnOk");
    btnOk->setVisible(false);
    layout->addWidget(btnOk, 0, Qt::AlignRight);
    connect(btnOk, &QPushButton::clicked, this, &TfmMain::btnOkClick);

    Timer = Named(new QTimer(this), "Timer");
    Timer->setInterval(kHideIntervalMs);
    connect(Timer, &QTimer::timeout, this, &TfmMain::TimerTimer);
    resize(460, 320);
}

void TfmMain::FormCreate()
{
    g_fmMain = this;
    FSplashMode = true;
    try {
        InitSystemConfig(kMaxChannels, QStringLiteral("davididi"), QStringLiteral("RURI"), m_translator, kDevMask);
        InitForm(this);
        lbVersion->setText(GetFullVersion() + QStringLiteral(" (") + GetExeLinkDateText() + QLatin1Char(')'));
        TProgramSwitches &switches = ProgramSwitches();
        switches.ClearImagingOptions();
        switches.OldMsgFormat = !GetSyncVersion();
        ReadSwitches();
        lbConfig->setText(GetSystemDescription());
        const QString build = TranslateText(GetBuildFlagText(GeneralData().VersionInfo));
        lbNoRelease->setText(build);
        lbNoRelease->setVisible(!build.isEmpty());
        ReadLinkLabels(lbWWW, lbMAIL);
        const QSize screen = PrimaryScreenSize();
        if (screen.width() < 1024 || screen.height() < 768) {
            ShowTranslatedMessage(QStringLiteral("DAVIdidi requires at least 1024x768 screen resolution"));
            TerminateApplication();
        }
    } catch (const std::exception &e) {
        WriteDebugLine(0x4, QStringLiteral("Start-up failed: ") + QString::fromLocal8Bit(e.what()));
    }
    Timer->start();
    FCreated = true;
    FReady = FPainted;
    WriteStimulatorProgram();
}

void TfmMain::ReadSwitches()
{
    TProgramSwitches &switches = ProgramSwitches();
    for (const QString &argument : std::as_const(m_arguments)) {
        const QString upper = argument.toUpper();
        if (upper == QLatin1String("VISUCAM")) {
            switches.Visucam = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: Visucam"));
        } else if (upper == QLatin1String("HRA2")) {
            switches.HRA2 = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: HRAII"));
        } else if (upper == QLatin1String("ZQSLO")) {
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

void TfmMain::WriteStimulatorProgram()
{
    (void)WriteStimulatorProgramFile(WritableProgramDir() + QStringLiteral("/Stim"), StimulatorProgramName(),
                                     StimulatorProgramResource());
}

void TfmMain::FormPaint()
{
    FPainted = true;
    FReady = FCreated;
}

void TfmMain::paintEvent(QPaintEvent *Event)
{
    QDialog::paintEvent(Event);
    FormPaint();
}

void TfmMain::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TfmMain::hideEvent(QHideEvent *Event)
{
    QDialog::hideEvent(Event);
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
    FSplashMode = false;
}

void TfmMain::FormDestroy()
{
    Timer->stop();
    UnregisterForm(this);
    FreeSystemConfig();
}

void TfmMain::TimerTimer()
{
    if (FSplashMode) {
        if (m_inModal) return;
        const bool portReady = fmPort() && fmPort()->WindowState().FCreateDone;
        if (!FReady || !portReady) return;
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
    FSplashMode = true;
    m_inModal = true;
    btnOk->setVisible(true);
    (void)exec();
    m_inModal = false;
}

void TfmMain::btnOkClick()
{
    if (m_inModal)
        accept();
    else
        hide();
}

void TfmMain::Label1Click()
{
    ShowTextBox(QStringLiteral("Davididi changelog"), ChangelogResource());
}

bool TfmMain::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *label = qobject_cast<QLabel *>(Watched);
    if (label == Label1) {
        if (Event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
            Label1Click();
            return true;
        }
    } else if (label && (label == lbWWW || label == lbMAIL) && LinkLabelEvent(this, label, Event)) {
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}
