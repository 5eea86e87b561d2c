/*
 * Builds the start-up window and runs the program's early set-up while that window is being
 * constructed. The constructor creates the controls first, because FormCreate then writes version
 * and system texts into them. FormCreate resets the shared program switches, reads the command
 * line, loads the configuration and checks date format and screen width; an exception is logged
 * and the window is still finished. Afterwards a timer waits for the analysis window to show,
 * hides this one and makes its OK button visible for later use.
 */
#include "perimetry/startup/main_form.h"
#include "platform/ui/app_title.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/controls/named.h"
#include "common/dialogs/link_label_events.h"
#include "common/dialogs/message_routines.h"
#include "common/files/oem_picture.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "perimetry/analysis/analysis_form.h"
#include "perimetry/startup/program_switches.h"
#include "platform/delphi/format_settings.h"
#include "platform/paths/paths.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace perimetry {

namespace {

// Does not own the window. FormCreate sets it and the destructor clears it, so it is null outside
// the window's life.
TfmMain *g_fmMain = nullptr;

// A label with its shadow: the text lies on the shadow, two pixels up and to the left. Returns
// the shadow, which carries the front label.
QLabel *ShadowedLabel(QWidget *Parent, const QString &Text, const QString &Color, int Scale, QLabel *&Front)
{
    // The front label is a child of the shadow, so it moves with it and Qt deletes it with it;
    // only the shadow goes into a layout.
    auto *shadow = new QLabel(Text, Parent);
    shadow->setStyleSheet(QStringLiteral("color: #A0A0A0"));
    // The margin pushes the shadow's text two pixels right and down. The front label has no such
    // margin and sits at 0,0, which makes the offset.
    shadow->setContentsMargins(2, 2, 0, 0);
    Front = new QLabel(Text, shadow);
    Front->setStyleSheet(QStringLiteral("color: %1; background: transparent").arg(Color));
    for (QLabel *label : {shadow, Front}) {
        QFont font = label->font();
        // Scale counts halves of the normal size: 4 turns 9 points into 18.
        font.setPointSize(font.pointSize() * Scale / 2);
        font.setBold(true);
        label->setFont(font);
    }
    Front->move(0, 0);
    // No layout manages the front label, so it must size itself, and only after its font has been
    // set.
    Front->adjustSize();
    return shadow;
}

} // namespace

TfmMain *fmMain()
{
    return g_fmMain;
}

TfmMain::TfmMain(TMultiLang *Translator, const QStringList &Arguments, QWidget *Parent)
    : TStartupForm(PervaneIdentity(), Translator, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint, Parent),
      m_arguments(Arguments)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("About"));
    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain()
{
    // Clears the pointer only if it still means this window, so a window created later stays
    // registered.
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
    // The front labels can be named only now, as ShadowedLabel fills these two members through its
    // last parameter.
    Named(lbSiro, "lbSiro");
    Named(lbScan, "lbScan");
    caption->addWidget(siro);
    caption->addWidget(scan);
    caption->addStretch();
    layout->addLayout(caption);

    // Built like the shadowed labels above, but at one and a half times the normal size: 10 points
    // become 15. lbTitleB is the shadow and the parent of lbTitleA, so the layout takes only
    // lbTitleB.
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

    AddSystemInfo(layout);
    AddMakerPanel(layout, {.Name = TMakerName::OneLabel, .WithLine = false});
    AddPictureAndClose(layout);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    // Each tick runs TimerTimer, which looks for the analysis window once a second.
    CreateTimer(kTimerIntervalMs);
    resize(460, 330);
}

void TfmMain::FormCreate()
{
    // Set before the other steps, so code they call can already find the window through fmMain.
    g_fmMain = this;
    // No option holds before the switches are read.
    TProgramSwitches &switches = ProgramSwitches();
    switches.UseScanMsgLink = true;
    switches.Locked = false;
    switches.SLOOption = false;
    // The first exception skips all the steps that follow it, such as the date and screen checks,
    // but the start goes on to FinishCreate.
    try {
        SetApplicationTitle(Identity().Title);
        // Comes after the defaults above, which it would otherwise lose, and before the
        // configuration is loaded.
        ReadSwitches();
        InitConfig();
        ShowVersion(GetFullVersion());
        lbConfig->setText(GetSystemDescription());
        ReadMfOpModes(0);
        WriteCallInfo();
        ShowBuildFlag(true);
        ReadLinkLabels(lbWWW, lbMAIL);
        // The program needs a four-digit year.
        if (!FormatSettings().ShortDateFormat.contains(QLatin1String("yyyy"), Qt::CaseInsensitive))
            Refuse(QStringLiteral("Y2K-Warning: \r\rCorrect short date format in system settings to 4-digit-year!"));
        // A width of exactly 1024 passes; 1023 is refused.
        if (PrimaryScreenSize().width() < kMinScreenWidth)
            Refuse(QStringLiteral("The display resolution must be >= 1024x786 pixel to run this program!"));
        LoadOEMPicture();
    } catch (const std::exception &e) {
        LogStartFailure(e);
    }
    FinishCreate();
}

// Arguments match as whole words in any case, so "lock" works like "LOCK". Unknown ones are
// ignored without a message.
void TfmMain::ReadSwitches()
{
    TProgramSwitches &switches = ProgramSwitches();
    for (const QString &argument : std::as_const(m_arguments)) {
        const QString upper = argument.toUpper();
        if (upper == QLatin1String("SYNCCMDS")) {
            // The one switch that turns a default off; the others turn an option on.
            switches.UseScanMsgLink = false;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: Force new msg format (Stim V4)"));
        } else if (upper == QLatin1String("LOCK")) {
            switches.Locked = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: LOCKED"));
        } else if (upper == QLatin1String("ZQSLO")) {
            // The option stays on even when the screen is too low, and the user only gets a
            // message. A height of 1000 still warns, 1001 does not.
            switches.SLOOption = true;
            if (PrimaryScreenSize().height() <= kSLOMinScreenHeight)
                ShowTranslatedMessage(
                    QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!"));
            else
                WriteDebugLine(kLogWorkflow, QStringLiteral("Param: ZQ SLO"));
        }
    }
}

// The picture is optional. With no ini or no entry it returns silently; a name that cannot be used
// is logged. In all these cases the maker's panel stays.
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
    // Read through QImageReader rather than straight into a pixmap, so that the log can give the
    // reason for a failure.
    const QImage image = reader.read();
    if (image.isNull()) {
        // The window keeps the maker's panel.
        WriteDebugLine(kLogWorkflow, QStringLiteral("OEMAbout \"%1\" not read: %2").arg(value, reader.errorString()));
        return;
    }
    ShowPartnerPicture(QPixmap::fromImage(image));
    // Set only once a picture has been decoded and shown, so the switch never claims branding that
    // the window lacks.
    ProgramSwitches().OemBranding = true;
}

// Until the analysis window exists and is visible, each tick returns at once and the next one
// looks again.
void TfmMain::TimerTimer()
{
    const QWidget *analysis = AnalysisForm();
    if (!analysis || !analysis->isVisible()) return;
    // Without this, the window would be hidden again within a second each time it was reopened as
    // the About box.
    Timer->stop();
    hide();
    // The window is only hidden, not destroyed, and the button gives the user a way to close it
    // when it is shown again.
    btnOk->setVisible(true);
}

} // namespace perimetry
