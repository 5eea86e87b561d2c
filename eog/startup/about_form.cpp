#include "eog/startup/about_form.h"

#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/config/system_config.h"
#include "common/controls/named_controls.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/link_label_events.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/dialogs/text_box_form.h"
#include "common/files/oem_picture.h"
#include "common/files/stimulator_program.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "eog/main/eog_form.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace eog {

QString ChangelogResource()
{
    QFile file(QStringLiteral(":/ocumbra/Changelog"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TfmAbout::TfmAbout(TMultiLang *Translator, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_translator(Translator)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("EOG"));
    CreateControls();
    FormCreate();
}

TfmAbout::~TfmAbout()
{
    FormDestroy();
}

void TfmAbout::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    gbSysInfo = Named(new QGroupBox(QStringLiteral("System Information"), this), "gbSysInfo");
    auto *info = new QVBoxLayout(gbSysInfo);
    lbVersion = NamedLabel(gbSysInfo, "lbVersion", QStringLiteral("0.0.0.0"));
    lbConfig = NamedLabel(gbSysInfo, "lbConfig");
    lbConfig->setWordWrap(true);
    lbNoRelease = NamedLabel(gbSysInfo, "lbNoRelease");
    lbNoRelease->setStyleSheet(QStringLiteral("color: red"));
    lbNoRelease->setVisible(false);
    AddWidgets(info, {lbVersion, lbConfig, lbNoRelease});
    layout->addWidget(gbSysInfo);

    imgTrader = NamedLabel(this, "imgTrader");
    imgTrader->setVisible(false);
    layout->addWidget(imgTrader, 0, Qt::AlignLeft);

    pnlZq = Named(new QWidget(this), "pnlZq");
    auto *maker = new QHBoxLayout(pnlZq);
    imLogo = Named(new TOstrelLogo(pnlZq), "imLogo");
    imLogo->SetLogoOnly(true);
    imLogo->setFixedSize(48, imLogo->HeightForWidth(48));
    auto *lines = new QVBoxLayout;
    auto *name = new QHBoxLayout;
    Label1 = NamedLabel(pnlZq, "Label1", QStringLiteral("Ostrel"));
    Label2 = NamedLabel(pnlZq, "Label2", QStringLiteral("Systems"));
    name->addWidget(Label1);
    name->addWidget(Label2);
    name->addStretch();
    lbWWW = NamedLabel(pnlZq, "lbWWW");
    lbMAIL = NamedLabel(pnlZq, "lbMAIL");
    lines->addLayout(name);
    lines->addWidget(lbWWW);
    lines->addWidget(lbMAIL);
    maker->addWidget(imLogo);
    maker->addLayout(lines, 1);
    layout->addWidget(pnlZq);
    for (QLabel *label : {Label1, lbWWW, lbMAIL})
        label->installEventFilter(this);

    btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
    btnOk->setDefault(true);
    btnOk->setVisible(false);
    layout->addWidget(btnOk, 0, Qt::AlignRight);
    connect(btnOk, &QPushButton::clicked, this, &TfmAbout::btnOkClick);

    Timer = Named(new QTimer(this), "Timer");
    Timer->setInterval(kTimerMs);
    connect(Timer, &QTimer::timeout, this, &TfmAbout::TimerTimer);
    resize(420, 260);
}

void TfmAbout::FormCreate()
{
    QApplication::setApplicationDisplayName(QStringLiteral("DAVIdidi EOG"));
    try {
        InitSystemConfig(kMaxChannels, QStringLiteral("eogctrl"), QStringLiteral("EOG"), m_translator, kDevMask);
        InitForm(this);
        lbVersion->setText(GetShortVersion() + QStringLiteral(" (") + GetExeLinkDateText() + QLatin1Char(')'));
        lbConfig->setText(GetSystemDescription());
        WriteCallInfo();
        const QString build = GetBuildFlagText(GeneralData().VersionInfo);
        lbNoRelease->setText(build);
        lbNoRelease->setVisible(!build.isEmpty());
        ReadLinkLabels();
        // Never fails the start: the stimulation computer receives the program by other means.
        (void)WriteStimulatorProgramFile(WritableProgramDir() + QStringLiteral("/Stim"), StimulatorProgramName(),
                                         StimulatorProgramResource());
        LoadOEMPicture();
    } catch (const std::exception &e) {
        WriteDebugLine(0x4, QStringLiteral("Start-up failed: ") + QString::fromLocal8Bit(e.what()));
    }
    Timer->start();
    FCreated = true;
    FReady = FPainted;
}

void TfmAbout::WriteCallInfo()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    const TDateTime now = Clock().Now();
    ini->WriteString(QStringLiteral("Information"), QStringLiteral("VersionString"), lbVersion->text());
    ini->WriteString(QStringLiteral("Information"), QStringLiteral("LastCalled"),
                     DateToStr(now) + QStringLiteral(", ") + TimeToStr(now));
}

// The maker's addresses are configuration data: a label without one stays hidden.
void TfmAbout::ReadLinkLabels()
{
    ::ReadLinkLabels(lbWWW, lbMAIL);
}

void TfmAbout::LoadOEMPicture()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    const QString value = ini->ReadOrAddString(QStringLiteral("Information"), QStringLiteral("OEMAbout"), QString());
    const QString file = OEMPicturePath(ProgramDir(), value);
    if (file.isEmpty()) return;
    const QImage picture(file);
    // A picture that cannot be read leaves the window as it is.
    if (picture.isNull()) return;
    imgTrader->setPixmap(QPixmap::fromImage(picture));
    imgTrader->setFixedSize(picture.size());
    imgTrader->setVisible(true);
    pnlZq->setVisible(false);
    adjustSize();
}

void TfmAbout::FormPaint()
{
    FPainted = true;
    FReady = FCreated;
}

void TfmAbout::paintEvent(QPaintEvent *Event)
{
    QDialog::paintEvent(Event);
    FormPaint();
}

void TfmAbout::FormDestroy()
{
    Timer->stop();
    UnregisterForm(this);
    FreeSystemConfig();
}

void TfmAbout::TimerTimer()
{
    const TfmEOG *main = fmEOG();
    if (!main || !main->isVisible()) return;
    Timer->stop();
    if (isVisible() && !m_inModal) hide();
    btnOk->setVisible(true);
}

void TfmAbout::ShowAbout()
{
    m_inModal = true;
    btnOk->setVisible(true);
    (void)exec();
    m_inModal = false;
}

void TfmAbout::btnOkClick()
{
    Timer->stop();
    if (m_inModal)
        accept();
    else
        hide();
}

void TfmAbout::Label1Click()
{
    ShowTextBox(QStringLiteral("Davididi EOG changelog"), ChangelogResource());
}

bool TfmAbout::eventFilter(QObject *Watched, QEvent *Event)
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

} // namespace eog
