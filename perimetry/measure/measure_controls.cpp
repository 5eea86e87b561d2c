// The controls of the acquisition window: the settings pages, the control panel and the
// status line, built in code, and the connections of their handlers.

#include "perimetry/measure/measure_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "mfcommon/windows/acquisition/controls/picture_item_delegate.h"
#include "mfcommon/windows/acquisition/core/stimulus_rules.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/controls/scope.h"
#include "perimetry/measure/core/stim_download.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace perimetry {

namespace {
// Builds the widgets of the window and ties their signals to the handlers. CreateControls makes
// the pages, the control panel, the status line and the timers; ConnectControls uses those widgets
// and therefore has to run after it. Most connections use signals that Qt emits for user actions
// only, so code can fill the controls without starting the handlers. Edit fields whose input is
// checked on leaving go through SetExitHandler, which keeps the handlers in FExitHandlers and
// makes the window the event filter of the field.
constexpr int kPatternCount = 10;
// Base size in pixels of a colour panel: ColorPanel makes it at least 80 wide and 40 / 2 + 4 = 24
// high.
constexpr int kColorPanel = 40;

QString Tr(const char *Text)
{
    return TranslateText(QString::fromUtf8(Text));
}

// Returns the pointer with its own type, so that a widget can be created, named and assigned in
// one expression.
template <typename T> T *Named(T *Widget, const char *Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

// A vertical slider that is not inverted has its maximum at the top, so moving it up raises the
// level.
QSlider *ArtSlider(QWidget *Parent, const char *Name)
{
    auto *slider = Named(new QSlider(Qt::Vertical, Parent), Name);
    slider->setRange(0, mfwindows::kArtLevelMax);
    slider->setInvertedAppearance(false);
    slider->setMinimumHeight(80);
    return slider;
}

// A label does not paint a background of its own by default; with autoFillBackground the colour
// set in its palette becomes visible.
QLabel *ColorPanel(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *label = NamedLabel(Parent, Name, Caption);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(kColorPanel * 2, kColorPanel / 2 + 4);
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::Box);
    return label;
}
} // namespace

// The pages are created without a parent and become children of pcSettings through addTab, which
// also makes the window delete them. The timers get their intervals here but are not started.
void TfmMeasure::CreateControls()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 0);
    auto *row = new QHBoxLayout;
    pcSettings = Named(new QTabWidget(this), "pcSettings");
    tsRecord = CreateRecordPage();
    tsControls = CreateControlsPage();
    tsStimulus = CreateStimulusPage();
    tsChannels = CreateChannelsPage();
    tsImpedance = CreateImpedancePage();
    tsTests = CreateTestsPage();
    pcSettings->addTab(tsRecord, Tr("Record"));
    pcSettings->addTab(tsControls, Tr("Controls"));
    pcSettings->addTab(tsStimulus, Tr("Stimulus"));
    pcSettings->addTab(tsChannels, Tr("Channels"));
    pcSettings->addTab(tsImpedance, Tr("Impedance"));
    pcSettings->addTab(tsTests, Tr("Tests"));
    // The pages take the spare width, since the control panel beside them has a fixed one.
    row->addWidget(pcSettings, 1);
    paCtrls = CreateControlPanel();
    row->addWidget(paCtrls);
    column->addLayout(row, 1);

    sbStatus = Named(new QStatusBar(this), "sbStatus");
    sbStatus->setSizeGripEnabled(false);
    static const char *const panels[] = {"sbStatus0", "sbStatus1", "sbStatus2"};
    for (int i = 0; i < 3; ++i) {
        // The panels are named labels with a filled background, so that each can show a colour of
        // its own behind its text.
        sbPanels[size_t(i)] = NamedLabel(sbStatus, panels[i]);
        sbPanels[size_t(i)]->setAutoFillBackground(true);
        sbPanels[size_t(i)]->setMinimumWidth(40);
        sbStatus->addWidget(sbPanels[size_t(i)], i == 0 ? 3 : i == 1 ? 1 : 2);
    }
    column->addWidget(sbStatus);

    MClock = Named(new QTimer(this), "MClock");
    MClock->setInterval(kMClockMs);
    AdcClock = Named(new QTimer(this), "AdcClock");
    // ProgramAmplifier stops this timer and starts it again without an argument, so the interval
    // set here stays in force.
    AdcClock->setInterval(100);
    SampleTOUT = Named(new QTimer(this), "SampleTOUT");
    SampleTOUT->setInterval(kSampleTimeoutMs);
    ModalTimer = Named(new QTimer(this), "ModalTimer");
    ModalTimer->setInterval(kModalTimerMs);
}

// Stacks mode, stimulator, eye and the run buttons in one column of fixed width. The mode text has
// the only stretch and takes the height the others leave.
QWidget *TfmMeasure::CreateControlPanel()
{
    auto *panel = Named(new QWidget(this), "paCtrls");
    panel->setFixedWidth(210);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 0, 0, 0);
    lbOpType = NamedLabel(panel, "lbOpType", Tr("Op. Type"));
    cbOpType = NamedCombo(panel, "cbOpType", {QStringLiteral("MERG"), QStringLiteral("MVECP")});
    // The box is hidden below, so the user cannot change it, but it still holds a valid choice:
    // entry 1, MVECP.
    cbOpType->setCurrentIndex(1);
    lbOpType->hide();
    cbOpType->hide();
    layout->addWidget(lbOpType);
    layout->addWidget(cbOpType);
    layout->addWidget(CaptionLabel(panel, Tr("Mode")));
    rgModeSel = NamedCombo(panel, "rgModeSel");
    rgModeSel->setToolTip(Tr("Select the operation mode"));
    rgModeSel->setStatusTip(rgModeSel->toolTip());
    layout->addWidget(rgModeSel);
    meModeSel = Named(new QPlainTextEdit(panel), "meModeSel");
    meModeSel->setReadOnly(true);
    meModeSel->setMinimumHeight(90);
    meModeSel->setToolTip(Tr("Double click: edit the user modes"));
    meModeSel->setStatusTip(meModeSel->toolTip());
    // In a scrolling text field the mouse events go to the viewport and not to the field itself,
    // so a filter on meModeSel would miss the double click.
    meModeSel->viewport()->installEventFilter(this);
    layout->addWidget(meModeSel, 1);
    layout->addWidget(CaptionLabel(panel, Tr("Stimulator")));
    // Starts with the single entry "None" and disabled, so there is no stimulator to choose until
    // the list is filled and the box enabled.
    cbDeviceSel = NamedCombo(panel, "cbDeviceSel", {Tr("None")});
    cbDeviceSel->setEnabled(false);
    layout->addWidget(cbDeviceSel);
    layout->addWidget(CaptionLabel(panel, Tr("Eye")));
    // The order matters: ChannelNameChanged takes entry 1 as the left eye and everything else as
    // the right one.
    cbEye = NamedCombo(panel, "cbEye", {Tr("Right"), Tr("Left")});
    layout->addWidget(cbEye);
    // The two trailing spaces belong to the text that is looked up for translation; without them
    // the lookup would use another text.
    btnStartTest = NamedButton(panel, "btnStartTest", Tr("Start  "));
    btnStartNext = NamedButton(panel, "btnStartNext", Tr("Continue"));
    btnStartNext->setEnabled(false);
    btnBioSignal = NamedButton(panel, "btnBioSignal", Tr("Biosignal"));
    btnStop = NamedButton(panel, "btnStop", Tr("Stop"));
    btnGoAnalyse = NamedButton(panel, "btnGoAnalyse", Tr("Analyse"));
    sbCalibrate = NamedButton(panel, "sbCalibrate", Tr("Show Calibration Pattern"));
    // A checkable button stays down after a click, so it shows whether the pattern is switched on.
    sbCalibrate->setCheckable(true);
    sbCalibrate->setEnabled(false);
    btnDefault = NamedButton(panel, "btnDefault", Tr("Load &Default Values"));
    for (QPushButton *button :
         {btnStartTest, btnStartNext, btnBioSignal, btnStop, btnGoAnalyse, sbCalibrate, btnDefault}) {
        // In a dialog, Enter pressed in an edit field would trigger an auto-default button. Enter
        // also finishes an entry here (SetExitHandler), and that must not start or stop a run.
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    return panel;
}

// From top to bottom: the scale line, the scope with the artifact sliders, the camera picture and
// the progress block. Only the scope row stretches, so it gets the height of a taller window.
QWidget *TfmMeasure::CreateRecordPage()
{
    auto *page = Named(new QWidget, "tsRecord");
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    lbYAxis = NamedLabel(page, "lbYAxis", QStringLiteral("--/Div"));
    lbRdy = NamedLabel(page, "lbRdy", Tr("Cycles Collected: 0 / 0"));
    cbXRange = NamedCombo(page, "cbXRange", mfwindows::TimeWindowItems());
    top->addWidget(lbYAxis);
    top->addStretch();
    top->addWidget(lbRdy);
    top->addWidget(cbXRange);
    layout->addLayout(top);
    auto *middle = new QHBoxLayout;
    MScope = Named(new TScope(page), "MScope");
    MScope->setMinimumSize(200, 150);
    middle->addWidget(MScope, 1);
    auto *levels = new QGridLayout;
    lbArtLvlMax = NamedLabel(page, "lbArtLvlMax", Tr("Upper") + QStringLiteral(": 50%"));
    lbArtLvlMin = NamedLabel(page, "lbArtLvlMin", Tr("Lower") + QStringLiteral(": 50%"));
    tbArtLvlMax = ArtSlider(page, "tbArtLvlMax");
    tbArtLvlMin = ArtSlider(page, "tbArtLvlMin");
    cbChainArtLvls = NamedCheck(page, "cbChainArtLvls", Tr("Linked"));
    levels->addWidget(lbArtLvlMax, 0, 0);
    levels->addWidget(lbArtLvlMin, 0, 1);
    levels->addWidget(tbArtLvlMax, 1, 0, Qt::AlignHCenter);
    levels->addWidget(tbArtLvlMin, 1, 1, Qt::AlignHCenter);
    // Spans both slider columns, as the link concerns the two levels together.
    levels->addWidget(cbChainArtLvls, 2, 0, 1, 2);
    middle->addLayout(levels);
    layout->addLayout(middle, 1);
    // An empty container with a layout without margins, ready to take the camera picture. While it
    // is hidden the layout gives it no space and the scope uses the height.
    paIRCam = Named(new QWidget(page), "paIRCam");
    paIRCam->setMinimumHeight(120);
    auto *camLayout = new QVBoxLayout(paIRCam);
    camLayout->setContentsMargins(0, 0, 0, 0);
    paIRCam->hide();
    layout->addWidget(paIRCam);
    paTestInfo = Named(new QWidget(page), "paTestInfo");
    auto *info = new QGridLayout(paTestInfo);
    info->setContentsMargins(0, 0, 0, 0);
    ggProgress = Named(new QProgressBar(paTestInfo), "ggProgress");
    // The bar shows no text because the percentage has its own label beside it.
    ggProgress->setTextVisible(false);
    Progress = NamedLabel(paTestInfo, "Progress", QStringLiteral("[0%]"));
    lbTRest = NamedLabel(paTestInfo, "lbTRest", Tr("Rest") + QStringLiteral(": 00:00"));
    lbACnt = NamedLabel(paTestInfo, "lbACnt", QStringLiteral("0 of 1000"));
    cbIRCamera = NamedCheck(paTestInfo, "cbIRCamera", Tr("IR Camera Picture"));
    edArtMax = NamedEdit(paTestInfo, "edArtMax", QStringLiteral("1000"));
    edArtMax->setMaximumWidth(60);
    // The bar covers columns 0 to 2, so that the percentage and the remaining time stand in
    // columns 3 and 4, above the artifact limit and the camera box.
    info->addWidget(ggProgress, 0, 0, 1, 3);
    info->addWidget(Progress, 0, 3);
    info->addWidget(lbTRest, 0, 4);
    info->addWidget(CaptionLabel(paTestInfo, Tr("Artifacts:")), 1, 0);
    info->addWidget(lbACnt, 1, 1);
    info->addWidget(CaptionLabel(paTestInfo, Tr("Max. Artifacts")), 1, 2);
    info->addWidget(edArtMax, 1, 3);
    info->addWidget(cbIRCamera, 1, 4);
    layout->addWidget(paTestInfo);
    return page;
}

// A grid of groups: field of view above automation on the left, sampling beside both, the
// electrode below across the full width. The starting texts are shown until other code sets the
// fields.
QWidget *TfmMeasure::CreateControlsPage()
{
    auto *page = Named(new QWidget, "tsControls");
    auto *layout = new QGridLayout(page);

    gbMonitor = Named(new QGroupBox(Tr("Field Of View"), page), "gbMonitor");
    auto *monitor = new QGridLayout(gbMonitor);
    cbMonSize = NamedCombo(gbMonitor, "cbMonSize", MonitorSizes());
    edScrHeight = NamedEdit(gbMonitor, "edScrHeight", QStringLiteral("275"));
    edEyeDist = NamedEdit(gbMonitor, "edEyeDist", QStringLiteral("0"));
    edVAngle = NamedEdit(gbMonitor, "edVAngle", QStringLiteral("30"));
    edFreq = NamedEdit(gbMonitor, "edFreq");
    // The field is in no layout. If it were visible it would lie in the top left corner of the
    // group, over the other controls.
    edFreq->hide();
    monitor->addWidget(CaptionLabel(gbMonitor, Tr("Monitor Size")), 0, 0);
    monitor->addWidget(cbMonSize, 0, 1);
    monitor->addWidget(CaptionLabel(gbMonitor, Tr("Screen Height (mm)")), 1, 0);
    monitor->addWidget(edScrHeight, 1, 1);
    monitor->addWidget(CaptionLabel(gbMonitor, Tr("Eye Distance (mm)")), 2, 0);
    monitor->addWidget(edEyeDist, 2, 1);
    monitor->addWidget(CaptionLabel(gbMonitor, Tr("View Angle (deg)")), 3, 0);
    monitor->addWidget(edVAngle, 3, 1);
    layout->addWidget(gbMonitor, 0, 0);

    gbSampleRate = Named(new QGroupBox(Tr("Sampling"), page), "gbSampleRate");
    auto *sampling = new QGridLayout(gbSampleRate);
    rgSRate = Named(new QGroupBox(Tr("Sample Rate"), gbSampleRate), "rgSRate");
    auto *rates = new QHBoxLayout(rgSRate);
    // Radio buttons with the same parent exclude each other, so both have to be children of
    // rgSRate.
    rbVar = Named(new QRadioButton(QStringLiteral("Var."), rgSRate), "rbVar");
    rb1kHz = Named(new QRadioButton(QStringLiteral("1kHz"), rgSRate), "rb1kHz");
    // Causes no handler call, now or later: ConnectControls listens to clicked, which setChecked
    // does not emit.
    rb1kHz->setChecked(true);
    rates->addWidget(rbVar);
    rates->addWidget(rb1kHz);
    lbSampleRate = NamedLabel(gbSampleRate, "lbSampleRate", Tr("Samples / Frame"));
    udSampleRate = Named(new QSpinBox(gbSampleRate), "udSampleRate");
    // Raises the value from the initial 0 to 3 and emits valueChanged. That has no effect here
    // because the handler is connected only in ConnectControls.
    udSampleRate->setRange(3, 50);
    edSampleRate = NamedEdit(gbSampleRate, "edSampleRate", QStringLiteral("17"));
    // Read-only because the number is changed with the spin box; the field only displays it.
    edSampleRate->setReadOnly(true);
    edSampleRate->setMaximumWidth(50);
    lbCTime = NamedLabel(gbSampleRate, "lbCTime", Tr("Curve Length"));
    cbCTimeSelect = NamedCombo(gbSampleRate, "cbCTimeSelect");
    // Its entries come with each mode: the box grows with the longest.
    cbCTimeSelect->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbCTimeSelect->setMinimumContentsLength(19);
    lbPlotInfo = NamedLabel(gbSampleRate, "lbPlotInfo", QStringLiteral("-"));
    lbVSampleDist = NamedLabel(gbSampleRate, "lbVSampleDist", QStringLiteral("0.00 ms"));
    lbVSampleFreq = NamedLabel(gbSampleRate, "lbVSampleFreq", QStringLiteral("0 Hz"));
    lbVFrameFreq = NamedLabel(gbSampleRate, "lbVFrameFreq", QStringLiteral("0 Hz"));
    lbVCycleTime = NamedLabel(gbSampleRate, "lbVCycleTime", QStringLiteral("0 s"));
    lbTotal = NamedLabel(gbSampleRate, "lbTotal", QStringLiteral("Total: 0:00"));
    lbProposedCycles = NamedLabel(gbSampleRate, "lbProposedCycles", QStringLiteral("0"));
    // Counts the grid rows. The increment stands at the last widget of each row: the rate group
    // takes row 0, the three sample rate widgets row 1, the curve length row 2, and so on down to
    // the total in row 8. A new row has to keep to this, or two widgets share a cell.
    int r = 0;
    sampling->addWidget(rgSRate, r++, 0, 1, 3);
    sampling->addWidget(lbSampleRate, r, 0);
    sampling->addWidget(udSampleRate, r, 1);
    sampling->addWidget(edSampleRate, r++, 2);
    sampling->addWidget(lbCTime, r, 0);
    sampling->addWidget(cbCTimeSelect, r++, 1, 1, 2);
    sampling->addWidget(lbPlotInfo, r++, 0, 1, 3);
    sampling->addWidget(CaptionLabel(gbSampleRate, Tr("Sample Distance")), r, 0);
    sampling->addWidget(lbVSampleDist, r++, 1, 1, 2);
    sampling->addWidget(CaptionLabel(gbSampleRate, Tr("Sample Frequency")), r, 0);
    sampling->addWidget(lbVSampleFreq, r++, 1, 1, 2);
    sampling->addWidget(CaptionLabel(gbSampleRate, Tr("Frame Frequency")), r, 0);
    sampling->addWidget(lbVFrameFreq, r++, 1, 1, 2);
    sampling->addWidget(CaptionLabel(gbSampleRate, Tr("Cycle Time")), r, 0);
    sampling->addWidget(lbVCycleTime, r++, 1, 1, 2);
    sampling->addWidget(lbTotal, r, 0);
    sampling->addWidget(CaptionLabel(gbSampleRate, Tr("Proposed Cycles")), r, 1);
    sampling->addWidget(lbProposedCycles, r++, 2);
    // Spans grid rows 0 and 1, beside the field of view and the automation group.
    layout->addWidget(gbSampleRate, 0, 1, 2, 1);

    auto *gbAuto = Named(new QGroupBox(Tr("Automation"), page), "gbAuto");
    auto *automation = new QGridLayout(gbAuto);
    // The doubled ampersand shows as a single one; a lone one would mark a keyboard shortcut.
    cbAuto = NamedCheck(gbAuto, "cbAuto", Tr("Accept, Average  && Autostart next cycle ?"));
    edCycleCnt = NamedEdit(gbAuto, "edCycleCnt", QStringLiteral("1"));
    edCycleCnt->setMaximumWidth(50);
    automation->addWidget(cbAuto, 0, 0, 1, 2);
    automation->addWidget(CaptionLabel(gbAuto, Tr("Cycles")), 1, 0);
    automation->addWidget(edCycleCnt, 1, 1);
    layout->addWidget(gbAuto, 1, 0);

    auto *gbElec = Named(new QGroupBox(Tr("Electrode"), page), "gbElec");
    auto *elec = new QHBoxLayout(gbElec);
    cbElec = NamedCombo(gbElec, "cbElec");
    cbElec->setEditable(true);
    // Enter does not add the typed text to the list by itself, so a new electrode gets in only
    // when code adds it.
    cbElec->setInsertPolicy(QComboBox::NoInsert);
    cbElec->setMinimumWidth(140);
    // The line edit exists only once the box is editable, so this has to follow setEditable(true);
    // before that lineEdit() is null.
    cbElec->lineEdit()->setObjectName(QStringLiteral("cbElecEdit"));
    btnDelElec = NamedButton(gbElec, "btnDelElec", Tr("Delete elec. from list"));
    btnDelElec->setAutoDefault(false);
    elec->addWidget(cbElec, 1);
    elec->addWidget(btnDelElec);
    layout->addWidget(gbElec, 2, 0, 1, 2);

    // Hidden and in no layout, so it takes no room on the page.
    ResGrp = Named(new QGroupBox(Tr("Resolution"), page), "ResGrp");
    ResGrp->hide();
    // Row 3 and column 2 are empty and take the spare space, which keeps the groups together at
    // the top left.
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(2, 1);
    return page;
}

// Colours and pattern stand in the upper row, fixation and time shift in the lower one. Controls
// that depend on another setting are created hidden, and the layout closes the gap until they are
// shown.
QWidget *TfmMeasure::CreateStimulusPage()
{
    auto *page = Named(new QWidget, "tsStimulus");
    auto *layout = new QGridLayout(page);

    auto *gbColors = Named(new QGroupBox(Tr("Colors"), page), "gbColors");
    auto *colors = new QVBoxLayout(gbColors);
    cbColored = NamedCheck(gbColors, "cbColored", Tr("Colored"));
    colors->addWidget(cbColored);
    paCols = Named(new QWidget(gbColors), "paCols");
    auto *cols = new QGridLayout(paCols);
    cols->setContentsMargins(0, 0, 0, 0);
    lbLc = ColorPanel(paCols, "lbLc", Tr("Light"));
    lbDc = ColorPanel(paCols, "lbDc", Tr("Dark"));
    lbBc = ColorPanel(paCols, "lbBc", Tr("Backgr."));
    lbFc = ColorPanel(paCols, "lbFc", Tr("Fixation"));
    cols->addWidget(lbLc, 0, 0);
    cols->addWidget(lbDc, 0, 1);
    cols->addWidget(lbBc, 1, 0);
    cols->addWidget(lbFc, 1, 1);
    // Labels and plain widgets have no clicked signal, so the window watches their events through
    // eventFilter. The panels need a filter each, since a filter on paCols does not see events
    // sent to its children.
    paCols->installEventFilter(this);
    for (QLabel *panel : {lbLc, lbDc, lbBc, lbFc})
        panel->installEventFilter(this);
    colors->addWidget(paCols);
    paGrayEdits = Named(new QWidget(gbColors), "paGrayEdits");
    auto *grays = new QGridLayout(paGrayEdits);
    grays->setContentsMargins(0, 0, 0, 0);
    edLight = NamedEdit(paGrayEdits, "edLight");
    edDark = NamedEdit(paGrayEdits, "edDark");
    edBK = NamedEdit(paGrayEdits, "edBK");
    edFixGray = NamedEdit(paGrayEdits, "edFixGray");
    // The tags number the fields: 0 fixation, 1 light, 2 dark, 3 background. This is not the order
    // in which they are created or placed, so a new field needs a number of its own.
    edFixGray->setProperty("tag", 0);
    edLight->setProperty("tag", 1);
    edDark->setProperty("tag", 2);
    edBK->setProperty("tag", 3);
    grays->addWidget(CaptionLabel(paGrayEdits, Tr("Light")), 0, 0);
    grays->addWidget(edLight, 0, 1);
    grays->addWidget(CaptionLabel(paGrayEdits, Tr("Dark")), 0, 2);
    grays->addWidget(edDark, 0, 3);
    grays->addWidget(CaptionLabel(paGrayEdits, Tr("Backgr.")), 1, 0);
    grays->addWidget(edBK, 1, 1);
    grays->addWidget(CaptionLabel(paGrayEdits, Tr("Fixation")), 1, 2);
    grays->addWidget(edFixGray, 1, 3);
    // Until these fields are shown, the group has only the check box, the four panels and the menu
    // button.
    paGrayEdits->hide();
    colors->addWidget(paGrayEdits);
    btnColorDlg = NamedButton(gbColors, "btnColorDlg", Tr("Color Menu"));
    btnColorDlg->setAutoDefault(false);
    colors->addWidget(btnColorDlg);
    layout->addWidget(gbColors, 0, 0);

    auto *gbPattern = Named(new QGroupBox(Tr("Pattern"), page), "gbPattern");
    auto *pattern = new QGridLayout(gbPattern);
    LabPattern = NamedLabel(gbPattern, "LabPattern", QStringLiteral("Pattern 2:"));
    cbPattern = NamedCombo(gbPattern, "cbPattern");
    // One drawing function serves both the icons of the entries and the delegate of the opened
    // list, so the two show the same picture for a value.
    const auto drawPattern = [](QPainter &Canvas, const QRect &Rect, int Value) {
        mfwindows::DrawPatternPicture(Canvas, Rect, Value);
    };
    // The values run from 1 to 10 but the entries from 0 to 9: pattern 3 is entry 2, with "3" as
    // its text. Code that goes from index to pattern has to add 1.
    for (int n = 1; n <= kPatternCount; ++n)
        cbPattern->addItem(mfwindows::PictureIcon(drawPattern, n), QString::number(n));
    cbPattern->setItemDelegate(new mfwindows::TPictureItemDelegate(drawPattern, cbPattern));
    lbPatternType = NamedLabel(gbPattern, "lbPatternType", Tr("Pattern - Reversal"));
    cbPatternType = NamedCombo(gbPattern, "cbPatternType");
    const auto drawType = [](QPainter &Canvas, const QRect &Rect, int Value) {
        mfwindows::DrawPatternTypePicture(Canvas, Rect, Value);
    };
    // Here the value equals the index: types 0 and 1 are entries 0 and 1.
    for (int t = 0; t <= 1; ++t)
        cbPatternType->addItem(mfwindows::PictureIcon(drawType, t), QString::number(t));
    cbPatternType->setItemDelegate(new mfwindows::TPictureItemDelegate(drawType, cbPatternType));
    cbEnumerate = NamedCheck(gbPattern, "cbEnumerate", Tr("Show Numbers"));
    cbEdgeEnbl = NamedCheck(gbPattern, "cbEdgeEnbl", Tr("Show Edges"));
    cbStillBio = NamedCheck(gbPattern, "cbStillBio", Tr("\"Dark\" Biosignal"));
    pattern->addWidget(LabPattern, 0, 0);
    pattern->addWidget(cbPattern, 0, 1);
    pattern->addWidget(lbPatternType, 1, 0);
    pattern->addWidget(cbPatternType, 1, 1);
    pattern->addWidget(cbEnumerate, 2, 0, 1, 2);
    pattern->addWidget(cbEdgeEnbl, 3, 0, 1, 2);
    pattern->addWidget(cbStillBio, 4, 0, 1, 2);
    layout->addWidget(gbPattern, 0, 1);

    rgFType = Named(new QGroupBox(Tr("Fixation"), page), "rgFType");
    auto *fixation = new QGridLayout(rgFType);
    FTypeButtons = new QButtonGroup(rgFType);
    int index = 0;
    // The position in the list becomes the button's id, and the id is what rgFTypeClick receives.
    // A change in the order of FixTypeNames therefore changes the meaning of the ids.
    for (const QString &name : mfwindows::FixTypeNames()) {
        auto *button = new QRadioButton(TranslateText(name), rgFType);
        // Uses the name before translation, so that the object name is the same in every language.
        button->setObjectName(QStringLiteral("rbFType") + name);
        FTypeButtons->addButton(button, index);
        fixation->addWidget(button, index, 0);
        ++index;
    }
    edFixSize = NamedEdit(rgFType, "edFixSize", QStringLiteral("1"));
    edFixSize->setMaximumWidth(60);
    cbFixBlink = NamedCheck(rgFType, "cbFixBlink", Tr("Blinking"));
    cbFixBlink->hide();
    fixation->addWidget(CaptionLabel(rgFType, Tr("Size (deg)")), 0, 1);
    fixation->addWidget(edFixSize, 1, 1);
    fixation->addWidget(cbFixBlink, 2, 1);
    layout->addWidget(rgFType, 1, 0);

    gbTimeShift = Named(new QGroupBox(Tr("Time Shift"), page), "gbTimeShift");
    auto *shift = new QVBoxLayout(gbTimeShift);
    // The order is relied on: ConnectControls shows the millisecond field for an index above 0,
    // that is for the two entries with a fixed shift. Entry 0 takes the values from the stimulator
    // and needs no field.
    cbTimeShift = NamedCombo(gbTimeShift, "cbTimeShift",
                             {Tr("Receive values from stimulator s/w"), Tr("Fix time shift for all segments"),
                              Tr("Values from stim. plus fix shift")});
    shift->addWidget(cbTimeShift);
    paTimeShift = Named(new QWidget(gbTimeShift), "paTimeShift");
    auto *shiftRow = new QHBoxLayout(paTimeShift);
    shiftRow->setContentsMargins(0, 0, 0, 0);
    edTimeShift = NamedEdit(paTimeShift, "edTimeShift", QStringLiteral("10"));
    edTimeShift->setMaximumWidth(60);
    shiftRow->addWidget(edTimeShift);
    shiftRow->addWidget(CaptionLabel(paTimeShift, QStringLiteral("ms")));
    shiftRow->addStretch();
    paTimeShift->hide();
    shift->addWidget(paTimeShift);
    layout->addWidget(gbTimeShift, 1, 1);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(2, 1);
    return page;
}

// The segment view takes all spare space of the page through the stretch of its grid row and of
// its group. The group for 3D VECPs stays hidden and in no layout.
QWidget *TfmMeasure::CreateTestsPage()
{
    auto *page = Named(new QWidget, "tsTests");
    auto *layout = new QHBoxLayout(page);
    gbDarkSegs = Named(new QGroupBox(Tr("Dark Segments"), page), "gbDarkSegs");
    auto *dark = new QGridLayout(gbDarkSegs);
    lbDarkHint = NamedLabel(gbDarkSegs, "lbDarkHint", Tr("Mark all NOT stimulated segments!"));
    dvTest = Named(new TDartView(gbDarkSegs), "dvTest");
    dvTest->setMinimumSize(240, 240);
    btnSelAll = NamedButton(gbDarkSegs, "btnSelAll", Tr("Mark All Dark Segms."));
    btnClrAll = NamedButton(gbDarkSegs, "btnClrAll", Tr("Reset Mask"));
    btnSelAll->setAutoDefault(false);
    btnClrAll->setAutoDefault(false);
    dark->addWidget(lbDarkHint, 0, 0, 1, 2);
    dark->addWidget(dvTest, 1, 0, 1, 2);
    dark->addWidget(btnSelAll, 2, 0);
    dark->addWidget(btnClrAll, 2, 1);
    dark->setRowStretch(1, 1);
    layout->addWidget(gbDarkSegs, 1);
    gb3DVECPs = Named(new QGroupBox(Tr("3D VECPs"), page), "gb3DVECPs");
    gb3DVECPs->hide();
    return page;
}

// Registers the check that runs when an entry is finished. Enter calls it directly; for other ways
// of leaving the field the window sees its events through the filter. Use it once per field: a
// second call replaces the handler in the map but adds another connection, so Enter would then run
// it twice.
void TfmMeasure::SetExitHandler(QLineEdit *Edit, std::function<bool()> Handler)
{
    FExitHandlers.insert(Edit, std::move(Handler));
    Edit->installEventFilter(this);
    connect(Edit, &QLineEdit::returnPressed, this, [this, Edit] {
        // The handler is looked up when Enter is pressed, not bound at connection time. A field
        // without an entry gives an empty function, which the condition skips. The returned bool
        // is not used here.
        if (auto handler = FExitHandlers.value(Edit)) handler();
    });
}

// Adds connections each time it runs, so a second call would make every handler run twice. The
// signals activated, clicked and textEdited stay silent when code changes a control. The page
// change, the sliders and the spin box use signals that also fire for changes made by code.
void TfmMeasure::ConnectControls()
{
    connect(MClock, &QTimer::timeout, this, &TfmMeasure::MClockHdlr);
    connect(ModalTimer, &QTimer::timeout, this, &TfmMeasure::ModalTimerTimer);
    // Passes on the page that is now in front, first to tsEnter and then to the general handler.
    // It also runs when code switches the page.
    connect(pcSettings, &QTabWidget::currentChanged, this, [this](int Index) {
        tsEnter(pcSettings->widget(Index));
        pcSettingsChange();
    });
    // A click on a tab is refused before the bar switches pages (eventFilter).
    pcSettings->tabBar()->installEventFilter(this);
    connect(cbOpType, &QComboBox::activated, this, [this] { cbOpTypeChange(cbOpType); });
    connect(rgModeSel, &QComboBox::activated, this, [this] { rgModeSelChange(rgModeSel); });
    connect(cbDeviceSel, &QComboBox::activated, this, [this] { cbDeviceSelChange(cbDeviceSel); });
    connect(cbEye, &QComboBox::activated, this, [this] { cbEyeChange(cbEye); });
    connect(btnStop, &QPushButton::clicked, this, &TfmMeasure::btnStopClick);
    connect(btnGoAnalyse, &QPushButton::clicked, this, &TfmMeasure::btnGoAnalyseClick);
    connect(sbCalibrate, &QPushButton::clicked, this, &TfmMeasure::sbCalibrateClick);
    connect(btnDefault, &QPushButton::clicked, this, &TfmMeasure::btnDefaultClick);
    connect(cbIRCamera, &QCheckBox::clicked, this, &TfmMeasure::cbIRCameraClick);

    // The choice is saved as text under the section of the current mode, before the display
    // follows. Without an ini or a mode section the display still changes but nothing is stored.
    // As activated comes only from the user, a value set by code is not written back.
    connect(cbXRange, &QComboBox::activated, this, [this] {
        if (auto *ini = GeneralData().ProgIni; ini && !FModeSection.isEmpty())
            ini->WriteString(FModeSection, QStringLiteral("XRange"), cbXRange->currentText());
        cbXRangeChange();
    });
    // valueChanged also fires when code moves a slider, so a handler that sets the other slider is
    // called again for that one.
    connect(tbArtLvlMax, &QSlider::valueChanged, this, [this] { tbArtLvlChange(tbArtLvlMax); });
    connect(tbArtLvlMin, &QSlider::valueChanged, this, [this] { tbArtLvlChange(tbArtLvlMin); });
    SetExitHandler(edArtMax, [this] { return edArtMaxExit(); });

    connect(cbMonSize, &QComboBox::activated, this, [this] { cbMonSizeChange(cbMonSize); });
    // textEdited and not textChanged: a handler that writes a computed value into one of these
    // fields does not set off the handler of that field.
    connect(edScrHeight, &QLineEdit::textEdited, this, &TfmMeasure::edScrHeightChange);
    connect(edEyeDist, &QLineEdit::textEdited, this, &TfmMeasure::edEyeDistChange);
    connect(edVAngle, &QLineEdit::textEdited, this, &TfmMeasure::edVAngleChange);
    SetExitHandler(edScrHeight, [this] { return edScrHeightExit(); });
    SetExitHandler(edEyeDist, [this] { return edEyeDistExit(); });
    // Both buttons call the same handler with the group. clicked also comes when the button
    // already checked is clicked, so the handler can run without a change of rate.
    connect(rbVar, &QRadioButton::clicked, this, [this] { rgSRateClick(rgSRate); });
    connect(rb1kHz, &QRadioButton::clicked, this, [this] { rgSRateClick(rgSRate); });
    connect(udSampleRate, &QSpinBox::valueChanged, this, [this] {
        // valueChanged does not tell a user's step from setValue, so FFilling has to be set while
        // code fills the spin box.
        if (!FFilling) udSampleRateClick(udSampleRate);
    });
    connect(cbCTimeSelect, &QComboBox::activated, this, [this] { cbCTimeSelectChange(cbCTimeSelect); });
    connect(cbAuto, &QCheckBox::clicked, this, &TfmMeasure::cbAutoClick);
    connect(edCycleCnt, &QLineEdit::textEdited, this, &TfmMeasure::edCycleCntChange);
    SetExitHandler(edCycleCnt, [this] { return edCycleCntExit(); });
    connect(cbElec, &QComboBox::activated, this, &TfmMeasure::cbElecChange);
    SetExitHandler(cbElec->lineEdit(), [this] { return cbElecExit(); });
    // The line edit of an editable combo box passes its focus on to the box, so the loss of focus
    // arrives at cbElec. The filter that SetExitHandler puts on the line edit is not enough for
    // that.
    cbElec->installEventFilter(this);
    connect(btnDelElec, &QPushButton::clicked, this, &TfmMeasure::btnDelElecClick);

    connect(cbColored, &QCheckBox::clicked, this, &TfmMeasure::cbColoredClick);
    connect(btnColorDlg, &QPushButton::clicked, this, &TfmMeasure::btnColorDlgClick);
    // The four fields share their handlers. The exit lambda captures edit by value, so that each
    // field passes itself to edLightExit.
    for (QLineEdit *edit : {edLight, edDark, edBK, edFixGray}) {
        connect(edit, &QLineEdit::textEdited, this, &TfmMeasure::edFixGrayChange);
        SetExitHandler(edit, [this, edit] { return edLightExit(edit); });
    }
    connect(cbStillBio, &QCheckBox::clicked, this, &TfmMeasure::cbStillBioClick);
    connect(cbEnumerate, &QCheckBox::clicked, this, &TfmMeasure::cbEnumerateClick);
    connect(cbEdgeEnbl, &QCheckBox::clicked, this, &TfmMeasure::cbEdgeEnblClick);
    connect(cbFixBlink, &QCheckBox::clicked, this, &TfmMeasure::cbFixBlinkClick);
    // Delivers the id given to the button in CreateStimulusPage, which is the position of the
    // fixation type in its list.
    connect(FTypeButtons, &QButtonGroup::idClicked, this, &TfmMeasure::rgFTypeClick);
    connect(edFixSize, &QLineEdit::textEdited, this, &TfmMeasure::edFixSizeChange);
    SetExitHandler(edFixSize, [this] { return edFixSizeExit(); });
    connect(cbPattern, &QComboBox::activated, this, [this] { cbPatternChange(cbPattern); });
    connect(cbPatternType, &QComboBox::activated, this, [this] { cbPatternTypeChange(cbPatternType); });
    connect(cbTimeShift, &QComboBox::activated, this, [this] {
        // Entries 1 and 2 use the fixed shift and show the field, entry 0 hides it. The field is
        // switched before gbTimeShiftExit takes over the new choice.
        paTimeShift->setVisible(cbTimeShift->currentIndex() > 0);
        gbTimeShiftExit();
    });
    // Only typing sets the mark; a value put in by setText leaves it as it is.
    connect(edTimeShift, &QLineEdit::textEdited, this, [this] { FEditChanged = true; });
    SetExitHandler(edTimeShift, [this] { return edTimeShiftExit(); });
    // A plain callback, not a Qt signal. It passes on the mouse button and the segment, and drops
    // the sender and the last two numbers. Assigning another function replaces this one.
    dvTest->OnSegClick = [this](QObject *, Qt::MouseButton Button, int Segment, int, int) {
        dvTestSegClick(Button, Segment);
    };
    connect(btnSelAll, &QPushButton::clicked, this, &TfmMeasure::btnSelAllClick);
    connect(btnClrAll, &QPushButton::clicked, this, &TfmMeasure::btnClrAllClick);
}

} // namespace perimetry
