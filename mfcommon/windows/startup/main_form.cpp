/*
 * Shows the start-up window and prepares the program while that window is being constructed.
 * CreateControls comes first because FormCreate writes into the labels. FormCreate then goes from
 * the command-line switches to the ini base name, the configuration, the operating modes and the
 * checks of date format and screen; a failed check ends the sequence. The switches and general
 * data it sets are shared with the rest of the program. Once the analysis window is visible, the
 * timer hides this window and leaves it ready to be shown again with its OK button.
 */
#include "mfcommon/windows/startup/main_form.h"
#include "platform/ui/app_title.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/controls/named.h"
#include "common/dialogs/link_label_events.h"
#include "common/dialogs/message_routines.h"
#include "common/files/oem_picture.h"
#include "common/files/stimulator_program.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/core/mf_switches.h"
#include "platform/delphi/format_settings.h"
#include "platform/paths/paths.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace mfwindows {

namespace {

// Does not own the window. FormCreate sets it and the destructor clears it.
TfmMain *g_fmMain = nullptr;

// The program logo: a small field of hexagons, drawn rather than carried as a picture.
QPixmap LogoPicture()
{
    QPixmap pixmap(72, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x60), 1.5));
    const double r = 11;
    // One hexagon in the middle and six around it. Neighbouring centres lie about r * sqrt(3) = 19
    // apart, so the edges meet: 19 straight up or down, or 1.5 * r = 16.5 sideways and 9.5 up or
    // down. Changing r means recomputing the centres.
    const QPointF centres[] = {{36, 32}, {36, 13}, {36, 51}, {19.5, 22.5}, {52.5, 22.5}, {19.5, 41.5}, {52.5, 41.5}};
    int n = 0;
    for (const QPointF &c : centres) {
        QPolygonF hexagon;
        for (int k = 0; k < 6; ++k) {
            // Corners lie at multiples of 60 degrees starting from 0, which gives each hexagon a
            // flat top and bottom.
            const double a = M_PI / 3 * k;
            hexagon << c + QPointF(r * std::cos(a), r * std::sin(a));
        }
        painter.setBrush(n++ % 2 ? QColor(0x30, 0x70, 0xB0) : QColor(0xE0, 0xE0, 0xF0));
        painter.drawPolygon(hexagon);
    }
    return pixmap;
}

} // namespace

TfmMain *fmMain()
{
    return g_fmMain;
}

// Returns an empty array when the resource cannot be opened, so callers get no other sign of the
// failure.
QByteArray DanvikResource()
{
    QFile file(QStringLiteral(":/mosquel/Danvik"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TfmMain::TfmMain(TMultiLang *Translator, const QStringList &Arguments, QWidget *Parent)
    : TStartupForm(MosquelIdentity(), Translator,
                   Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint, Parent),
      m_arguments(Arguments)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("About"));
    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain()
{
    // The test keeps a window that is no longer the registered one from clearing the pointer of
    // its successor.
    if (g_fmMain == this) g_fmMain = nullptr;
}

void TfmMain::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QHBoxLayout;
    imLogo = Named(new QLabel(this), "imLogo");
    imLogo->setPixmap(LogoPicture());
    auto *caption = new QHBoxLayout;
    caption->setSpacing(0);
    lbSiro = Named(new QLabel(QStringLiteral("SIRO"), this), "lbSiro");
    lbScan = Named(new QLabel(QStringLiteral("scan"), this), "lbScan");
    for (QLabel *label : {lbSiro, lbScan}) {
        QFont font = label->font();
        font.setPointSize(font.pointSize() * 2);
        font.setBold(true);
        label->setFont(font);
    }
    lbSiro->setStyleSheet(QStringLiteral("color: #203060"));
    lbScan->setStyleSheet(QStringLiteral("color: #C03020"));
    caption->addWidget(lbSiro);
    caption->addWidget(lbScan);
    caption->addStretch();

    // The shadow carries the title: the title lies on it, two pixels up and to the left.
    lbTitleB = Named(new QLabel(QStringLiteral("Multifocal ERG/VEP"), this), "lbTitleB");
    lbTitleB->setStyleSheet(QStringLiteral("color: #A0A0A0"));
    // The margin pushes the grey text two pixels right and down, while lbTitleA, a child of this
    // label, stays at its corner (0, 0).
    lbTitleB->setContentsMargins(2, 2, 0, 0);
    lbTitleA = Named(new QLabel(QStringLiteral("Multifocal ERG/VEP"), lbTitleB), "lbTitleA");
    lbTitleA->setStyleSheet(QStringLiteral("color: #203060; background: transparent"));
    // lbTitleA has to come first: as a child it inherits the font of lbTitleB, and in the other
    // order it would be enlarged twice. The division is in whole numbers, so 10 points become 15
    // and 9 become 13.
    for (QLabel *label : {lbTitleA, lbTitleB}) {
        QFont font = label->font();
        font.setPointSize(font.pointSize() * 3 / 2);
        font.setBold(true);
        label->setFont(font);
    }
    lbTitleA->move(0, 0);
    // No layout manages lbTitleA, so it must be resized by hand whenever its font or text changes.
    lbTitleA->adjustSize();

    auto *titles = new QVBoxLayout;
    titles->addLayout(caption);
    titles->addWidget(lbTitleB, 0, Qt::AlignLeft);
    lbNoRelease = Named(new QLabel(this), "lbNoRelease");
    lbNoRelease->setStyleSheet(QStringLiteral("color: red"));
    lbNoRelease->setVisible(false);
    titles->addWidget(lbNoRelease);
    title->addWidget(imLogo);
    title->addLayout(titles, 1);
    layout->addLayout(title);

    AddSystemInfo(layout);
    AddMakerPanel(layout, {});
    AddPictureAndClose(layout);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    CreateTimer(kTimerIntervalMs);
    resize(460, 330);
}

// The order of steps matters: ReadSwitches picks the ini base name that InitConfig needs, and the
// steps that use ProgIni come after InitConfig.
void TfmMain::FormCreate()
{
    // Registered before anything else, so that code called from the steps below can already reach
    // the window through fmMain().
    g_fmMain = this;
    // No option holds before the switches are read.
    FIniBaseName = QStringLiteral("varuvoro");
    TMfSwitches &switches = MfSwitches();
    switches.UseVisucam = false;
    switches.UseHra2 = false;
    switches.LockedMode = false;
    GeneralData().SLOEnabled = false;
    switches.UseScanMsgLink = true;
    try {
        SetApplicationTitle(Identity().Title);
        switches.StudyMode = 0;
        FOpModeBits = 0;
        ReadSwitches();
        InitConfig(FIniBaseName);
        ShowVersion(GetFullVersion());
        TExtInifile *ini = GeneralData().ProgIni;
        // In study mode the ini entry replaces what the LOCK switch has set; the default is false.
        if (switches.IsStudyMode() && ini)
            switches.LockedMode = ini->ReadOrAddBool(QStringLiteral("Study"), QStringLiteral("Lock"), false);
        lbConfig->setText(GetSystemDescription());
        // A study runs without the imaging options.
        if (switches.IsStudyMode() && (switches.UseVisucam || switches.UseHra2 || GeneralData().SLOEnabled)) {
            switches.UseVisucam = false;
            switches.UseHra2 = false;
            GeneralData().SLOEnabled = false;
            WriteDebugLine(kLogWorkflow, QStringLiteral("SLO, HRA and VISUCAM reset: not allowed in study mode"));
        }
        // Has to precede the IsMfOpModeSet query below, which decides on the shorter title.
        ReadMfOpModes(FOpModeBits);
        WriteCallInfo();
        ShowBuildFlag(true);
        ReadLinkLabels(lbWWW, lbMAIL);
        // The program needs a four-digit year.
        if (!FormatSettings().ShortDateFormat.contains(QLatin1String("yyyy"), Qt::CaseInsensitive)) {
            Refuse(QStringLiteral(
                "Application requires short date format in system settings to be changed into 4-digit-year!"));
            // A refusal also skips FinishCreate. The constructor still returns normally, and
            // TMosquelProgram finds out by asking Terminated() before it shows a window.
            return;
        }
        if (PrimaryScreenSize().width() < kMinScreenWidth) {
            Refuse(QStringLiteral("The display resolution must be >= 800x600 pixel to run this program!"));
            return;
        }
        // The long name, with the study kind.
        switches.ProgramLongName = QStringLiteral("VARUvoro Science");
        if (switches.StudyMode == 2)
            switches.ProgramLongName += QStringLiteral(" /normals for study");
        else if (switches.StudyMode == 1)
            switches.ProgramLongName += QStringLiteral(" /study");
        if (IsMfOpModeSet(kOpModeErg)) lbTitleA->setText(QStringLiteral("Multifocal ERG"));
        WriteStimulatorProgram();
        // The steps up to here may change the title of lbTitleA, so the shadow text is copied from
        // it afterwards.
        LoadPartnerPicture();
        // The subtitle repeats the title.
        lbTitleB->setText(lbTitleA->text());
        lbTitleA->adjustSize();
    } catch (const std::exception &e) {
        // An exception skips the remaining steps of the block but not FinishCreate, so the window
        // is completed even after a failed start step.
        LogStartFailure(e);
    }
    FinishCreate();
}

// Compares the arguments without regard to case and ignores those it does not know. FormCreate
// must have set the defaults before, as only the switches present change anything.
void TfmMain::ReadSwitches()
{
    TMfSwitches &switches = MfSwitches();
    for (const QString &argument : std::as_const(m_arguments)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Param: ") + argument);
        const QString upper = argument.toUpper();
        // The first operating-mode switch on the command line wins.
        if (FOpModeBits == 0) {
            // With "ERG VEP" the bits are set by ERG, so VEP is ignored and the base name stays
            // varuvoro_erg. LED sets its bit but keeps the default base name.
            if (upper == QLatin1String("ERG")) {
                FOpModeBits = kOpModeErg;
                FIniBaseName = QStringLiteral("varuvoro_erg");
            } else if (upper == QLatin1String("VEP")) {
                FOpModeBits = kOpModeVep;
                FIniBaseName = QStringLiteral("varuvoro_vep");
            } else if (upper == QLatin1String("LED"))
                FOpModeBits = kOpModeLed;
        }
        if (upper == QLatin1String("LOCK")) switches.LockedMode = true;
        // Unlike the operating modes, a later study switch replaces an earlier one: "STUDY_C
        // STUDY_N" ends with StudyMode 2.
        if (upper == QLatin1String("STUDY_C"))
            switches.StudyMode = 1;
        else if (upper == QLatin1String("STUDY_N"))
            switches.StudyMode = 2;
        else if (upper == QLatin1String("STUDY_MN"))
            switches.StudyMode = 4;
        else if (upper == QLatin1String("STUDY_MC"))
            switches.StudyMode = 3;
        else if (upper == QLatin1String("VISUCAM")) {
            switches.UseVisucam = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: VISUCAM"));
        } else if (upper == QLatin1String("HRA2")) {
            switches.UseHra2 = true;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: HRA II"));
        } else if (upper == QLatin1String("ZQSLO")) {
            // The option is on before the screen height is tested, so a low screen brings up the
            // message but does not switch it off.
            GeneralData().SLOEnabled = true;
            if (PrimaryScreenSize().height() > kSLOMinScreenHeight)
                WriteDebugLine(kLogWorkflow, QStringLiteral("Param: ZQ SLO"));
            else
                ShowTranslatedMessage(
                    QStringLiteral("Display resolution must be at least 1280x1024 pixel to run the SLO option!"));
        }
        if (upper == QLatin1String("SYNCCMDS")) {
            // Turns off the default that FormCreate set to true.
            switches.UseScanMsgLink = false;
            WriteDebugLine(kLogWorkflow, QStringLiteral("Param: Force new msg format (Stim V4)"));
        }
    }
    // Placed after the loop so that the study name wins wherever the switch stands: ERG together
    // with a study switch uses varuvoro_study, while the ERG bit stays set.
    if (switches.IsStudyMode()) FIniBaseName = QStringLiteral("varuvoro_study");
}

// Puts the embedded program into the folder Stim below the writable program directory. The result
// is dropped on purpose and standard exceptions are swallowed.
void TfmMain::WriteStimulatorProgram()
{
    // Never fails the start, and never runs here: the stimulation computer takes it from there.
    try {
        (void)WriteStimulatorProgramFile(WritableProgramDir() + QStringLiteral("/Stim"), DanvikFileName(),
                                         DanvikResource());
    } catch (const std::exception &) {
    }
}

void TfmMain::LoadPartnerPicture()
{
    TExtInifile *ini = GeneralData().ProgIni;
    // There may be no program ini, for example after a failed configuration; the window then stays
    // without a partner picture.
    if (!ini) return;
    const QString value = ini->ReadOrAddString(QStringLiteral("Information"), QStringLiteral("OEMAbout"), QString());
    const QString file = OEMPicturePath(ProgramDir(), value);
    if (file.isEmpty()) return;
    QPixmap picture;
    // A picture that cannot be read leaves the window as it is.
    if (picture.load(file)) ShowPartnerPicture(picture);
}

// Polls until the analysis window is visible, then stops its own timer so that the hiding happens
// once. The window is hidden and not deleted, because TMosquelProgram owns it and it serves again
// later; the OK button lets the user close it then.
void TfmMain::TimerTimer()
{
    const QWidget *analysis = AnalysisForm();
    if (!analysis || !analysis->isVisible()) return;
    Timer->stop();
    hide();
    btnOk->setVisible(true);
}

} // namespace mfwindows
