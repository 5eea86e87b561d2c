// The program editor window: opening, the step and group lists, the stimulus-page dispatch,
// saving, closing and the group menu.

#include "fullfield/recording/editor/params_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/message_routines.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/stim_devs.h"
#include "common/stimdevs/stim_patterns.h"
#include "common/translate/translate.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/dialogs/setup_aep_form.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/record/stim_report.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/controls/screen_fit.h"
#include "fullfield/recording/core/program_switches.h"
#include "fullfield/recording/core/step_page_rules.h"
#include "fullfield/recording/editor/leave_watch.h"
#include "fullfield/recording/editor/screen_stim_form.h"
#include "imaging/camera/camera_table.h"
#include "mfcommon/display/filters/dsp_filter_names.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kKeyF1 = Qt::Key_F1;
// Compared with the DevId of the step's stimulator in ShowStep; on a match the pattern selector
// cbMonProgs is shown.
constexpr int kDevMonitor = 1;
// The stimulators whose trigger rate "Measure" takes over.
constexpr int kDevPatternHH = 0x21;
constexpr int kDevExternal = 0xF0;

// Beyond this a list scrolls sideways rather than widen the window.
constexpr int kMaxListWidth = 320;

// At least as wide as the longest line with the item margins, the frame and a scroll bar, so
// step and group names are not cut.
void FitListToLines(QListWidget &List)
{
    const QFontMetrics metrics(List.font());
    int widest = 0;
    for (int i = 0; i < List.count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(List.item(i)->text()));
    const int margin = List.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &List) + 1;
    // With a widest line of 200 px, a margin of 3, a frame of 1 and a scroll bar of 16 the minimum
    // width is 200 + 6 + 2 + 16 = 224; a 400 px line would give 424 and is held at 320.
    List.setMinimumWidth(std::min(
        widest + 2 * margin + 2 * List.frameWidth() + List.verticalScrollBar()->sizeHint().width(), kMaxListWidth));
}
} // namespace

// The order matters: the tab pages come first, the Build methods then put the controls on them,
// and the connections and leave watches need those control pointers to be set. FormCreate runs
// after all of these because it fills controls the builders made. No record is read here; that
// waits until the dialog is shown.
TfmParams::TfmParams(QWidget *Parent) : QDialog(Parent), m_leave(new TLeaveWatch(this))
{
    setObjectName(QStringLiteral("fmParams"));
    setWindowTitle(QStringLiteral("Parameter"));
    setModal(true);

    auto *main = new QHBoxLayout(this);
    pcParams = Named(new QTabWidget(this), "pcParams");
    pcParams->setDocumentMode(true);
    main->addWidget(pcParams, 1);
    tsStepParams = NamedPage(pcParams, "tsStepParams", QStringLiteral("Test Steps"));
    tsGrpParams = NamedPage(pcParams, "tsGrpParams", QStringLiteral("Analyse Groups"));
    tsAssign = NamedPage(pcParams, "tsAssign", QStringLiteral("Assign Steps/Groups"));
    tsAutomat = NamedPage(pcParams, "tsAutomat", QStringLiteral("Automation"));
    tsPatParams = NamedPage(pcParams, "tsPatParams", QStringLiteral("Patient Parameters"));

    auto *stepLayout = new QVBoxLayout(tsStepParams);
    pgTestSettings = Named(new QTabWidget(tsStepParams), "pgTestSettings");
    stepLayout->addWidget(pgTestSettings);
    // Added first, so it has index 0. ShowStimulusPage moves the page of the current stimulator to
    // index 1, right beside it, and leaves index 0 alone.
    tsStepControls = NamedPage(pgTestSettings, "tsStepControls", QStringLiteral("Step Controls"));
    tsScreenStim = NamedPage(pgTestSettings, "tsScreenStim", QStringLiteral("Screen Stim."));
    tsGanzfeld = NamedPage(pgTestSettings, "tsGanzfeld", QStringLiteral("Ganzfeld"));
    tsG380 = NamedPage(pgTestSettings, "tsG380", QStringLiteral("Ganzfeld G380"));
    tsAEP = NamedPage(pgTestSettings, "tsAEP", QStringLiteral("AEP/A"));
    tsFlash = NamedPage(pgTestSettings, "tsFlash", QStringLiteral("Flash "));
    tsExtDevices = NamedPage(pgTestSettings, "tsExtDevices", QStringLiteral("External Devices"));
    tsPattHH = NamedPage(pgTestSettings, "tsPattHH", QStringLiteral("Patt.-Fl. HH"));
    tsSEP = NamedPage(pgTestSettings, "tsSEP", QStringLiteral("SEP"));
    tsNidlux = NamedPage(pgTestSettings, "tsNidlux", QStringLiteral("Nidlux"));

    auto *column = new QWidget(this);
    main->addWidget(column);
    BuildRightColumn(column);
    BuildStepControlsPage();
    BuildGroupPages();
    BuildAssignPages();
    BuildStimulatorPages();

    // Both lists listen to itemClicked, which comes from the mouse and not from setCurrentRow, so
    // selecting a row from code does not load a step or group.
    connect(lbTests, &QListWidget::itemClicked, this, &TfmParams::lbTestsClick);
    connect(lbGrps, &QListWidget::itemClicked, this, &TfmParams::lbGrpsClick);
    connect(pcParams, &QTabWidget::currentChanged, this, &TfmParams::pcParamsChange);
    connect(cbStimDev, &QComboBox::currentIndexChanged, this, &TfmParams::cbStimDevChange);
    connect(btnSaveStep, &QPushButton::clicked, this, &TfmParams::btnSaveStepClick);
    connect(btnClose, &QPushButton::clicked, this, &TfmParams::btnCloseClick);
    connect(btnProgram, &QPushButton::clicked, this, &TfmParams::btnProgramClick);
    connect(miAppGroup, &QAction::triggered, this, &TfmParams::miAppGroupClick);
    // Append and insert share one handler, which tells them apart by sender().
    connect(miInsGroup, &QAction::triggered, this, &TfmParams::miAppGroupClick);
    connect(miDelGroup, &QAction::triggered, this, &TfmParams::miDelGroupClick);
    connect(cbMonProgs, &QComboBox::currentIndexChanged, this, &TfmParams::cbMonProgsChange);
    m_leave->Watch(cbClass, [this] { cbClassExit(); });
    WatchStepControls();
    WatchGroupPages();
    WatchStimulatorPages();

    InitForm(this);
    FormCreate();
    // Opens as large as its widest page (the screen stimulus page) needs, within the screen
    // (showEvent); on a smaller screen the pages scroll.
    resize(1240, 942);
}

TfmParams::~TfmParams()
{
    // The watch handlers capture this and call its methods, so they are stopped before the dialog
    // is torn down; the child widgets are deleted later, in the QWidget base destructor.
    TLeaveWatch::StopAll(this);
    m_leave = nullptr;
    UnregisterForm(this);
}

void TfmParams::BuildRightColumn(QWidget *Column)
{
    auto *layout = new QVBoxLayout(Column);
    layout->addWidget(Named(new QLabel(QStringLiteral("Class"), Column), "lbClass"));
    cbClass = Named(new QComboBox(Column), "cbClass");
    // Editable because a record may carry a class outside these four; FormShow then puts it in as
    // free text.
    cbClass->setEditable(true);
    cbClass->addItems({QStringLiteral("ERG"), QStringLiteral("VEP"), QStringLiteral("AEP"), QStringLiteral("SEP")});
    layout->addWidget(cbClass);
    layout->addWidget(Named(new QLabel(QStringLiteral("Step list"), Column), "lbStepList"));
    lbTests = Named(new QListWidget(Column), "lbTests");
    layout->addWidget(lbTests, 2);
    layout->addWidget(Named(new QLabel(QStringLiteral("Analyse Groups "), Column), "lbGroupList"));
    lbGrps = Named(new QListWidget(Column), "lbGrps");
    layout->addWidget(lbGrps, 1);
    layout->addWidget(Named(new QLabel(QStringLiteral("(Right click to edit)"), Column), "lbGrpHint"));
    pmGroups = Named(new QMenu(this), "pmGroups");
    miDelGroup = pmGroups->addAction(QStringLiteral("Delete selected group"));
    miDelGroup->setObjectName(QStringLiteral("miDelGroup"));
    miAppGroup = pmGroups->addAction(QStringLiteral("Append group"));
    miAppGroup->setObjectName(QStringLiteral("miAppGroup"));
    miInsGroup = pmGroups->addAction(QStringLiteral("Insert group"));
    miInsGroup->setObjectName(QStringLiteral("miInsGroup"));
    lbGrps->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbGrps, &QWidget::customContextMenuRequested, this, [this](const QPoint &At) {
        if (lbGrps->contextMenuPolicy() == Qt::CustomContextMenu) pmGroups->popup(lbGrps->mapToGlobal(At));
    });
    btnProgram = Named(new QPushButton(QStringLiteral("Program Device"), Column), "btnProgram");
    btnCallAmpl = Named(new QPushButton(QStringLiteral("Amplifier"), Column), "btnCallAmpl");
    btnSaveStep = Named(new QPushButton(QStringLiteral("Save Changes"), Column), "btnSaveStep");
    btnSaveStep->setToolTip(QStringLiteral("Make the changes in this step permanent"));
    btnClose = Named(new QPushButton(QStringLiteral("&Close"), Column), "btnClose");
    for (QPushButton *button : {btnProgram, btnCallAmpl, btnSaveStep, btnClose}) {
        // Push buttons in a QDialog are auto-default, so without this Enter pressed in an edit
        // could click one of them.
        button->setAutoDefault(false);
        // Clicking takes the focus, so the exit handler of the control being left runs first.
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
    }
}

// Gives Page a layout holding a scroll area around Content, or around a new empty widget when
// Content is null, and returns the widget to put controls on. The scroll area takes ownership of
// Content, even if it was created with another parent. Call it once per page, and only while Page
// has no layout, since a widget takes just one.
QWidget *TfmParams::ScrolledPage(QWidget *Page, QWidget *Content)
{
    auto *area = new QScrollArea(Page);
    area->setObjectName(Page->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    if (!Content) Content = new QWidget;
    area->setWidget(Content);
    auto *layout = new QVBoxLayout(Page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    return Content;
}

bool TfmParams::Locked() const
{
    return ProgramSwitches().LockedMode;
}

// Null without a record, so callers check the result before they use the step.
TTestSet *TfmParams::Step() const
{
    return FRecord ? FRecord->GetCurrentStep() : nullptr;
}

// Sets the flag kept in the record itself; MarkChanged sets the one kept in this window. A change
// of the examination class sets both.
void TfmParams::MarkRecord()
{
    if (FRecord) FRecord->Modified = true;
}

void TfmParams::MarkChanged()
{
    FChanged = true;
}

// One-time setup from the constructor, limited to what does not depend on the record: list
// entries, grid headers, the AEP frame and the visibility of the editor button. Everything taken
// from the record is filled in by FormShow.
void TfmParams::FormCreate()
{
    // The intensity modes and the selectors of the stimulus pages belong to those pages.
    cbIRCam->clear();
    const QString off = TranslateText(QStringLiteral("Off"));
    cbIRCam->addItem(off);
    // Slot 0 yields an empty name and is skipped, as are unnamed slots and a camera named like the
    // "Off" entry. "Off" therefore stays first and appears once, but a row in the combo need not
    // match the slot number.
    for (int slot = 0; slot <= kCameraSlots; ++slot) {
        const QString name = slot >= 1 ? GetCameraName(slot) : QString();
        if (!name.isEmpty() && name != off) cbIRCam->addItem(name);
    }

    sgSplit->setColumnWidth(0, sgSplit->width() / 3 - 2);
    sgVOPAssign->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("Trace")), TranslateText(QStringLiteral("Param")),
         TranslateText(QStringLiteral("Analyse Curve")), TranslateText(QStringLiteral("Value"))});
    sgCalcPlots->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("No.")), TranslateText(QStringLiteral("Ident")),
         TranslateText(QStringLiteral("Formula (empty: Average)")), TranslateText(QStringLiteral("Curves incl."))});
    for (int r = 0; r < sgCalcPlots->rowCount(); ++r) {
        auto *item = new QTableWidgetItem(QString::number(r + 1));
        // Enabled is the only flag, so the row number can be neither edited nor selected. Row 0
        // shows 1, row 1 shows 2.
        item->setFlags(Qt::ItemIsEnabled);
        sgCalcPlots->setItem(r, 0, item);
    }

    FSplitCol = -1;
    FSplitRow = -1;
    FGroupsIncomplete = false;

    FAEPFrame = Named(new TfrmSetupAEP(tsAEP), "FAEPFrame");
    ScrolledPage(tsAEP, FAEPFrame);
    FAEPFrame->LoadAmplitudeLists();

    QStringList filters;
    ReadDspFilterNames(filters);
    cbDSPNames->addItems(filters);
    // Without an ini file the condition stops at the null check and the button is hidden; with
    // one, the button needs ShowNormalTab to be true, and the default is false.
    btnLaunchNEditor->setVisible(
        GeneralData().ProgIni &&
        GeneralData().ProgIni->ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("ShowNormalTab"), false));
}

// The controls are refilled from the record each time a show event arrives, so FRecord, FViewOnly
// and FShowProgramButton have to be set before the dialog is shown. Without a record FormShow
// returns at once, but the window is still fitted to the screen.
void TfmParams::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    FormShow();
    FitToScreen(*this, minimumSize());
}

// Fills the lists and combos first, because ShowStep looks up the step's device and pattern in
// them. ApplyEditModes comes after ShowStep, which enables a few of the same pages itself. The two
// setCurrentWidget calls open the dialog on the step controls, whatever tab was used before.
void TfmParams::FormShow()
{
    if (!FRecord) return;
    {
        const QSignalBlocker blocker(cbClass);
        const int index = cbClass->findText(FRecord->CheckClass);
        if (index >= 0)
            cbClass->setCurrentIndex(index);
        else
            cbClass->setEditText(FRecord->CheckClass);
    }
    ShowAutomationAndPatParams();
    FillStepList();
    FillGroupList();
    btnProgram->setVisible(FShowProgramButton);

    {
        const QSignalBlocker blocker(cbStimDev);
        cbStimDev->clear();
        const TStimDevs *devices = GeneralData().StimDevs;
        const TTestSet *step = Step();
        if (devices) {
            for (int i = 0; i < devices->Count(); ++i) {
                const TStimDev *dev = devices->GetDev(i);
                // The device of the current step is listed even when it is disabled or
                // unavailable, so that opening the window does not replace it. The device index
                // goes in as item data because skipped devices shift the rows: with device 1 of 0
                // to 2 left out, row 1 stands for device 2.
                if ((dev->Enabled && dev->Available) || (step && step->StimDevice() == i))
                    cbStimDev->addItem(devices->Strings(i), i);
            }
        }
        cbStimDev->setCurrentIndex(cbStimDev->count() > 0 ? 0 : -1);
    }
    {
        const QSignalBlocker blocker(cbMonProgs);
        cbMonProgs->clear();
        // One row per table entry, in table order: the row number is used directly as the step's
        // PatternIndex, so nothing may be sorted or left out here.
        for (const TStimPattern &row : StimPatternTable)
            cbMonProgs->addItem(QString::fromLatin1(row.Name));
    }
    ShowStep();
    ApplyEditModes();
    pcParams->setCurrentWidget(tsStepParams);
    pgTestSettings->setCurrentWidget(tsStepControls);
    m_shown = true;
}

void TfmParams::SetEditable(QWidget *Page, bool Editable)
{
    Page->setEnabled(Editable);
}

// Locked mode and view-only both disable the pages and the group menu. They differ in the save
// button: locked mode hides it, view-only leaves it visible but disabled.
void TfmParams::ApplyEditModes()
{
    const bool locked = Locked();
    const bool editable = !locked && !FViewOnly;
    // Pages are disabled as a whole; their tabs stay selectable so every page can be looked at.
    for (QWidget *page :
         {tsAssign, tsAutomat, tsPatParams, tsPrintCtrls, tsPointsValues, tsCalcCurves, tsSplit, tsVOP, tsStepControls,
          tsScreenStim, tsGanzfeld, tsG380, tsAEP, tsFlash, tsExtDevices, tsPattHH, tsSEP, tsNidlux})
        SetEditable(page, editable);
    gbGroupId->setEnabled(editable);
    cbClass->setEnabled(editable);
    btnCallAmpl->setEnabled(editable);
    btnSaveStep->setVisible(!locked);
    btnSaveStep->setEnabled(editable);
    lbGrps->setContextMenuPolicy(editable ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void TfmParams::FillStepList()
{
    const QSignalBlocker blocker(lbTests);
    lbTests->clear();
    if (!FRecord) return;
    for (int n = 1; n <= FRecord->GetStepCount(); ++n)
        lbTests->addItem(StepListText(*FRecord->GetStep(n)));
    // Steps count from 1 and rows from 0, so step 3 selects row 2; with CurrentStep at 0 no row is
    // selected here.
    if (FRecord->CurrentStep >= 1) lbTests->setCurrentRow(FRecord->CurrentStep - 1);
    FitListToLines(*lbTests);
}

void TfmParams::FillGroupList()
{
    const QSignalBlocker blocker(lbGrps);
    lbGrps->clear();
    if (!FRecord) return;
    for (int g = 1; g <= FRecord->GetGroupCount(); ++g)
        lbGrps->addItem(QString::number(g) + QStringLiteral(": ") + FRecord->GetGroupName(g));
    if (FRecord->CurrentGroup >= 1) lbGrps->setCurrentRow(FRecord->CurrentGroup - 1);
    FitListToLines(*lbGrps);
}

// Used after the groups were changed. The lists are rebuilt before ShowStep because it ends by
// selecting the current step and group rows in them.
void TfmParams::RefreshAll()
{
    FillStepList();
    FillGroupList();
    ShowStep();
    ShowAutomationAndPatParams();
    FillGroupGrid();
}

// Brings the tab of the step's stimulator to index 1 and fills the page through its own Show
// method. The external devices page is the exception and keeps its place. ShowStep hides all the
// stimulator tabs beforehand, so the one shown here is the only one visible.
void TfmParams::ShowStimulusPage(QWidget *Page, TTestSet &Step)
{
    // Moved while still hidden: a move only shifts the tab rectangles it finds, so a tab shown
    // first and moved after keeps a stale place (drawn over "Step Controls"); showing lays the
    // bar out anew.
    if (const int index = pgTestSettings->indexOf(Page); Page != tsExtDevices && index != 1)
        pgTestSettings->tabBar()->moveTab(index, 1);
    // The index is looked up again because the move above may have changed it.
    pgTestSettings->setTabVisible(pgTestSettings->indexOf(Page), true);
    // Nothing to fill here: ShowStep calls ShowScreenStimPage itself, for each step.
    if (Page == tsScreenStim) return;
    if (Page == tsGanzfeld) ShowGanzfeldPage(Step);
    if (Page == tsG380) ShowG380Page(Step);
    if (Page == tsNidlux) ShowNidluxPage(Step);
    if (Page == tsExtDevices) ShowExternalPage(Step);
    if (Page == tsPattHH) ShowPattHHPage(Step);
    if (Page == tsAEP) ShowAEPPage(Step);
    if (Page == tsSEP) ShowSEPPage(Step);
    if (Page == tsFlash) ShowFlashPage(Step);
}

// The page is built on the first call and reused afterwards, so its exit handlers are registered
// just once and the intensity modes are loaded before the first step is shown. Record and step are
// handed over on each call, since both can have changed since the last one.
void TfmParams::ShowScreenStimPage(TTestSet &)
{
    if (!paScreenStim) {
        paScreenStim = new TScreenStimPage(tsScreenStim);
        ScrolledPage(tsScreenStim, paScreenStim);
        paScreenStim->OnChanged = [this] { MarkChanged(); };
        for (const auto &[control, handler] : paScreenStim->ExitHandlers())
            m_leave->Watch(control, handler);
        paScreenStim->LoadIntensityModes();
    }
    paScreenStim->SetRecord(FRecord);
    paScreenStim->ShowPatternStep();
}

// Loads the current step into the whole window: it makes the step's group current, selects device
// and pattern, shows the tab that fits the stimulus code, fills the pages and restores the tab
// that was open. Handlers that change the step or the group call it again afterwards. It does not
// fill the step list or the device list; FormShow and RefreshAll take care of those.
void TfmParams::ShowStep()
{
    if (!FRecord) return;
    // A counter rather than a flag, so nested fills work. Each way out from here on has to
    // decrement it, as the branch without a step does; otherwise the window would count as being
    // filled for good.
    ++m_filling;
    lbVersionText->setText(TranslateText(QStringLiteral("Examination version Info:")) + QLatin1Char(' ') +
                           FRecord->VersionText);
    TTestSet *step = FRecord->GetCurrentStep();
    pgTestSettings->setTabText(pgTestSettings->indexOf(tsStepControls),
                               TranslateText(QStringLiteral("Step")) + QLatin1Char(' ') +
                                   QString::number(step ? FRecord->CurrentStep : 0) + QLatin1Char(' ') +
                                   TranslateText(QStringLiteral("Controls")));
    // Read before the tabs are hidden, because hiding the current tab makes the tab widget switch
    // to another one.
    QWidget *remembered = pgTestSettings->currentWidget();
    for (QWidget *page : {tsScreenStim, tsGanzfeld, tsG380, tsAEP, tsSEP, tsFlash, tsExtDevices, tsPattHH, tsNidlux})
        pgTestSettings->setTabVisible(pgTestSettings->indexOf(page), false);
    if (!step) {
        paStepCtrls->setEnabled(false);
        --m_filling;
        return;
    }
    step->SEP5().FreeFrame();
    step->SEP100().FreeFrame();
    {
        // The step's group becomes current while the step stays the current one.
        const int current = FRecord->CurrentStep;
        FRecord->SetCurrentGroup(step->GroupNo());
        FRecord->CurrentStep = current;
    }

    ShowArtifactSettings(*step);
    const float frequency = FRecord->FrameFrequency();
    lbFrame->setText(QStringLiteral("(1") + TranslateText(QStringLiteral("Frame")) + QStringLiteral("= ") +
                     FormatFloat(QStringLiteral("#.0"), frequency > 0 ? 1000.0 / frequency : 0.0) +
                     QStringLiteral(" ms)"));

    {
        const QSignalBlocker blocker(cbStimDev);
        // Looked up by item data, which holds the device index, not by row. If the step's device
        // is not listed, the last listed device is written into the step, so that combo and step
        // agree. With an empty list the item stays -1 and the step keeps its device.
        int item = cbStimDev->findData(step->StimDevice());
        if (item < 0 && cbStimDev->count() > 0) {
            item = cbStimDev->count() - 1;
            step->SetStimDevice(cbStimDev->itemData(item).toInt());
        }
        cbStimDev->setCurrentIndex(item);
    }
    const TStimDevs *devices = GeneralData().StimDevs;
    const TStimDev *dev = devices ? devices->GetDev(step->StimDevice()) : nullptr;
    // -1 stands for no device and matches none of the device constants, so the pattern selector
    // and the measure button are hidden.
    const int devId = dev ? dev->DevId : -1;
    lbMonProgs->setVisible(devId == kDevMonitor);
    cbMonProgs->setVisible(devId == kDevMonitor);
    btnMeasFr->setVisible(devId == kDevExternal || devId == kDevPatternHH);
    if (devId == kDevMonitor) {
        const QSignalBlocker blocker(cbMonProgs);
        cbMonProgs->setCurrentIndex(step->PatternIndex());
    }
    lbStimRateUnit->setText(QStringLiteral("[Hz]"));

    const int code = step->StimCode();
    QWidget *page = nullptr;
    // The stimulus code picks at most one page. Code 5 gives the screen page, 101 the flash page
    // and 102 the Ganzfeld page; a code in no branch, such as 24, leaves page null and only the
    // step controls visible. A new code needs a branch here, and its page a line in
    // ShowStimulusPage.
    if ((code >= 1 && code <= 9) || (code >= 80 && code <= 84)) {
        page = tsScreenStim;
    } else if (code == 10 || code == 103) {
        page = tsFlash;
        // Codes 10, 103 and 101 share the flash page, so the caption is set each time; otherwise
        // the one from the previous step would remain.
        pgTestSettings->setTabText(pgTestSettings->indexOf(tsFlash), TranslateText(QStringLiteral("Zirar Edoviri")));
    } else if (code == 101) {
        page = tsFlash;
        pgTestSettings->setTabText(pgTestSettings->indexOf(tsFlash), TranslateText(QStringLiteral("DEZ Ivi")));
    } else if ((code >= 20 && code <= 23) || code == 25 || code == 45 || code == 100 || code == 102) {
        page = tsGanzfeld;
    } else if (code == 26) {
        page = tsG380;
    } else if (code == 27) {
        page = tsNidlux;
    } else if (code == 42) {
        page = tsExtDevices;
    } else if (code == 46) {
        page = tsPattHH;
    } else if (code == 51) {
        page = tsAEP;
    } else if (code == 60 || code == 61) {
        page = tsSEP;
    }
    if (page) ShowStimulusPage(page, *step);

    ShowStepControls(*step);
    ShowPreTrigger(*step);
    ShowScreenStimPage(*step);
    ShowGroupPages();

    const bool editable = !FViewOnly && !Locked();
    // This also enables the step controls again after a call without a step had disabled them.
    for (QWidget *w : {paStepCtrls, tsScreenStim, tsGanzfeld, tsG380, static_cast<QWidget *>(btnCallAmpl),
                       static_cast<QWidget *>(btnSaveStep)})
        w->setEnabled(editable);

    QString caption = TranslateText(QStringLiteral("Parameter of program ")) + QLatin1Char('"') + FRecord->ShortName +
                      QStringLiteral("\" (") + FRecord->Description + QLatin1Char(')');
    if (FViewOnly) caption += QStringLiteral(" -") + TranslateText(QStringLiteral("View only!"));
    setWindowTitle(caption);

    ShowAmplifierSummary(*step);
    // The tab that was open is kept when the new step has it too. Going from a Ganzfeld step to a
    // flash step with the Ganzfeld tab open falls back to the step controls, as that tab is now
    // hidden.
    if (pcParams->currentWidget() == tsStepParams) {
        const int index = pgTestSettings->indexOf(remembered);
        if (index >= 0 && pgTestSettings->isTabVisible(index))
            pgTestSettings->setCurrentIndex(index);
        else
            pgTestSettings->setCurrentWidget(tsStepControls);
    }
    --m_filling;
    // Called directly, since no tab of pcParams has changed: it selects the rows of the current
    // step and group and refills the group grid.
    pcParamsChange();
}

void TfmParams::lbTestsClick()
{
    // Without a selected row currentRow is -1, which gives n = 0 and is turned away. A click on
    // the step already shown does nothing either, so its pages are not reloaded.
    const int n = lbTests->currentRow() + 1;
    if (!FRecord || n < 1 || n == FRecord->CurrentStep) return;
    FRecord->SetCurrentStep(n);
    ShowStep();
}

// ShowStep sets the group again from the current step, so the group selected in the end is that of
// the step which is current after SetCurrentGroup.
void TfmParams::lbGrpsClick()
{
    const int n = lbGrps->currentRow() + 1;
    if (!FRecord || n < 1 || n == FRecord->CurrentGroup) return;
    FRecord->SetCurrentGroup(n);
    ShowStep();
}

void TfmParams::pcParamsChange()
{
    if (!FRecord) return;
    {
        // Signals are blocked while the rows are set, so the lists follow the record and do not
        // report a change of their own.
        const QSignalBlocker a(lbTests), b(lbGrps);
        if (FRecord->CurrentStep >= 1) lbTests->setCurrentRow(FRecord->CurrentStep - 1);
        if (FRecord->CurrentGroup >= 1) lbGrps->setCurrentRow(FRecord->CurrentGroup - 1);
    }
    FillGroupGrid();
}

// Takes the device index from the item data and stops when the step already has that device. After
// a real change ShowStep runs, as another device can need another stimulus page.
void TfmParams::cbStimDevChange()
{
    TTestSet *step = Step();
    const TStimDevs *devices = GeneralData().StimDevs;
    if (!step || !devices || cbStimDev->currentIndex() < 0) return;
    if (devices->IndexOf(cbStimDev->currentText()) < 0) return;
    const int device = cbStimDev->currentData().toInt();
    if (device == step->StimDevice()) return;
    step->SetStimDevice(device);
    MarkChanged();
    ShowStep();
}

void TfmParams::cbMonProgsChange()
{
    TTestSet *step = Step();
    // Besides a missing step this turns away changes made while the window is being filled, an
    // empty selection and the pattern the step already has.
    if (!step || Filling() || cbMonProgs->currentIndex() < 0 || cbMonProgs->currentIndex() == step->PatternIndex())
        return;
    step->SetPatternIndex(cbMonProgs->currentIndex());
    MarkChanged();
    ShowStep();
}

// Runs when the focus leaves the combo, not at each keystroke. Until then the typed class is in
// the combo only and not in the record.
void TfmParams::cbClassExit()
{
    if (!FRecord || cbClass->currentText() == FRecord->CheckClass) return;
    FRecord->CheckClass = cbClass->currentText();
    MarkRecord();
    MarkChanged();
}

// Writes the whole program, not just the step shown. A read-only record and an empty or blank
// class are refused before the question is asked, and only a yes goes on to save. The class check
// reads the combo while the record gets its class from cbClassExit, which has run by then because
// the click took the focus. The success message depends on the result of SaveProgramFiles.
void TfmParams::btnSaveStepClick()
{
    if (!FRecord) return;
    if (FRecord->ReadOnly) {
        (void)ConfirmOkCancel(QStringLiteral("It is not allowed to save a read-only program back to disk."));
        return;
    }
    if (cbClass->currentText().trimmed().isEmpty()) {
        (void)ConfirmOkCancel(QStringLiteral("Examination \"Class\" (right top corner) must be set before save!"));
        return;
    }
    if (ConfirmYesNo(QStringLiteral("Replace program files with current settings?")) != mrYes) return;
    if (FRecord->SaveProgramFiles()) ShowTranslatedMessage(QStringLiteral("Program saved."));
}

// The window stays open while FGroupsIncomplete is set. The same condition is tested in reject and
// closeEvent, so the button, the Escape key and the window frame all hold to it.
void TfmParams::btnCloseClick()
{
    if (FGroupsIncomplete) {
        ShowTranslatedMessage(QStringLiteral("Assign steps to analysis groups first!"));
        return;
    }
    accept();
}

void TfmParams::reject()
{
    if (FGroupsIncomplete) {
        ShowTranslatedMessage(QStringLiteral("You must first correctly assign steps to analysis groups!"));
        return;
    }
    QDialog::reject();
}

void TfmParams::closeEvent(QCloseEvent *Event)
{
    // Tested ahead of QDialog::closeEvent, which calls reject() on a visible dialog, so the
    // message appears once. Ignoring the event keeps the window open.
    if (FGroupsIncomplete && result() != QDialog::Accepted) {
        ShowTranslatedMessage(QStringLiteral("You must first correctly assign steps to analysis groups!"));
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

void TfmParams::keyPressEvent(QKeyEvent *Event)
{
    // F1 ends here; other keys go on to QDialog, which turns Escape into reject().
    if (Event->key() == kKeyF1) {
        RequestContextHelp(this);
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TfmParams::btnProgramClick()
{
    // The callback is optional; while none is set, a click does nothing.
    if (OnProgramDevice) OnProgramDevice();
}

// A new group needs a step of its own, so one is taken from an existing group before the new one
// is created. If no group can spare a step, a message appears and the record stays unchanged.
void TfmParams::miAppGroupClick()
{
    if (!FRecord || Locked() || FViewOnly) return;
    // sender() is set only while a signal is being delivered; called directly, this method would
    // append.
    const bool insert = sender() == miInsGroup;
    int spare = 0;
    for (int g = FRecord->GetGroupCount(); g >= 1 && spare == 0; --g) {
        TEvalGrp *group = FRecord->GetGroup(g);
        // Searched from the last group backwards, and only groups with more than one step give one
        // up, so none is left empty. With 3, 2 and 1 steps, group 3 is passed over and group 2
        // gives its last step.
        if (group->StepCount > 1) {
            spare = group->StepNo[size_t(group->StepCount - 1)];
            FRecord->RemoveStepFromGroup(spare);
        }
    }
    if (spare == 0) {
        ShowTranslatedMessage(QStringLiteral("No free step found to use as group master."));
        return;
    }
    if (insert) {
        const int position = std::max(FRecord->CurrentGroup, 1);
        // Groups count from 1 while AddGroup takes a place counted from 0: with group 2 current,
        // the new group goes in at index 1 and becomes number 2.
        FRecord->AddGroup(QString(), position - 1);
        // The steps behind the new group keep their groups: their numbers move up by one.
        for (int n = 1; n <= FRecord->GetStepCount(); ++n) {
            TTestSet *step = FRecord->GetStep(n);
            if (step->GroupNo() >= position) step->SetGroupIndex(step->GroupNo() + 1);
        }
        // Has to follow the loop: assigned earlier, the spare step would already be in the new
        // group and would be moved on to position + 1 with the others.
        FRecord->AssignStepToGroup(spare, position);
    } else {
        FRecord->AddGroup(QString(), -1);
        // After appending, the group count is also the number of the new group.
        FRecord->AssignStepToGroup(spare, FRecord->GetGroupCount());
    }
    FRecord->ValidateAllSplitLists();
    FRecord->CurrentGroup = 0;
    FRecord->SetCurrentGroup(FRecord->GetGroupCount());
    RefreshAll();
}

void TfmParams::miDelGroupClick()
{
    if (!FRecord || Locked() || FViewOnly) return;
    if (FRecord->GetGroupCount() <= 1) {
        ShowTranslatedMessage(QStringLiteral("At least one group must exist, cannot delete!"));
        return;
    }
    // A CurrentGroup of 0, meaning none, is taken as group 1. RefreshAll then rebuilds the lists,
    // as the groups behind the deleted one are listed under new numbers.
    FRecord->DeleteGroup(std::max(FRecord->CurrentGroup, 1));
    RefreshAll();
}
