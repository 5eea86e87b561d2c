/*
 * Builds the start-up window, loads the configuration while it is being constructed, and later
 * serves as the modal About box. The controls are laid out first because FormCreate writes into
 * them. A standard exception during loading is logged and creation still finishes. From then on
 * the timer waits for the main window and hides this one, with m_inModal telling the timer and the
 * OK button whether the window is running under exec.
 */
#include "eog/startup/about_form.h"
#include "platform/ui/app_title.h"

#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/link_label_events.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/files/oem_picture.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "eog/main/eog_form.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace eog {

TfmAbout::TfmAbout(TMultiLang *Translator, QWidget *Parent)
    : TStartupForm(OcumbraIdentity(), Translator,
                   Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint, Parent)
{
    m_freesConfig = true;
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("EOG"));
    CreateControls();
    FormCreate();
}

TfmAbout::~TfmAbout() = default;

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
    // Stays hidden until LoadOEMPicture has a readable picture, which then replaces the maker's
    // panel.
    imgTrader->setVisible(false);
    layout->addWidget(imgTrader, 0, Qt::AlignLeft);

    AddMakerPanel(layout, {.LogoName = "imLogo", .WithLine = false});
    // A second pointer to the panel's logo, so it is copied only after AddMakerPanel has run.
    imLogo = imgZq;

    CreateCloseButton(QStringLiteral("OK"));
    btnOk->setDefault(true);
    layout->addWidget(btnOk, 0, Qt::AlignRight);
    connect(btnOk, &QPushButton::clicked, this, &TfmAbout::btnOkClick);

    CreateTimer(kTimerMs);
    resize(420, 260);
}

void TfmAbout::FormCreate()
{
    SetApplicationTitle(Identity().StartTitle);
    // The steps depend on InitConfig, so an exception there skips all the others, down to the OEM
    // picture.
    try {
        InitConfig();
        ShowVersion(GetShortVersion());
        lbConfig->setText(GetSystemDescription());
        WriteCallInfo();
        ShowBuildFlag(false);
        ReadLinkLabels(lbWWW, lbMAIL);
        // Never fails the start: the stimulation computer receives the program by other means.
        (void)WriteStimulatorProgram();
        LoadOEMPicture();
    } catch (const std::exception &e) {
        LogStartFailure(e);
    }
    // Outside the try block, so it also runs after a logged failure.
    FinishCreate();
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
    // The label takes the picture's own size in pixels; adjustSize then fits the window to it once
    // the panel is hidden.
    imgTrader->setFixedSize(picture.size());
    imgTrader->setVisible(true);
    pnlZq->setVisible(false);
    adjustSize();
}

void TfmAbout::TimerTimer()
{
    const TfmEOG *main = fmEOG();
    // Returning without stopping the timer leaves the check to a later tick.
    if (!main || !main->isVisible()) return;
    Timer->stop();
    // Hiding a dialog under exec would end its modal loop, so an open About box is left alone.
    if (isVisible() && !m_inModal) hide();
    btnOk->setVisible(true);
}

void TfmAbout::ShowAbout()
{
    // Set around exec because timer ticks and button clicks are handled inside its event loop.
    m_inModal = true;
    btnOk->setVisible(true);
    (void)exec();
    m_inModal = false;
}

void TfmAbout::btnOkClick()
{
    Timer->stop();
    // accept ends the exec call in ShowAbout; outside it there is no loop to end, and the window
    // is only hidden for later use.
    if (m_inModal)
        accept();
    else
        hide();
}

} // namespace eog
