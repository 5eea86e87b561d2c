/*
 * Adds the buttons, debug boxes and calibration button that the form gets in code, and wires them
 * together with the page's existing switches. A switch writes its state to the program settings as
 * soon as it is clicked, and a few also refresh what they govern. The debug boxes work
 * differently: they are filled from the running log mask when the page shows, and are stored only
 * by the Apply button. Calibration is a toggle spread over a click handler and a leave handler,
 * which share the button's caption and m_calibrationLeft as their state.
 */
#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/config/settings_access.h"
#include "common/controls/named.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/program_start.h"
#include "common/ini/ext_inifile.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/adc/sim/sim_sigs_form.h"
#include "devices/stimpc/stim_commands.h"
#include "fullfield/recording/core/editor_command.h"
#include "fullfield/recording/core/prog_settings.h"
#include "fullfield/recording/editor/leave_watch.h"
#include "fullfield/recording/maintenance/ini_edit_form.h"
#include "fullfield/recording/startup/main_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {
// The stimulation computer acknowledges the calibration screen like any command.
constexpr int kCalibrateWaitMs = 2000;

// Runs a handler on one kind of event of a watched object, which still gets the event.
class TEventWatch : public QObject
{
public:
    // The watch is a child of the object it watches and is deleted with it, so callers create it
    // with new and keep no pointer.
    TEventWatch(QObject *Watched, QEvent::Type Type, std::function<void()> Handler)
        : QObject(Watched), m_type(Type), m_handler(std::move(Handler))
    {
        Watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // The handler runs before the watched object has handled the event itself. Returning false
        // passes the event on; true would swallow it, and a watched page would miss its own show
        // event.
        if (Event->type() == m_type) m_handler();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_handler;
};

QCheckBox *DebugBox(QWidget *Parent, const char *Name, const char *Caption)
{
    return Named(new QCheckBox(QString::fromLatin1(Caption), Parent), Name);
}

// Called from clicked handlers, when the box has already toggled, so isChecked() is the new state.
void WriteControlsSwitch(const char *Key, const QCheckBox *Box)
{
    WriteProgBool(QStringLiteral("Controls"), QLatin1String(Key), Box->isChecked());
}
} // namespace

// To be run once, after the form's own widgets exist: a second run would add every control and
// connection again. It expects a vertical layout on tsMaintain that ends with a stretch, and a
// gbDebug that has no layout yet.
void TfmPort::CreateMaintenanceControls()
{
    // The cast is unchecked, so the page's layout has to stay a QVBoxLayout.
    auto *maintainLayout = static_cast<QVBoxLayout *>(tsMaintain->layout());
    btnEditIni = Named(new QPushButton(QStringLiteral("Edit DAVIdidi controls"), tsMaintain), "btnEditIni");
    btnDemoSigs = Named(new QPushButton(QStringLiteral("Test/Demo Signals"), tsMaintain), "btnDemoSigs");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnEditIni);
    buttons->addWidget(btnDemoSigs);
    buttons->addStretch();
    // Before the closing stretch.
    maintainLayout->insertLayout(maintainLayout->count() - 1, buttons);

    auto *debugLayout = new QVBoxLayout(gbDebug);
    cbDEBADU = DebugBox(gbDebug, "cbDEBADU", "ADU");
    cbDEBVCP = DebugBox(gbDebug, "cbDEBVCP", "VCP ports");
    cbDEBSBC = DebugBox(gbDebug, "cbDEBSBC", "SBC comm.");
    cbDEBCMDS = DebugBox(gbDebug, "cbDEBCMDS", "Commands");
    cbDEBCDET = DebugBox(gbDebug, "cbDEBCDET", "Cmd details");
    btnSetDebug = Named(new QPushButton(QStringLiteral("Apply"), gbDebug), "btnSetDebug");
    lbStartMsg = Named(new QLabel(gbDebug), "lbStartMsg");
    for (QWidget *w :
         {static_cast<QWidget *>(cbDEBADU), static_cast<QWidget *>(cbDEBVCP), static_cast<QWidget *>(cbDEBSBC),
          static_cast<QWidget *>(cbDEBCMDS), static_cast<QWidget *>(cbDEBCDET)})
        debugLayout->addWidget(w);
    debugLayout->addWidget(
        new QLabel(QStringLiteral("Output is auto-stored in 'debout.txt' file when app is closed"), gbDebug));
    debugLayout->addWidget(new QLabel(QStringLiteral("Deselect all checkboxes in normal mode!"), gbDebug));
    debugLayout->addWidget(btnSetDebug);
    debugLayout->addWidget(lbStartMsg);

    btnCalibrate = Named(new QPushButton(QStringLiteral("CRT Calibration"), BitBtn8->parentWidget()), "btnCalibrate");
    // Inserting at the index of BitBtn8 pushes that button one place on, so the calibration button
    // ends up directly before it.
    if (auto *userLayout = qobject_cast<QHBoxLayout *>(BitBtn8->parentWidget()->layout()))
        userLayout->insertWidget(userLayout->indexOf(BitBtn8), btnCalibrate);

    // The switches use clicked and not toggled: clicked comes from the operator alone, so a
    // setChecked() that loads a stored value does not write it back or trigger the side effects.
    connect(cbManualRedlight, &QCheckBox::clicked, this, &TfmPort::cbManualRedlightClick);
    connect(cbNoDSP, &QCheckBox::clicked, this, &TfmPort::cbNoDSPClick);
    connect(cbNoBioDC, &QCheckBox::clicked, this, &TfmPort::cbNoBioDCClick);
    connect(cbSplitRecWin, &QCheckBox::clicked, this, &TfmPort::cbSplitRecWinClick);
    connect(cbBioPlusEval, &QCheckBox::clicked, this, &TfmPort::cbBioPlusEvalClick);
    connect(cbForcePupilSize, &QCheckBox::clicked, this, &TfmPort::cbForcePupilSizeClick);
    connect(cbCpyClpBrd, &QCheckBox::clicked, this, &TfmPort::cbCpyClpBrdClick);
    connect(btnSetDebug, &QPushButton::clicked, this, &TfmPort::btnSetDebugClick);
    connect(btnEditIni, &QPushButton::clicked, this, &TfmPort::btnEditIniClick);
    connect(btnDemoSigs, &QPushButton::clicked, this, &TfmPort::btnDemoSigsClick);
    connect(BitBtn8, &QPushButton::clicked, this, &TfmPort::btnAboutClick);
    connect(btnCalibrate, &QPushButton::clicked, this, &TfmPort::sbCalibrateClick);
    // Neither pointer is kept, as each watch belongs to its widget. The Show watch refills the
    // debug boxes each time the page appears.
    new TEventWatch(tsMaintain, QEvent::Show, [this] { tsMaintainShow(); });
    new TEventWatch(pnlRc, QEvent::MouseButtonPress, [this] { logoClick(); });
    (new TLeaveWatch(this))->Watch(btnCalibrate, [this] { btnCalibrateExit(); });
    // Leaving the Recording page frees the hexagon selection it showed.
    FPageHooks.FreeHexagonSelection = [this] { FreeHexagonSelection(); };
}

void TfmPort::cbManualRedlightClick()
{
    WriteControlsSwitch("ManualRedlight", cbManualRedlight);
    ApplyColourScheme();
}

void TfmPort::cbNoDSPClick()
{
    WriteControlsSwitch("HideDSP", cbNoDSP);
    ShowDSPControls();
}

void TfmPort::cbNoBioDCClick()
{
    WriteControlsSwitch("NoDCinBio", cbNoBioDC);
}

void TfmPort::cbSplitRecWinClick()
{
    WriteControlsSwitch("SplitRecWin", cbSplitRecWin);
}

void TfmPort::cbBioPlusEvalClick()
{
    WriteControlsSwitch("AllBio", cbBioPlusEval);
}

void TfmPort::cbForcePupilSizeClick()
{
    WriteControlsSwitch("ForcePupilSize", cbForcePupilSize);
}

// The copy button on the result side is shown only while the switch is on, so its visibility is
// changed along with the stored value.
void TfmPort::cbCpyClpBrdClick()
{
    WriteControlsSwitch("CopyClpbrd", cbCpyClpBrd);
    btnCpyRes->setVisible(cbCpyClpBrd->isChecked());
}

// Shows the mask in force now, not the one last applied. With a mask of kLogADU | kLogWorkflow,
// cbDEBADU and cbDEBCMDS are ticked and the other three cleared. Ticks that were set but not
// applied are lost when the page is shown again.
void TfmPort::tsMaintainShow()
{
    const int mask = GeneralData().LogMask;
    const std::pair<QCheckBox *, int> boxes[] = {{cbDEBADU, kLogADU},
                                                 {cbDEBSBC, kLogStimPC},
                                                 {cbDEBVCP, kLogVirtualCom},
                                                 {cbDEBCMDS, kLogWorkflow},
                                                 {cbDEBCDET, kLogCDT}};
    for (const auto &[box, bit] : boxes) {
        // Filling the box is not an operator's change, so its signals stay quiet meanwhile.
        const QSignalBlocker block(box);
        box->setChecked((mask & bit) != 0);
    }
    // Without system settings, or without the entry, the label ends in "_" and not in nothing.
    const TExtInifile *sys = GeneralData().SysIni;
    lbStartMsg->setText(TranslateText(QStringLiteral("USB-LX Startup Info")) + QStringLiteral(": ") +
                        (sys ? sys->ReadString(QStringLiteral("Common"), QStringLiteral("LXInfo"), QStringLiteral("_"))
                             : QStringLiteral("_")));
}

// Builds the level from zero, so it holds just the bits of the five boxes; a bit that has no box
// here is not carried over. The pairs of box and bit must match those in tsMaintainShow, or a box
// would show one bit and store another.
void TfmPort::btnSetDebugClick()
{
    int mask = 0;
    const std::pair<const QCheckBox *, int> boxes[] = {{cbDEBADU, kLogADU},
                                                       {cbDEBVCP, kLogVirtualCom},
                                                       {cbDEBSBC, kLogStimPC},
                                                       {cbDEBCMDS, kLogWorkflow},
                                                       {cbDEBCDET, kLogCDT}};
    for (const auto &[box, bit] : boxes)
        if (box->isChecked()) mask |= bit;
    // Takes effect at the next start; the running mask stays.
    (void)AccessLogLevel(mask, false);
}

// Lets the operator edit the settings file, in the editor named by VISUAL or EDITOR or, when these
// give no command, in the built-in dialog. The external editor is waited for, because the log
// level is read again afterwards.
void TfmPort::btnEditIniClick()
{
    const TExtInifile *prog = GeneralData().ProgIni;
    const QString iniPath = prog ? prog->FileName() : GetAppDir() + QStringLiteral("davididi.ini");
    const QStringList command = EditorCommand(qEnvironmentVariable("VISUAL"), qEnvironmentVariable("EDITOR"), iniPath);
    // A dialog that returns false ends the handler here, and the running log mask stays as it was.
    if (command.isEmpty()) {
        if (!EditTextFileInDialog(iniPath, this)) return;
    } else if (!ExecuteProgramAndWait(command.first(), command.mid(1), QStringList(), GetAppDir())) {
        ShowMessageText(QStringLiteral("The editor \"") + command.first() +
                        QStringLiteral("\" could not be run - check the VISUAL and EDITOR settings."));
        return;
    }
    // Unlike Apply, an edited DebugLevel becomes the running mask at once; 0 is the default when
    // the entry is missing.
    GeneralData().LogMask = ProgInteger(QStringLiteral("Controls"), QStringLiteral("DebugLevel"), 0);
}

void TfmPort::btnDemoSigsClick()
{
    if (!DevCtrl()) return;
    TfmSimSigs form(this);
    (void)form.Execute(*DevCtrl());
}

void TfmPort::btnAboutClick()
{
    if (m_forms.Main) m_forms.Main->ShowAbout();
}

void TfmPort::logoClick()
{
    btnAboutClick();
}

// The caption is the state: the start text means nothing is running, any other text means stop.
// Both handlers therefore have to compare and set the same translated strings. Example: click
// starts, leaving the button stops the run and sets m_calibrationLeft, and the next click only
// restores the caption and clears the flag, without a second break.
void TfmPort::sbCalibrateClick()
{
    const QString start = TranslateText(QStringLiteral("CRT Calibration"));
    if (btnCalibrate->text() == start) {
        m_calibrationLeft = false;
        // Set before the command goes out. While the state is rsAcquiring, InitProgramAndStatus
        // does not program the current step, which would replace the calibration screen.
        m_session->SetRunState(rsAcquiring);
        (void)m_session->SendStimCommand(C_CALIBRT, C_ACK, kCalibrateWaitMs, 0, nullptr);
        btnCalibrate->setText(TranslateText(QStringLiteral("Stop Calibration")));
        return;
    }
    btnCalibrate->setText(start);
    // btnCalibrateExit has already sent the break and stopped the run, so only the flag is left to
    // clear.
    if (m_calibrationLeft) {
        m_calibrationLeft = false;
        return;
    }
    m_session->SendBreak();
    m_session->StopAcquisition();
}

// Ends a running calibration when the operator leaves the button. The caption is left at the stop
// text on purpose of the toggle: the next click finds it, sees the flag and just resets the
// button.
void TfmPort::btnCalibrateExit()
{
    if (m_calibrationLeft || btnCalibrate->text() != TranslateText(QStringLiteral("Stop Calibration"))) return;
    // Set before the two calls, so a further leave event during them returns at the guard above.
    m_calibrationLeft = true;
    m_session->SendBreak();
    m_session->StopAcquisition();
}
