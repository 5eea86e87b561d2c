/*
 * Builds the shared start-up and About dialog and carries out its common start steps. A derived
 * window first creates its controls with the Add and Create helpers, then calls the steps, which
 * use those controls without a null check: ShowVersion needs AddSystemInfo, and FinishCreate needs
 * CreateTimer. The window is ready once FinishCreate has run and a paint has happened, in either
 * order. Clicks on the maker's labels arrive through eventFilter, which AddMakerPanel installs.
 */
#include "common/startup/startup_form.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/config/system_config.h"
#include "common/controls/named.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/link_label_events.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/text_box_form.h"
#include "common/files/stimulator_program.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "platform/clock/clock.h"
#include "platform/delphi/datetime.h"
#include "platform/paths/paths.h"

#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

QString TextResource(const QString &Path)
{
    // A resource that can't be opened gives the same empty text as an empty one, so callers can't
    // tell the two apart.
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QSize PrimaryScreenSize()
{
    // Without a screen the result is QSize(), whose width and height are -1; test isEmpty() before
    // calculating with it.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

// Copies the identity but keeps only the pointer to the translator, which has to outlive its use
// here. No control exists yet after this.
TStartupForm::TStartupForm(const TProgramIdentity &Identity, TMultiLang *Translator, Qt::WindowFlags Flags,
                           QWidget *Parent)
    : QDialog(Parent, Flags), m_translator(Translator), m_identity(Identity)
{
}

TStartupForm::~TStartupForm()
{
    // The derived part with its TimerTimer is already gone here, so no timeout may arrive any
    // more. Timer is null if CreateTimer was never called.
    if (Timer) Timer->stop();
    UnregisterForm(this);
    if (m_freesConfig) FreeSystemConfig();
}

void TStartupForm::AddSystemInfo(QBoxLayout *Layout)
{
    gbSysInfo = Named(new QGroupBox(QStringLiteral("System Information"), this), "gbSysInfo");
    auto *grid = new QGridLayout(gbSysInfo);
    grid->addWidget(Named(new QLabel(QStringLiteral("Version"), gbSysInfo), "lbVersionCaption"), 0, 0);
    lbVersion = Named(new QLabel(gbSysInfo), "lbVersion");
    grid->addWidget(lbVersion, 0, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Configuration"), gbSysInfo), "lbConfigCaption"), 1, 0);
    lbConfig = Named(new QLabel(gbSysInfo), "lbConfig");
    lbConfig->setWordWrap(true);
    grid->addWidget(lbConfig, 1, 1);
    // Spare width goes to the value column, where the configuration text wraps.
    grid->setColumnStretch(1, 1);
    Layout->addWidget(gbSysInfo);
}

void TStartupForm::AddMakerPanel(QBoxLayout *Layout, const TMakerPanel &Panel)
{
    pnlZq = Named(new QWidget(this), Panel.PanelName);
    auto *maker = new QHBoxLayout(pnlZq);
    imgZq = Named(new TOstrelLogo(pnlZq), Panel.LogoName);
    imgZq->SetLogoOnly(true);
    imgZq->setFixedSize(48, imgZq->HeightForWidth(48));
    auto *lines = new QVBoxLayout;
    // OneLabel leaves Label2 null, and a panel without the line leaves lbLine null; code that uses
    // them has to check.
    if (Panel.Name == TMakerName::OneLabel) {
        Label1 = Named(new QLabel(QStringLiteral("Ostrel Systems"), pnlZq), "Label1");
        Label1->setToolTip(QStringLiteral("Application changelog"));
        lines->addWidget(Label1);
    } else {
        auto *name = new QHBoxLayout;
        Label1 = Named(new QLabel(QStringLiteral("Ostrel"), pnlZq), "Label1");
        Label2 = Named(new QLabel(QStringLiteral("Systems"), pnlZq), "Label2");
        name->addWidget(Label1);
        name->addWidget(Label2);
        name->addStretch();
        lines->addLayout(name);
    }
    if (Panel.WithLine) {
        lbLine = Named(new QLabel(QStringLiteral("Electrophysiological Diagnostic Systems"), pnlZq), "lbLine");
        lines->addWidget(lbLine);
    }
    lbWWW = Named(new QLabel(pnlZq), "lbWWW");
    lbMAIL = Named(new QLabel(pnlZq), "lbMAIL");
    lines->addWidget(lbWWW);
    lines->addWidget(lbMAIL);
    maker->addWidget(imgZq);
    maker->addLayout(lines, 1);
    Layout->addWidget(pnlZq);
    // QLabel has no clicked signal, hence the filter. Label2 is left out, so with two labels only
    // the first word opens the change log.
    for (QLabel *label : {Label1, lbWWW, lbMAIL})
        label->installEventFilter(this);
}

void TStartupForm::CreateCloseButton(const QString &Text)
{
    btnOk = Named(new QPushButton(Text, this), "btnOk");
    btnOk->setVisible(false);
}

void TStartupForm::AddPictureAndClose(QBoxLayout *Layout)
{
    auto *bottom = new QHBoxLayout;
    imgTrader = Named(new QLabel(this), "imgTrader");
    imgTrader->setVisible(false);
    CreateCloseButton(QStringLiteral("Close"));
    bottom->addWidget(imgTrader, 0, Qt::AlignLeft | Qt::AlignTop);
    bottom->addStretch();
    bottom->addWidget(btnOk, 0, Qt::AlignRight | Qt::AlignBottom);
    Layout->addLayout(bottom);
}

// Only prepares the timer; FinishCreate starts it. It is not single-shot, so TimerTimer is called
// again after each interval until the timer is stopped.
void TStartupForm::CreateTimer(int IntervalMs)
{
    Timer = Named(new QTimer(this), "Timer");
    Timer->setInterval(IntervalMs);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

void TStartupForm::InitConfig(const QString &IniBaseName)
{
    InitSystemConfig(m_identity.MaxChannels, IniBaseName.isEmpty() ? m_identity.IniBaseName : IniBaseName,
                     m_identity.ModuleName, m_translator, m_identity.DevMask);
    InitForm(this);
}

// WriteCallInfo stores this label's text, so call this first or the ini receives an empty version.
void TStartupForm::ShowVersion(const QString &Version)
{
    lbVersion->setText(Version + QStringLiteral(" (") + GetExeLinkDateText() + QLatin1Char(')'));
}

void TStartupForm::ShowBuildFlag(bool Translated)
{
    const QString flag = GetBuildFlagText(GeneralData().VersionInfo);
    const QString build = Translated ? TranslateText(flag) : flag;
    lbNoRelease->setText(build);
    // Without a flag the label is hidden. No helper here creates lbNoRelease, so the derived
    // window must do so before this call.
    lbNoRelease->setVisible(!build.isEmpty());
}

void TStartupForm::WriteCallInfo()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini) return;
    // The clock is read once so that date and time belong to the same moment, even around
    // midnight.
    const TDateTime now = Clock().Now();
    ini->WriteString(QStringLiteral("Information"), QStringLiteral("VersionString"), lbVersion->text());
    ini->WriteString(QStringLiteral("Information"), QStringLiteral("LastCalled"),
                     DateToStr(now) + QStringLiteral(", ") + TimeToStr(now));
}

// Failure is reported only through the result; nothing is shown or logged here.
bool TStartupForm::WriteStimulatorProgram() const
{
    return WriteStimulatorProgramFile(WritableProgramDir() + QStringLiteral("/Stim"), StimulatorProgramName(),
                                      StimulatorProgramResource());
}

void TStartupForm::ShowPartnerPicture(const QPixmap &Picture)
{
    imgTrader->setPixmap(Picture);
    imgTrader->setFixedSize(Picture.size());
    imgTrader->setVisible(true);
    pnlZq->setVisible(false);
    // Hiding the panel only marks the layout as outdated. Activating it now moves the picture to
    // its new place, which the height below takes from imgTrader->y().
    if (QLayout *own = layout()) own->activate();
    const QSize button = btnOk->sizeHint();
    const int h = std::max(Picture.height(), button.height());
    // Keeps the window from getting narrower. With a width of 400, a button of 80 and a picture of
    // 200, w is max(200, 296) = 296 and the new width 296 + 80 + 24 = 400; a picture of 350 gives
    // 454.
    const int w = std::max(Picture.width(), width() - button.width() - 24);
    resize(w + button.width() + 24, imgTrader->y() + h + 8);
}

void TStartupForm::FinishCreate()
{
    Timer->start();
    FCreated = true;
    // Still false if no paint has come yet; the next paintEvent then finds FCreated set and
    // completes the pair.
    FReady = FPainted;
}

// Needs CreateTimer first, because FinishCreate starts the timer. The window already counts as
// created while the message is shown.
void TStartupForm::Refuse(const QString &Text)
{
    FinishCreate();
    ShowTranslatedMessage(Text);
    TerminateApplication();
}

void TStartupForm::LogStartFailure(const std::exception &Error) const
{
    WriteDebugLine(kLogInternal, QStringLiteral("Start-up failed: ") + QString::fromLocal8Bit(Error.what()));
}

void TStartupForm::paintEvent(QPaintEvent *Event)
{
    QDialog::paintEvent(Event);
    FPainted = true;
    FReady = FCreated;
}

void TStartupForm::ShowChangelog()
{
    ShowTextBox(m_identity.ChangelogTitle, TextResource(m_identity.ChangelogResource));
}

bool TStartupForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The null test matters: for a watched object that is no label the cast gives null, which
    // would equal a Label1 not yet created.
    auto *label = qobject_cast<QLabel *>(Watched);
    if (label && label == Label1) {
        if (Event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
            ShowChangelog();
            // Consumes the click. Other events of Label1, such as the one for its tool tip, go on
            // to QDialog.
            return true;
        }
    } else if (label && (label == lbWWW || label == lbMAIL) && LinkLabelEvent(this, label, Event)) {
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}
