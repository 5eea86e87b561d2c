/*
 * Builds the recording window, a dialog with seven settings pages in a stack, a page bar, a
 * control panel and a status line, and passes its events on to the form's handlers. The
 * constructor creates the controls first and then runs FormCreate. A click on a page button goes
 * through SelectPage, which asks the page rules, switches the stack and lets tsEnter enable the
 * page according to the session state. Line edits with an exit check are watched by the window's
 * own event filter. Handlers of changed settings share a few flags and end in ConfirmStop.
 */
#include "mfcommon/windows/acquisition/measure_form.h"

#include "common/config/app_terminate.h"
#include "common/controls/form_teardown.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"
#include "devices/stimpc/sync_msg_io.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/hardware/hw_ctrl.h"
#include "mfcommon/core/hardware/mf_ampl_ctrl.h"
#include "mfcommon/core/hardware/scan_msg.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/display/controls/comb_view.h"
#include "platform/wait/window_messages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mfwindows {

namespace {
// Number of the message that asks for the preview; customEvent compares it after mapping it to an
// event type with WindowMessageType.
constexpr int kPreviewEvent = WM_USER + 2;

// Hands back the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <typename T> T *Named(T *Widget, const char *Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

QLabel *Label(QWidget *Parent, const char *Name, const QString &Text)
{
    return Named(new QLabel(Text, Parent), Name);
}

QPushButton *Button(QWidget *Parent, const char *Name, const QString &Text)
{
    auto *button = Named(new QPushButton(Text, Parent), Name);
    // Push buttons in a dialog are auto-default unless told otherwise and would then take Enter
    // when focused. Here Enter belongs to btnGoAnalyse, see keyPressEvent.
    button->setAutoDefault(false);
    return button;
}

QCheckBox *Check(QWidget *Parent, const char *Name, const QString &Text)
{
    return Named(new QCheckBox(Text, Parent), Name);
}

QLineEdit *Edit(QWidget *Parent, const char *Name, const QString &Text = QString())
{
    auto *edit = Named(new QLineEdit(Text, Parent), Name);
    edit->setMaximumWidth(90);
    return edit;
}

// A group of radio buttons with the given items; the first is checked.
QGroupBox *RadioGroup(QWidget *Parent, const char *Name, const QString &Title, const QStringList &Items,
                      QButtonGroup **Buttons = nullptr, int Columns = 1)
{
    auto *group = Named(new QGroupBox(Title, Parent), Name);
    auto *layout = new QGridLayout(group);
    // Owned by the group box, so the pointer handed out through Buttons is valid as long as the
    // box lives.
    auto *buttons = new QButtonGroup(group);
    for (int i = 0; i < Items.size(); ++i) {
        auto *radio = new QRadioButton(Items.at(i), group);
        radio->setObjectName(QLatin1String(Name) + QString::number(i));
        // The id is the position in Items; callers use it to pick a button, as in button(4) for
        // the fifth item.
        buttons->addButton(radio, i);
        // Fills row by row: with two columns item 1 lands in row 0, column 1, and item 2 in row 1,
        // column 0.
        layout->addWidget(radio, i / Columns, i % Columns);
    }
    if (!Items.isEmpty()) buttons->button(0)->setChecked(true);
    if (Buttons) *Buttons = buttons;
    return group;
}
} // namespace

TfmMeasure::TfmMeasure(TMeasureHost *Host, QWidget *Parent) : QDialog(Parent), FHost(Host)
{
    setObjectName(QStringLiteral("fmMeasure"));
    setWindowTitle(TranslateText(QStringLiteral("Recording")));
    // The widgets have to exist before FormCreate runs; until CreateControls is through, the
    // control members point to nothing usable.
    CreateControls();
    FormCreate();
}

TfmMeasure::~TfmMeasure()
{
    // The focus leaves the controls while the base classes destroy them: the group exit handlers
    // and the edits' handlers must not run on a window that is no longer this one.
    DisconnectControlsFrom(*this);
    // Still has all controls at hand, since the child widgets are deleted only later, in the base
    // class destructor.
    FormDestroy();
    UnregisterForm(this);
}

void TfmMeasure::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);

    // Our own page bar, because a settings page may refuse to be left.
    pcSettingsBar = Named(new QWidget(this), "pcSettingsBar");
    auto *bar = new QHBoxLayout(pcSettingsBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    // The stretch stays the last item of the bar and keeps the page buttons to the left; AddPage
    // inserts in front of it.
    bar->addStretch(1);
    layout->addWidget(pcSettingsBar);
    pcSettings = Named(new QStackedWidget(this), "pcSettings");
    layout->addWidget(pcSettings, 1);

    // The order of these calls fixes the page index, from 0 for Record to 6 for Tests, and it is
    // the same in the stack, FPages and FPageButtons. Each member is assigned before AddPage runs,
    // as part of its argument.
    AddPage(tsScopes = CreateRecordPage(), QStringLiteral("Record"));
    AddPage(tsControls = CreateControlsPage(), QStringLiteral("Controls"));
    AddPage(tsColsContr = CreateStimulusPage(), QStringLiteral("Stimulus"));
    AddPage(tsAmplifier = CreateChannelsPage(), QStringLiteral("Channels"));
    AddPage(tsFERG = CreateTestErgPage(), QStringLiteral("Test ERG"));
    AddPage(tsImpedance = CreateImpedancePage(), QStringLiteral("Impedance"));
    AddPage(tsTests = CreateTestsPage(), QStringLiteral("Tests"));
    // A stack shows the first page added to it, so the first button is checked to match.
    FPageButtons.first()->setChecked(true);

    // Has to follow the pages: the panel connects cbDeviceSel, which it does not create itself.
    layout->addWidget(CreateControlPanel());
    sbStatus = Named(new QStatusBar(this), "sbStatus");
    sbStatus->setSizeGripEnabled(false);
    static const char *const panels[] = {"sbStatus0", "sbStatus1", "sbStatus2"};
    for (int i = 0; i < 3; ++i) {
        sbPanels[size_t(i)] = Label(sbStatus, panels[i], QString());
        // The panels share the width 3 : 1 : 2. Panel 0 takes the hints from DisplayHint, panel 2
        // the notice from tsEnter.
        sbStatus->addWidget(sbPanels[size_t(i)], i == 0 ? 3 : i == 1 ? 1 : 2);
    }
    layout->addWidget(sbStatus);

    // The three timers only get their intervals here and are not started. MClock is also the only
    // one connected at this point.
    MClock = Named(new QTimer(this), "MClock");
    MClock->setInterval(kMClockMs);
    connect(MClock, &QTimer::timeout, this, [this] { MClockHdlr(); });
    AdcClock = Named(new QTimer(this), "AdcClock");
    AdcClock->setInterval(kAdcClockMs);
    SampleTOUT = Named(new QTimer(this), "SampleTOUT");
    SampleTOUT->setInterval(kSampleTimeoutMs);
}

// Appends a page with its button under one common index. The stack becomes the parent of the page,
// which the page creation functions build without one.
void TfmMeasure::AddPage(QWidget *Page, const QString &Caption)
{
    // Taken before the page is appended, so it is the index the page is about to get; the click
    // handler below keeps a copy of it.
    const int index = int(FPages.size());
    FPages << Page;
    pcSettings->addWidget(Page);
    auto *button = new QPushButton(TranslateText(Caption), pcSettingsBar);
    button->setObjectName(Page->objectName() + QStringLiteral("Tab"));
    button->setCheckable(true);
    button->setAutoDefault(false);
    // The focused field keeps the focus until the page rules have checked its input; then the
    // page bar takes it, as a tab control does.
    button->setFocusPolicy(Qt::NoFocus);
    FPageButtons << button;
    auto *bar = static_cast<QHBoxLayout *>(pcSettingsBar->layout());
    // Position count() - 1 is just before the closing stretch: the first button goes to 0, the
    // second to 1.
    bar->insertWidget(bar->count() - 1, button);
    connect(button, &QPushButton::clicked, this, [this, index, button] {
        // Remembered before the switch, to tell afterwards whether the page rules or the new page
        // moved the focus. If the page was refused, the button does not take it.
        QWidget *focus = focusWidget();
        SelectPage(index, button);
        // Unless the new page gave the focus to one of its controls.
        if (pcSettings->currentIndex() == index && focusWidget() == focus) button->setFocus(Qt::MouseFocusReason);
    });
}

// Switches to a page, for the operator with a Sender and for the window itself with a null Sender.
// Without a Sender pcSettingsChanging is not asked and pcSettingsChange is not told, but tsEnter
// runs either way. Index must be a valid page number, as FPages.at does not accept another.
void TfmMeasure::SelectPage(int Index, QObject *Sender)
{
    // Only the operator's page changes run the page rules; the window's own do not.
    if (Index != pcSettings->currentIndex() && (!Sender || pcSettingsChanging(Index))) {
        pcSettings->setCurrentIndex(Index);
        tsEnter(FPages.at(Index));
        if (Sender) pcSettingsChange(Sender);
    }
    // Runs even if nothing was switched, because a checkable button has already toggled itself on
    // the click. If page 3 is refused while page 1 is shown, button 3 is released and button 1
    // stays down; a click on the current page's button presses it again.
    for (int i = 0; i < FPageButtons.size(); ++i)
        FPageButtons.at(i)->setChecked(i == pcSettings->currentIndex());
}

// An index out of range gives null, as in PageButton, so callers with a computed index have to
// check the result.
QWidget *TfmMeasure::Page(int Index) const
{
    return Index >= 0 && Index < FPages.size() ? FPages.at(Index) : nullptr;
}

int TfmMeasure::ActivePageIndex() const
{
    return pcSettings->currentIndex();
}

QPushButton *TfmMeasure::PageButton(int Index) const
{
    return Index >= 0 && Index < FPageButtons.size() ? FPageButtons.at(Index) : nullptr;
}

QWidget *TfmMeasure::CreateRecordPage()
{
    // Created without a parent; AddPage hands it to the stack, which owns it from then on.
    auto *page = Named(new QWidget, "tsScopes");
    auto *layout = new QVBoxLayout(page);
    auto *scopes = new QHBoxLayout;
    MScope = Named(new TGraph2D(page), "MScope");
    MScope->setMinimumSize(200, 150);
    scopes->addWidget(MScope, 3);
    paOnline = Named(new QWidget(page), "paOnline");
    auto *online = new QVBoxLayout(paOnline);
    online->setContentsMargins(0, 0, 0, 0);
    AvgScope = Named(new TGraph2D(paOnline), "AvgScope");
    online->addWidget(AvgScope);
    // A hidden widget takes no room in the layout, so MScope has the width to itself until
    // paOnline is shown; then they share it 3 : 1.
    paOnline->hide();
    scopes->addWidget(paOnline, 1);
    auto *levels = new QVBoxLayout;
    tbArtLvlMax = Named(new QSlider(Qt::Vertical, page), "tbArtLvlMax");
    tbArtLvlMin = Named(new QSlider(Qt::Vertical, page), "tbArtLvlMin");
    for (QSlider *slider : {tbArtLvlMax, tbArtLvlMin}) {
        slider->setRange(0, 50);
        levels->addWidget(slider, 1);
    }
    cbChainArtLvls = Check(page, "cbChainArtLvls", QString());
    cbChainArtLvls->setToolTip(TranslateText(QStringLiteral("Link both artifact levels")));
    levels->addWidget(cbChainArtLvls);
    scopes->addLayout(levels);
    layout->addLayout(scopes, 1);

    auto *line = new QHBoxLayout;
    Progress = Label(page, "Progress", QStringLiteral("[0%]"));
    line->addWidget(Progress);
    ggProgress = Named(new QProgressBar(page), "ggProgress");
    ggProgress->setTextVisible(false);
    line->addWidget(ggProgress, 1);
    lbRdy = Label(page, "lbRdy", TranslateFormat(QStringLiteral("Cycles : %d (Min: %d)"), {0, 0}));
    line->addWidget(lbRdy);
    lbTotal = Label(page, "lbTotal", TranslateText(QStringLiteral("Total: 0")));
    line->addWidget(lbTotal);
    lbTRest = Label(page, "lbTRest", TranslateText(QStringLiteral("Rest: 0")));
    line->addWidget(lbTRest);
    cbXRange = Named(new QComboBox(page), "cbXRange");
    cbXRange->setMinimumWidth(90);
    line->addWidget(cbXRange);
    lbNumbers = Label(page, "lbNumbers", TranslateText(QStringLiteral("Stim: numbers/grid visible!")));
    lbNumbers->setStyleSheet(QStringLiteral("color: red"));
    lbNumbers->hide();
    line->addWidget(lbNumbers);
    layout->addLayout(line);
    return page;
}

QWidget *TfmMeasure::CreateControlsPage()
{
    auto *page = Named(new QWidget, "tsControls");
    auto *layout = new QGridLayout(page);
    ResGrp = RadioGroup(page, "ResGrp", TranslateText(QStringLiteral("Resolution")),
                        {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("19"), QStringLiteral("37"),
                         QStringLiteral("61"), QStringLiteral("103"), QStringLiteral("241")},
                        &ResButtons);
    // Replaces the default of RadioGroup, which checks the first item: id 4 is the entry "61".
    ResButtons->button(4)->setChecked(true);
    layout->addWidget(ResGrp, 0, 0, 3, 1);

    auto *automated = Named(new QGroupBox(TranslateText(QStringLiteral("Automated Testing")), page), "gbAutoTest");
    auto *auto_ = new QGridLayout(automated);
    lbCycleCnt = Label(automated, "lbCycleCnt", TranslateText(QStringLiteral("Number of cycles without break")));
    edCycleCnt = Edit(automated, "edCycleCnt", QStringLiteral("1"));
    auto_->addWidget(lbCycleCnt, 0, 0);
    auto_->addWidget(edCycleCnt, 0, 1);
    cbAuto = Check(automated, "cbAuto", TranslateText(QStringLiteral("Accept, Average  && Autostart next cycle ?")));
    auto_->addWidget(cbAuto, 1, 0, 1, 2);
    layout->addWidget(automated, 0, 1);

    auto *artifacts = Named(new QGroupBox(TranslateText(QStringLiteral("Artifacts")), page), "gbArtifacts");
    auto *art = new QHBoxLayout(artifacts);
    lbArtMax = Label(artifacts, "lbArtMax", TranslateText(QStringLiteral("Stop after :")));
    edArtMax = Edit(artifacts, "edArtMax", QStringLiteral("1000"));
    art->addWidget(lbArtMax);
    art->addWidget(edArtMax);
    art->addStretch(1);
    layout->addWidget(artifacts, 1, 1);

    gbViewAngle = Named(new QGroupBox(TranslateText(QStringLiteral("View Angle")), page), "gbViewAngle");
    auto *geo = new QGridLayout(gbViewAngle);
    geo->addWidget(new QLabel(TranslateText(QStringLiteral("Screen Height [mm]")), gbViewAngle), 0, 0);
    lbScreenHeight = Label(gbViewAngle, "lbScreenHeight", QStringLiteral("300"));
    geo->addWidget(lbScreenHeight, 0, 1);
    lbEyeDist = Label(gbViewAngle, "lbEyeDist", TranslateText(QStringLiteral("Eye Distance [mm]")));
    edEyeDist = Edit(gbViewAngle, "edEyeDist", QStringLiteral("300"));
    geo->addWidget(lbEyeDist, 1, 0);
    geo->addWidget(edEyeDist, 1, 1);
    lbVAngle = Label(gbViewAngle, "lbVAngle", TranslateText(QStringLiteral("View Angle [deg]")));
    edVAngle = Edit(gbViewAngle, "edVAngle");
    geo->addWidget(lbVAngle, 2, 0);
    geo->addWidget(edVAngle, 2, 1);
    lbFOV = Label(gbViewAngle, "lbFOV", QString());
    geo->addWidget(lbFOV, 3, 0, 1, 2);
    lbFreq = Label(gbViewAngle, "lbFreq", TranslateText(QStringLiteral("Frame Frequency (Hz)")));
    edFreq = Edit(gbViewAngle, "edFreq", QStringLiteral("60"));
    geo->addWidget(lbFreq, 4, 0);
    geo->addWidget(edFreq, 4, 1);
    // Only the LED stimulators run at a frequency of their own.
    lbFreq->hide();
    edFreq->hide();
    // textEdited reports typing only, not a setText from code. A handler can therefore write into
    // one of these fields without setting off the handler of that field.
    connect(edEyeDist, &QLineEdit::textEdited, this, [this] { edEyeDistChange(edEyeDist); });
    connect(edVAngle, &QLineEdit::textEdited, this, [this] { edVAngleChange(edVAngle); });
    connect(edFreq, &QLineEdit::textEdited, this, [this] { edFreqChange(edFreq); });
    connect(edCycleCnt, &QLineEdit::textEdited, this, [this] { edCycleCntChange(edCycleCnt); });
    connect(cbAuto, &QCheckBox::clicked, this, [this] { cbAutoClick(cbAuto); });
    layout->addWidget(gbViewAngle, 2, 1);
    // The change handlers above run with each keystroke, on input that may be half typed. These
    // run once, when the field loses the focus, and are called from eventFilter.
    SetExitHandler(edEyeDist, [this](QObject *Sender) { edEyeDistExit(Sender); });
    SetExitHandler(edVAngle, [this](QObject *Sender) { edVAngleExit(Sender); });
    SetExitHandler(edFreq, [this](QObject *Sender) { edFreqExit(Sender); });
    SetExitHandler(edCycleCnt, [this](QObject *Sender) { edCycleCntExit(Sender); });

    auto *timing = Named(new QGroupBox(TranslateText(QStringLiteral("Sampling")), page), "gbSampling");
    auto *time = new QGridLayout(timing);
    rgSRate =
        RadioGroup(timing, "rgSRate", QString(), {QStringLiteral("Var."), QStringLiteral("1kHz")}, &SRateButtons, 2);
    // Makes "1kHz" the initial choice. idClicked reacts to clicks and not to setChecked, so
    // rgSRateClick does not run while the page is being built.
    SRateButtons->button(1)->setChecked(true);
    connect(SRateButtons, &QButtonGroup::idClicked, this, [this] { rgSRateClick(rgSRate); });
    time->addWidget(rgSRate, 0, 0, 1, 2);
    lbSampleRate = Label(timing, "lbSampleRate", TranslateText(QStringLiteral("Samples / Frame")));
    udSampleRate = Named(new QSpinBox(timing), "udSampleRate");
    // Set before the connection on purpose: a new spin box holds 0, the range lifts it to 3, and
    // that change would otherwise already call udSampleRateClick.
    udSampleRate->setRange(3, 50);
    // Unlike the signals of the edits, valueChanged is also emitted when code sets a different
    // value, so udSampleRateClick runs then as well.
    connect(udSampleRate, &QSpinBox::valueChanged, this, [this] { udSampleRateClick(udSampleRate); });
    edSampleRate = Edit(timing, "edSampleRate");
    edSampleRate->setReadOnly(true);
    time->addWidget(lbSampleRate, 1, 0);
    time->addWidget(edSampleRate, 1, 1);
    time->addWidget(udSampleRate, 1, 2);
    lbCTime = Label(timing, "lbCTime", TranslateText(QStringLiteral("Result curve length ")));
    cbCTimeSelect = Named(new QComboBox(timing), "cbCTimeSelect");
    cbCTimeSelect->setMinimumWidth(140);
    time->addWidget(lbCTime, 2, 0);
    time->addWidget(cbCTimeSelect, 2, 1, 1, 2);
    lbCurvesSet = Label(timing, "lbCurvesSet", QString());
    time->addWidget(lbCurvesSet, 9, 0, 1, 3);
    connect(ResButtons, &QButtonGroup::idClicked, this, [this] { ResGrpClick(ResGrp); });
    connect(cbCTimeSelect, &QComboBox::activated, this, [this] { cbCTimeSelectChange(cbCTimeSelect); });
    // The three arrays belong together by position and must be kept in the same order. Index 2,
    // for example, joins the name lbVFrameFreq, the caption "Frame Rate" and the member
    // lbVFrameFreq.
    const char *const values[] = {"lbVSampleDist", "lbVSampleFreq",   "lbVFrameFreq",
                                  "lbVCycleTime",  "lbPowerlinefreq", "lbProposedCycles"};
    const char *const captions[] = {"Sample Distance", "Sample Rate", "Frame Rate",
                                    "Cycle Time",      "Powerline",   "Proposed Cycle Count"};
    // Holds the addresses of the members, not their values, because the labels are created only in
    // the loop below.
    QLabel **targets[] = {&lbVSampleDist, &lbVSampleFreq,   &lbVFrameFreq,
                          &lbVCycleTime,  &lbPowerlinefreq, &lbProposedCycles};
    // Fills the grid rows 3 to 8, between the curve length in row 2 and lbCurvesSet in row 9. A
    // further value would need lbCurvesSet moved down.
    for (int i = 0; i < 6; ++i) {
        time->addWidget(new QLabel(TranslateText(QString::fromLatin1(captions[i])), timing), 3 + i, 0);
        *targets[i] = Label(timing, values[i], QString());
        time->addWidget(*targets[i], 3 + i, 1, 1, 2);
    }
    layout->addWidget(timing, 0, 2, 4, 1);

    auto *raw = Named(new QGroupBox(TranslateText(QStringLiteral("Raw Signal Processing")), page), "gbRawSignal");
    auto *rawLayout = new QGridLayout(raw);
    lbFilterBatches = Label(raw, "lbFilterBatches", TranslateText(QStringLiteral("Auto-Filter batch")));
    cbFilterBatches = Named(new QComboBox(raw), "cbFilterBatches");
    cbFilterBatches->setMinimumWidth(120);
    btnBatchSetup = Button(raw, "btnBatchSetup", TranslateText(QStringLiteral("Batch setup...")));
    cbManualBio = Check(raw, "cbManualBio", TranslateText(QStringLiteral("Enable manual export/import")));
    rawLayout->addWidget(lbFilterBatches, 0, 0, 1, 2);
    rawLayout->addWidget(cbFilterBatches, 1, 0);
    rawLayout->addWidget(btnBatchSetup, 1, 1);
    rawLayout->addWidget(cbManualBio, 2, 0, 1, 2);
    rawLayout->setColumnStretch(2, 1);
    layout->addWidget(raw, 3, 1);

    auto *bottom = new QHBoxLayout;
    cbIRCamAuto = Check(page, "cbIRCamAuto", TranslateText(QStringLiteral("Autostart IR Camera")));
    bottom->addWidget(cbIRCamAuto);
    // Adds its label, box and button to this row, so the stretch has to come after it to keep them
    // together on the left.
    CreateElectrodeControls(page, bottom);
    bottom->addStretch(1);
    layout->addLayout(bottom, 4, 0, 1, 3);
    // Row 5 and column 3 are empty and take up the spare space, so the group boxes keep their size
    // when the window grows.
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(3, 1);
    return page;
}

QWidget *TfmMeasure::CreateControlPanel()
{
    paCtrls = Named(new QWidget(this), "paCtrls");
    auto *layout = new QGridLayout(paCtrls);
    layout->setContentsMargins(0, 0, 0, 0);
    btnStartTest = Button(paCtrls, "btnStartTest", TranslateText(QStringLiteral("Start  ")));
    btnStartNext = Button(paCtrls, "btnStartNext", TranslateText(QStringLiteral("Continue")));
    btnStartNext->setEnabled(false);
    btnBioSignal = Button(paCtrls, "btnBioSignal", TranslateText(QStringLiteral("Biosignal")));
    btnStop = Button(paCtrls, "btnStop", TranslateText(QStringLiteral("Stop")));
    btnPause = Button(paCtrls, "btnPause", TranslateText(QStringLiteral("Pause")));
    btnPause->setEnabled(false);
    btnGoAnalyse = Button(paCtrls, "btnGoAnalyse", TranslateText(QStringLiteral("Analyse")));
    // Marks the button as the default one; the Enter key itself is handled in keyPressEvent.
    btnGoAnalyse->setDefault(true);
    btnDefault = Button(paCtrls, "btnDefault", TranslateText(QStringLiteral("Load &Default Values")));
    btnDefault->setToolTip(TranslateText(QStringLiteral("Load the default values for all pages")));
    int column = 0;
    for (QPushButton *button : {btnStartTest, btnStartNext, btnBioSignal, btnStop, btnPause, btnGoAnalyse})
        layout->addWidget(button, 0, column++);
    layout->addWidget(btnDefault, 1, 0, 1, 2);

    cbOpType = Named(new QComboBox(paCtrls), "cbOpType");
    cbOpType->setMinimumWidth(80);
    btnOpMode = Button(paCtrls, "btnOpMode", TranslateText(QStringLiteral("Op-Mode:")));
    rgModeSel = Named(new QComboBox(paCtrls), "rgModeSel");
    rgModeSel->setToolTip(TranslateText(QStringLiteral("Select the current operation mode")));
    rgModeSel->setMinimumWidth(160);
    layout->addWidget(cbOpType, 1, 2);
    layout->addWidget(btnOpMode, 1, 3);
    layout->addWidget(rgModeSel, 1, 4, 1, 2);
    meModeSel = Named(new QPlainTextEdit(paCtrls), "meModeSel");
    meModeSel->setReadOnly(true);
    meModeSel->setFixedHeight(64);
    // A text edit receives its mouse events on the viewport, so a filter on meModeSel itself would
    // not see the double click.
    meModeSel->viewport()->installEventFilter(this);
    layout->addWidget(meModeSel, 0, 6, 2, 1);

    auto *side = new QGridLayout;
    lbEye = Label(paCtrls, "lbEye", TranslateText(QStringLiteral("Assign channel to eye:")));
    cbEye = Named(new QComboBox(paCtrls), "cbEye");
    cbEye->addItems({QStringLiteral("C1 only = OD"), QStringLiteral("C1 only = OS"), QStringLiteral("C2 only = OD"),
                     QStringLiteral("C2 only = OS"), QStringLiteral("C1=OD, C2=OS "), QStringLiteral("C1=OS, C2=OD "),
                     QStringLiteral("Manual chan. setup")});
    side->addWidget(lbEye, 0, 0);
    side->addWidget(cbEye, 0, 1);
    lbACnt = Label(paCtrls, "lbACnt", QStringLiteral("0"));
    // Room for the count a run shows ("12 of 1000") in a window that does not grow.
    lbACnt->setMinimumWidth(lbACnt->fontMetrics().horizontalAdvance(QStringLiteral("0000 of 0000")));
    side->addWidget(lbACnt, 0, 2);
    cbIRCamera = Check(paCtrls, "cbIRCamera", QString());
    lbIRCamera = Label(paCtrls, "lbIRCamera", TranslateText(QStringLiteral("IR Camera")));
    side->addWidget(cbIRCamera, 1, 0, Qt::AlignRight);
    side->addWidget(lbIRCamera, 1, 1);
    layout->addLayout(side, 0, 7, 2, 1);
    layout->setColumnStretch(6, 1);

    btnExportBio = Button(paCtrls, "btnExportBio", TranslateText(QStringLiteral("Export Raw Biodata")));
    btnImportBio = Button(paCtrls, "btnImportBio", TranslateText(QStringLiteral("Import Raw Biodata")));
    btnShowBio = Button(paCtrls, "btnShowBio", TranslateText(QStringLiteral("Show Raw Biodata")));
    column = 0;
    // The three buttons each span two columns and start at 0, 2 and 4. They begin hidden, so row 2
    // takes no button height at first.
    for (QPushButton *button : {btnExportBio, btnImportBio, btnShowBio}) {
        button->hide();
        layout->addWidget(button, 2, column, 1, 2);
        column += 2;
    }

    connect(btnGoAnalyse, &QPushButton::clicked, this, [this] { btnGoAnalyseClick(btnGoAnalyse); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(btnDefault); });
    // The button opens the same handler as a double click on the mode text; only the Sender
    // differs.
    connect(btnOpMode, &QPushButton::clicked, this, [this] { meModeSelDblClick(btnOpMode); });
    connect(cbOpType, &QComboBox::activated, this, [this] { cbOpTypeChange(cbOpType); });
    connect(rgModeSel, &QComboBox::activated, this, [this] { rgModeSelChange(rgModeSel); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(btnStop); });
    connect(cbDeviceSel, &QComboBox::activated, this, [this] { cbDeviceSelChange(cbDeviceSel); });
    return paCtrls;
}

// Registers the check that runs when Edit loses the focus. There is one handler per field: a
// second call for the same field replaces the first.
void TfmMeasure::SetExitHandler(QLineEdit *Edit, std::function<void(QObject *)> Handler)
{
    FExitHandlers.insert(Edit, std::move(Handler));
    Edit->installEventFilter(this);
}

// Sees the events of the mode text's viewport and of the fields registered with SetExitHandler.
// Apart from the double click the events are passed on, so a field still handles its own focus
// change.
bool TfmMeasure::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == meModeSel->viewport() && Event->type() == QEvent::MouseButtonDblClick) {
        meModeSelDblClick(meModeSel);
        return true;
    }
    // Reaches these two fields only because SetExitHandler has installed the window as their
    // filter; without an exit handler, edEnter would not be called either.
    if (Event->type() == QEvent::FocusIn && (Watched == edEyeDist || Watched == edVAngle)) edEnter(Watched);
    if (Event->type() == QEvent::FocusOut) {
        auto *edit = qobject_cast<QLineEdit *>(Watched);
        // The check gives the focus back and shows its box: no second check meanwhile.
        if (edit && FExitHandlers.contains(edit) && !FInExitHandler) {
            // Set around the call, not inside the handlers, so it covers them all: a focus loss of
            // another registered field during the check is ignored as well.
            FInExitHandler = true;
            FExitHandlers.value(edit)(edit);
            FInExitHandler = false;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Receives the keys that the focused control has not used up itself. Both special cases return
// before the base class, which would reject the dialog on Escape and look for a default button on
// Enter.
void TfmMeasure::keyPressEvent(QKeyEvent *Event)
{
    // Enter anywhere clicks the default button; Escape would end the window unasked.
    if (Event->key() == Qt::Key_Escape) {
        Event->ignore();
        return;
    }
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        btnGoAnalyseClick(btnGoAnalyse);
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool TfmMeasure::event(QEvent *Event)
{
    // Status tips of the child widgets travel up to the window. Taking them here puts them into
    // panel 0; an empty tip clears it.
    if (Event->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent *>(Event)->tip());
        return true;
    }
    return QDialog::event(Event);
}

// Receives the events of user-defined types, which is how a posted window message arrives.
// Messages other than the preview request go to the base class.
void TfmMeasure::customEvent(QEvent *Event)
{
    if (Event->type() == WindowMessageType(kPreviewEvent)) {
        WMPreview();
        return;
    }
    QDialog::customEvent(Event);
}

void TfmMeasure::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored, and must not run the form's start again.
    if (!Event->spontaneous()) {
        FormShow();
        // Delayed until control is back in the event loop, after the showing has been dealt with.
        // With this as context the call is dropped if the window is destroyed before.
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
}

void TfmMeasure::closeEvent(QCloseEvent *Event)
{
    // The program's end closes every window; it is not refused.
    if (ApplicationTerminated() || FormCloseQuery())
        QDialog::closeEvent(Event);
    else
        Event->ignore();
}

// A panel number outside 0 to 2 is ignored, and StatusText gives an empty text for it.
void TfmMeasure::SetStatusText(int Panel, const QString &Text)
{
    if (Panel >= 0 && Panel < 3) sbPanels[size_t(Panel)]->setText(Text);
}

QString TfmMeasure::StatusText(int Panel) const
{
    return Panel >= 0 && Panel < 3 ? sbPanels[size_t(Panel)]->text() : QString();
}

void TfmMeasure::DisplayHint(const QString &Hint)
{
    SetStatusText(0, Hint);
}

// Ends the dialog with the result kPreviewTake. The flag is set first, so that code run from
// within done() already finds it.
void TfmMeasure::WMPreview()
{
    FPreviewPending = true;
    done(kPreviewTake);
}

// Enables or disables a page as a whole as it is entered, by the session state, the kind of
// operation and whether it is the record or the impedance page. A blocked page can still be looked
// at. The result holds until the next call; a state change alone does not update the page.
void TfmMeasure::tsEnter(QWidget *Page)
{
    const bool enabled = MeasurePageEnabled(FSession->State(), FOpKind, Page == tsScopes, Page == tsImpedance);
    Page->setEnabled(enabled);
    // With the stimulator offline panel 2 is left as it is, so its text is neither replaced nor
    // cleared by a page change.
    if (!IsStimOffline()) SetStatusText(2, enabled ? QString() : TranslateText(QStringLiteral("Test is running!")));
}

// Common end of a settings change. The flags are set before ConfirmStop and are not taken back
// afterwards, so the change stays recorded whatever comes of the question.
void TfmMeasure::SettingChanged()
{
    FSettingsChanged = true;
    FFieldEditPending = false;
    ConfirmStop(TranslateText(QStringLiteral("Changing Settings")));
}

void TfmMeasure::CriticalSettingChanged()
{
    // Set before SettingChanged, because that already calls ConfirmStop, which then runs with the
    // loss of data on record.
    FDataLost = true;
    SettingChanged();
}

// Sets the values directly, without the steps of a real run. Pages keep their enabled state until
// tsEnter is called again, for example through a page change.
void TfmMeasure::SetAcqStateForTest(TAcqState State, TOpKind Kind, const QString &Activity)
{
    FSession->SetState(State);
    FOpKind = Kind;
    FActivityText = Activity;
}

} // namespace mfwindows
