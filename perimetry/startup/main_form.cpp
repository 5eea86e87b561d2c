#include "perimetry/startup/main_form.h"
#include "platform/ui/app_title.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/config/system_config.h"
#include "common/controls/named.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/link_label_events.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/text_box_form.h"
#include "common/files/oem_picture.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/startup/program_switches.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format_settings.h"
#include "platform/paths/paths.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace perimetry {

namespace {

TfmMain *g_fmMain = nullptr;

QSize PrimaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

// A label with its shadow: the text lies on the shadow, two pixels up and to the left. Returns
// the shadow, which carries the front label.
QLabel *ShadowedLabel(QWidget *Parent, const QString &Text, const QString &Color, int Scale, QLabel *&Front)
{
    auto *shadow = new QLabel(Text, Parent);
    shadow->setStyleSheet(QStringLiteral("color: #A0A0A0"));
    shadow->setContentsMargins(2, 2, 0, 0);
    Front = new QLabel(Text, shadow);
    Front->setStyleSheet(QStringLiteral("color: %1; background: transparent").arg(Color));
    for (QLabel *label : {shadow, Front}) {
        QFont font = label->font();
        font.setPointSize(font.pointSize() * Scale / 2);
        font.setBold(true);
        label->setFont(font);
    }
    Front->move(0, 0);
    Front->adjustSize();
    return shadow;
}

} // namespace

TfmMain *fmMain()
{
    return g_fmMain;
}

QString ChangelogResource()
{
    QFile file(QStringLiteral(":/pervane/Changelog"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TfmMain::TfmMain(TMultiLang *Translator, const QStringList &Arguments, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_translator(Translator),
      m_arguments(Arguments)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("About"));
    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain()
{
    Timer->stop();
    UnregisterForm(this);
    if (g_fmMain == this) g_fmMain = nullptr;
}

void TfmMain::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QHBoxLayout;
    caption->setSpacing(4);
    QLabel *siro =
        Named(ShadowedLabel(this, QStringLiteral("SIRO"), QStringLiteral("#203060"), 4, lbSiro), "lbSiroShadow");
    QLabel *scan =
        Named(ShadowedLabel(this, QStringLiteral("scan"), QStringLiteral("#C03020"), 4, lbScan), "lbScanShadow");
    Named(lbSiro, "lbSiro");
    Named(lbScan, "lbScan");
    caption->addWidget(siro);
    caption->addWidget(scan);
    caption->addStretch();
    layout->addLayout(caption);

    lbTitleB = Named(new QLabel(QStringLiteral("mfVEP"), this), "lbTitleB");
    lbTitleB->setStyleSheet(QStringLiteral("color: #A0A0A0"));
    lbTitleB->setContentsMargins(2, 2, 0, 0);
    lbTitleA = Named(new QLabel(QStringLiteral("mfVEP"), lbTitleB), "lbTitleA");
    lbTitleA->setStyleSheet(QStringLiteral("color: #203060; background: transparent"));
    for (QLabel *label : {lbTitleA, lbTitleB}) {
        QFont font = label->font();
        font.setPointSize(font.pointSize() * 3 / 2);
        font.setBold(true);
        label->setFont(font);
    }
    lbTitleA->move(0, 0);
    lbTitleA->adjustSize();
    layout->addWidget(lbTitleB, 0, Qt::AlignLeft);

    lbNoRelease = Named(new QLabel(this), "lbNoRelease");
    lbNoRelease->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lbNoRelease->setVisible(false);
    layout->addWidget(lbNoRelease);

    gbSysInfo = Named(new QGroupBox(QStringLiteral("System Information"), this), "gbSysInfo");
    auto *grid = new QGridLayout(gbSysInfo);
    grid->addWidget(Named(new QLabel(QStringLiteral("Version"), gbSysInfo), "lbVersionCaption"), 0, 0);
    lbVersion = Named(new QLabel(gbSysInfo), "lbVersion");
    grid->addWidget(lbVersion, 0, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Configuration"), gbSysInfo), "lbConfigCaption"), 1, 0);
    lbConfig = Named(new QLabel(gbSysInfo), "lbConfig");
    lbConfig->setWordWrap(true);
    grid->addWidget(lbConfig, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(gbSysInfo);

    pnlZq = Named(new QWidget(this), "pnlZq");
    auto *maker = new QHBoxLayout(pnlZq);
    imgZq = Named(new TOstrelLogo(pnlZq), "imgZq");
    imgZq->SetLogoOnly(true);
    imgZq->setFixedSize(48, imgZq->HeightForWidth(48));
    auto *lines = new QVBoxLayout;
    Label1 = Named(new QLabel(QStringLiteral("Ostrel Systems"), pnlZq), "Label1");
    Label1->setToolTip(QStringLiteral("Application changelog"));
    lbWWW = Named(new QLabel(pnlZq), "lbWWW");
    lbMAIL = Named(new QLabel(pnlZq), "lbMAIL");
    lines->addWidget(Label1);
    lines->addWidget(lbWWW);
    lines->addWidget(lbMAIL);
    maker->addWidget(imgZq);
    maker->addLayout(lines, 1);
    layout->addWidget(pnlZq);
    for (QLabel *label : {Label1, lbWWW, lbMAIL})
        label->installEventFilter(this);

    auto *bottom = new QHBoxLayout;
    imgTrader = Named(new QLabel(this), "imgTrader");
    imgTrader->setVisible(false);
    btnOk = Named(new QPushButton(QStringLiteral("Close"), this), "btnOk");
    btnOk->setVisible(false);
    bottom->addWidget(imgTrader, 0, Qt::AlignLeft | Qt::AlignTop);
    bottom->addStretch();
    bottom->addWidget(btnOk, 0, Qt::AlignRight | Qt::AlignBottom);
    layout->addLayout(bottom);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    Timer = Named(new QTimer(this), "Timer");
    Timer->setInterval(kTimerIntervalMs);
    connect(Timer, &QTimer::timeout, this, &TfmMain::TimerTimer);
    resize(460, 330);
}

void TfmMain::FormCreate()
{
    g_fmMain = this;
    // No option holds before the switches are read.
    TProgramSwitches &switches = ProgramSwitches();
    switches.UseScanMsgLink = true;
    switches.Locked = false;
    switches.SLOOption = false;
    try {
        SetApplicationTitle(QStringLiteral("VUDOroro vaZIR"));
        ReadSwitches();
        // The system configuration and the translation of this window.
        InitSystemConfig(kMaxChannels, QStringLiteral("siro_opm"), QStringLiteral("SCAN-OPM"), m_translator, kDevMask);
        InitForm(this);
        // The version and the configuration.
        lbVersion->setText(GetFullVersion() + QStringLiteral(" (") + GetExeLinkDateText() + QLatin1Char(')'));
        lbConfig->setText(GetSystemDescription());
        ReadMfOpModes(0);
        WriteCallInfo();
        // The build remark and the link labels.
        const QString build = TranslateText(GetBuildFlagText(GeneralData().VersionInfo));
        lbNoRelease->setText(build);
        lbNoRelease->setVisible(!build.isEmpty());
        ReadLinkLabels(lbWWW, lbMAIL);
        // The program needs a four-digit year.
        if (!FormatSettings().ShortDateFormat.contains(QLatin1String("yyyy"), Qt::CaseInsensitive))
            Refuse(QStringLiteral("Y2K-Warning: \r\rCorrect short date format in system settings to 4-digit-year!"));
        if (PrimaryScreenSize().width() < kMinScreenWidth)
            Refuse(QStringLiteral("The display resolution must be >= 1024x786 pixel to run this program!"));
        LoadOEMPicture();
    } catch (const std::exception &e) {
        WriteDebugLine(kLogInternal, QStringLiteral("Start-up failed: ") + QString::fromLocal8Bit(e.what()));
    }
    FinishCreate();
}

void TfmMain::FinishCreate()
{
    Timer->start();
    FCreated = true;
    FReady = FPainted;
}

void TfmMain::Refuse(const QString &Text)
{
    // The main block still makes the other forms and leaves before its message loop.
    FinishCreate();
    ShowTranslatedMessage(Text);
    TerminateApplication();
}

void TfmMain::ReadSwitches()
{
    TProgramSwitches &switches = ProgramSwitches();
    for (const QString &argument : std::as_const(m_arguments)) {
        const QString upper = argument.toUpper();
        if (upper == QLatin1String("SYNCCMDS")) {
            switches.UseScanMsgLink = false;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: Force new msg format (Stim V4)"));
        } else if (upper == QLatin1String("LOCK")) {
            switches.Locked = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: LOCKED"));
        } else if (upper == QLatin1String("ZQSLO")) {
            switches.SLOOption = true;
            if (PrimaryScreenSize().height() <= kSLOMinScreenHeight)
                ShowTranslatedMessage(
                    QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!"));
            else
                WriteDebugLine(kLogWorkflow, QStringLiteral("Param: ZQ SLO"));
        }
    }
}

void TfmMain::WriteCallInfo()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    const TDateTime now = Clock().Now();
    ini->WriteString(QStringLiteral("Information"), QStringLiteral("VersionString"), lbVersion->text());
    ini->WriteString(QStringLiteral("Information"), QStringLiteral("LastCalled"),
                     DateToStr(now) + QStringLiteral(", ") + TimeToStr(now));
}

void TfmMain::LoadOEMPicture()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    const QString value = ini->ReadString(QStringLiteral("Information"), QStringLiteral("OEMAbout"), QString());
    if (value.trimmed().isEmpty()) return;
    const QString file = OEMBarePicturePath(ProgramDir(), value);
    if (file.isEmpty()) {
        WriteDebugLine(
            kLogWorkflow,
            QStringLiteral("OEMAbout \"%1\" not read: no file of that name in the program folder").arg(value));
        return;
    }
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
        // The window keeps the maker's panel.
        WriteDebugLine(kLogWorkflow, QStringLiteral("OEMAbout \"%1\" not read: %2").arg(value, reader.errorString()));
        return;
    }
    const QPixmap picture = QPixmap::fromImage(image);
    imgTrader->setPixmap(picture);
    imgTrader->setFixedSize(picture.size());
    imgTrader->setVisible(true);
    pnlZq->setVisible(false);
    if (QLayout *own = layout()) own->activate();
    const QSize button = btnOk->sizeHint();
    const int h = std::max(picture.height(), button.height());
    const int w = std::max(picture.width(), width() - button.width() - 24);
    resize(w + button.width() + 24, imgTrader->y() + h + 8);
    ProgramSwitches().OemBranding = true;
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

void TfmMain::TimerTimer()
{
    const QWidget *analysis = AnalysisForm();
    if (!analysis || !analysis->isVisible()) return;
    Timer->stop();
    hide();
    btnOk->setVisible(true);
}

void TfmMain::Label1Click()
{
    ShowTextBox(QStringLiteral("Application changelog"), ChangelogResource());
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

} // namespace perimetry
