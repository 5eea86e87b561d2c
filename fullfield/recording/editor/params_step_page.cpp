// The page "Step Controls" of the program editor: the recording settings of the current step.

#include "fullfield/recording/editor/params_form.h"

#include "common/config/general_data.h"
#include "common/controls/named_controls.h"
#include "common/controls/radio_group.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/range_checks.h"
#include "common/translate/translate.h"
#include "devices/amplifier/ampl_channels.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "devices/amplifier/ampl_setup_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/step_limits.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/display_ranges.h"
#include "fullfield/recording/core/step_page_rules.h"
#include "fullfield/recording/editor/leave_watch.h"
#include "fullfield/recording/editor/params_cells.h"
#include "fullfield/recording/port/port_form.h"
#include "fullfield/recording/trigger/meas_trg_form.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Makes a named box with fixed entries. For the step's settings the index of an entry is what gets
// stored, so entries may not be reordered, and new ones belong at the end.
QComboBox *NewCombo(QWidget *Parent, const char *Name, const QStringList &Items)
{
    auto *box = Named(new QComboBox(Parent), Name);
    box->addItems(Items);
    return box;
}
} // namespace

// Creates the page's controls and connects them; it has to run before WatchStepControls and the
// Show methods, which use them unchecked. The values arrive later through ShowStepControls and its
// sister methods.
void TfmParams::BuildStepControlsPage()
{
    paStepCtrls = Named(new QWidget(tsStepControls), "paStepCtrls");
    ScrolledPage(tsStepControls, paStepCtrls);
    auto *grid = new QGridLayout(paStepCtrls);
    QWidget *p = paStepCtrls;
    int row = 0;
    // Adds one captioned row and moves on. It shares the counter row with the lines that place a
    // control themselves, and those must advance it too or two controls would share a cell.
    const auto add = [&](const char *Caption, QWidget *W, QWidget *Unit = nullptr) {
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), p), row, 0);
        grid->addWidget(W, row, 1);
        if (Unit) grid->addWidget(Unit, row, 2);
        ++row;
    };

    cbStimDev = Named(new QComboBox(p), "cbStimDev");
    add("Stimulator", cbStimDev);
    // Kept as a member instead of going through add, which makes its caption label without giving
    // it a name or a pointer to reach it by.
    lbMonProgs = Named(new QLabel(QStringLiteral("Monitor test type"), p), "lbMonProgs");
    cbMonProgs = Named(new QComboBox(p), "cbMonProgs");
    grid->addWidget(lbMonProgs, row, 0);
    grid->addWidget(cbMonProgs, row++, 1);
    edSShort = NamedEdit(p, "edSShort");
    add("Step Name", edSShort);
    edSDesc = NamedEdit(p, "edSDesc");
    add("Analyse/Print descript.", edSDesc);
    edStimRate = NamedEdit(p, "edStimRate");
    lbStimRateUnit = Named(new QLabel(QStringLiteral("[Hz]"), p), "lbStimRateUnit");
    add("Stimulus Frequency", edStimRate, lbStimRateUnit);
    edStimInt = NamedEdit(p, "edStimInt");
    add("Cycle Time", edStimInt, new QLabel(QStringLiteral("[s]"), p));
    btnMeasFr = Named(new QPushButton(QStringLiteral("Measure"), p), "btnMeasFr");
    grid->addWidget(btnMeasFr, row++, 1);
    edPlotTime = NamedEdit(p, "edPlotTime");
    add("Plot Time", edPlotTime, new QLabel(QStringLiteral("[msec]"), p));
    lbSampleInfo = Named(new QLabel(p), "lbSampleInfo");
    add("Samplefreq. / Dist.", lbSampleInfo);
    lbPlotPoints = Named(new QLabel(p), "lbPlotPoints");
    add("Plot Points", lbPlotPoints);
    lbFrame = Named(new QLabel(p), "lbFrame");
    grid->addWidget(lbFrame, row++, 1);
    edBlinds = NamedEdit(p, "edBlinds");
    add("Blind Cycles Before", edBlinds);
    edClrTime = NamedEdit(p, "edClrTime");
    add("Clear after trig. [ms]", edClrTime);
    cbAutorange = NamedCheck(p, "cbAutorange", "Autorange");
    cbRedlight = NamedCheck(p, "cbRedlight", "Redlight step");
    cbClearOnStart = NamedCheck(p, "cbClearOnStart", "Clear before Start");
    cbSingleShots = NamedCheck(p, "cbSingleShots", "Single Shots");
    for (QCheckBox *box : {cbAutorange, cbRedlight, cbClearOnStart, cbSingleShots})
        grid->addWidget(box, row++, 1);
    // The index is stored as AutoBioMode, so the place of "Alarm Timer" has to agree with
    // kOnLoadAlarmTimer.
    cbOnLoad = NewCombo(p, "cbOnLoad",
                        {QStringLiteral("None"), QStringLiteral("Show Biosignal"), QStringLiteral("Impedance Check"),
                         QStringLiteral("Alarm Timer"), QStringLiteral("Start")});
    add("Action after load", cbOnLoad);
    edAlarm = NamedEdit(p, "edAlarm");
    lbAlarmUnit = Named(new QLabel(QStringLiteral("[min]"), p), "lbAlarmUnit");
    // This row gets no caption because it shows only while the alarm timer is chosen.
    grid->addWidget(edAlarm, row, 1);
    grid->addWidget(lbAlarmUnit, row++, 2);
    cbIRCam = Named(new QComboBox(p), "cbIRCam");
    add("IR Camera", cbIRCam);
    cbImpEnable = NamedCheck(p, "cbImpEnable", "Allow Impedance Test");
    grid->addWidget(cbImpEnable, row++, 1);
    cbActionAfterImp = NewCombo(p, "cbActionAfterImp", {QStringLiteral("None"), QStringLiteral("Show Biosignal")});
    add("Action after imped.", cbActionAfterImp);
    edElecImg = NamedEdit(p, "edElecImg");
    add("Electrode pos. image/ctrl", edElecImg);
    cbRecSplit = NewCombo(p, "cbRecSplit", {QStringLiteral("Default"), QStringLiteral("Yes"), QStringLiteral("No")});
    add("Split screen", cbRecSplit);
    // Five entries, matching the limits 0 to 4 that ShowStepControls puts on RecBoth; a further
    // entry needs that limit raised as well.
    cbRecBoth = NewCombo(p, "cbRecBoth",
                         {QStringLiteral("Default"), QStringLiteral("Yes"), QStringLiteral("No"),
                          QStringLiteral("Analyse+Bio"), QStringLiteral("Analyse only")});
    add("Avg. + Biosignal during record", cbRecBoth);
    cbRecVertical = NamedCheck(p, "cbRecVertical", "Avg/Bio side by side");
    grid->addWidget(cbRecVertical, row++, 1);
    edSAStepReps = NamedEdit(p, "edSAStepReps");
    add("Step repeat count", edSAStepReps);
    edSASPause = NamedEdit(p, "edSASPause");
    add("Pause before next step [s]", edSASPause);
    cbNextStepOnStop = NamedCheck(p, "cbNextStepOnStop", "Next step on stop");
    grid->addWidget(cbNextStepOnStop, row++, 1);
    edAutoSmooth = NamedEdit(p, "edAutoSmooth");
    add("Smooth", edAutoSmooth);
    cbDSPNames = Named(new QComboBox(p), "cbDSPNames");
    cbDSPNames->setEditable(true);
    add("DSP", cbDSPNames);
    cbBaselineFlt = NamedCheck(p, "cbBaselineFlt", "Baseline Correct");
    grid->addWidget(cbBaselineFlt, row++, 1);

    // Second column: averager, artifact detection, pretrigger, amplifier.
    auto *right = new QVBoxLayout;
    // The second column spans the rows counted so far, so it is added once the first column is
    // complete.
    grid->addLayout(right, 0, 3, row, 1);
    auto *gbAverager = Named(new QGroupBox(QStringLiteral("Averager"), p), "gbAverager");
    auto *avg = new QGridLayout(gbAverager);
    // AvgMode counts from 1 and the radio index from 0: the third entry, index 2, is mode 3. The
    // order of the entries is therefore fixed.
    rgAvgMode = Named(new TRadioGroup(QStringLiteral("Mode"),
                                      {QStringLiteral("Auto "), QStringLiteral("Offline"),
                                       QStringLiteral("Repeated Offline"), QStringLiteral("Alternating")},
                                      gbAverager),
                      "rgAvgMode");
    avg->addWidget(rgAvgMode, 0, 0, 1, 2);
    lbAvgs = Named(new QLabel(QStringLiteral("Auto-averages"), gbAverager), "lbAvgs");
    edAvgs = NamedEdit(gbAverager, "edAvgs");
    avg->addWidget(lbAvgs, 1, 0);
    avg->addWidget(edAvgs, 1, 1);
    lbMSlots = Named(new QLabel(QStringLiteral("Cycles (2..4)"), gbAverager), "lbMSlots");
    edMSlots = NamedEdit(gbAverager, "edMSlots");
    avg->addWidget(lbMSlots, 2, 0);
    avg->addWidget(edMSlots, 2, 1);
    // A widget of its own, so that ShowAveragerMode can show or hide the window and threshold
    // edits in one go.
    paCorrel = Named(new QWidget(gbAverager), "paCorrel");
    auto *correl = new QHBoxLayout(paCorrel);
    correl->addWidget(new QLabel(QStringLiteral("Correl.Window  [ms]"), paCorrel));
    edCWinFr = NamedEdit(paCorrel, "edCWinFr");
    edCWinTo = NamedEdit(paCorrel, "edCWinTo");
    correl->addWidget(edCWinFr);
    correl->addWidget(edCWinTo);
    correl->addWidget(new QLabel(QStringLiteral("Threshold [%]"), paCorrel));
    edCThreshold = NamedEdit(paCorrel, "edCThreshold");
    correl->addWidget(edCThreshold);
    avg->addWidget(paCorrel, 3, 0, 1, 2);
    avg->addWidget(new QLabel(QStringLiteral("Shadow Step (0=off)"), gbAverager), 4, 0);
    edShadow = NamedEdit(gbAverager, "edShadow");
    avg->addWidget(edShadow, 4, 1);
    lbShadowMatch = Named(new QLabel(gbAverager), "lbShadowMatch");
    avg->addWidget(lbShadowMatch, 5, 0, 1, 2);
    right->addWidget(gbAverager);

    gbArtCtrl = Named(new QGroupBox(QStringLiteral("Artifact detection"), p), "gbArtCtrl");
    auto *art = new QGridLayout(gbArtCtrl);
    rgArtMode = Named(new TRadioGroup(QStringLiteral("Mode"),
                                      {QStringLiteral("Percent of Range"), QStringLiteral("Absolute")}, gbArtCtrl),
                      "rgArtMode");
    art->addWidget(rgArtMode, 0, 0, 1, 3);
    lbArtMax = Named(new QLabel(QStringLiteral("Reject above:"), gbArtCtrl), "lbArtMax");
    edArtMax = NamedEdit(gbArtCtrl, "edArtMax");
    // The level changes in steps through the two buttons, which know the limits of the chosen
    // mode, not by typing.
    edArtMax->setReadOnly(true);
    // Room for a level such as "100%" or "500 µV".
    edArtMax->setMinimumWidth(edArtMax->fontMetrics().horizontalAdvance(QStringLiteral("000.0 mV")) + 12);
    btnArtUp = Named(new QPushButton(QStringLiteral("^"), gbArtCtrl), "btnArtUp");
    btnArtDown = Named(new QPushButton(QStringLiteral("v"), gbArtCtrl), "btnArtDown");
    art->addWidget(lbArtMax, 1, 0);
    art->addWidget(edArtMax, 1, 1);
    art->addWidget(btnArtUp, 1, 2);
    art->addWidget(btnArtDown, 1, 3);
    art->addWidget(new QLabel(QStringLiteral("Detection time window [ms], 0-0=whole curve:"), gbArtCtrl), 2, 0, 1, 4);
    edArtMinT = NamedEdit(gbArtCtrl, "edArtMinT");
    edArtMaxT = NamedEdit(gbArtCtrl, "edArtMaxT");
    art->addWidget(edArtMinT, 3, 0);
    art->addWidget(edArtMaxT, 3, 1);
    right->addWidget(gbArtCtrl);

    auto *gbPreTrigger =
        Named(new QGroupBox(QStringLiteral("Pretrigger (requires SBC stimulator)"), p), "gbPreTrigger");
    auto *pre = new QHBoxLayout(gbPreTrigger);
    edPreTrigger = NamedEdit(gbPreTrigger, "edPreTrigger");
    pre->addWidget(edPreTrigger);
    pre->addWidget(new QLabel(QStringLiteral("[ms]"), gbPreTrigger));
    lbPreTrgNA = Named(new QLabel(QStringLiteral("Pretrg. n/a!"), gbPreTrigger), "lbPreTrgNA");
    pre->addWidget(lbPreTrgNA);
    cbPreTrgAll = NamedCheck(gbPreTrigger, "cbPreTrgAll", "Apply to all steps in group");
    pre->addWidget(cbPreTrgAll);
    right->addWidget(gbPreTrigger);

    mmAmpl = Named(new QPlainTextEdit(p), "mmAmpl");
    mmAmpl->setReadOnly(true);
    // The summary is plain text in lines, and a fixed-width font keeps its columns in line.
    mmAmpl->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mmAmpl->setLineWrapMode(QPlainTextEdit::NoWrap);
    right->addWidget(mmAmpl);

    // clicked and activated come from the user alone, so filling the page with setChecked or
    // setCurrentIndex does not run these handlers.
    connect(btnMeasFr, &QPushButton::clicked, this, &TfmParams::btnMeasFrClick);
    connect(cbAutorange, &QCheckBox::clicked, this, &TfmParams::cbAutorangeClick);
    connect(cbRedlight, &QCheckBox::clicked, this, &TfmParams::cbRedlightClick);
    connect(cbClearOnStart, &QCheckBox::clicked, this, &TfmParams::cbClearOnStartClick);
    connect(cbSingleShots, &QCheckBox::clicked, this, &TfmParams::cbSingleShotsClick);
    connect(cbOnLoad, &QComboBox::activated, this, &TfmParams::cbOnLoadChange);
    connect(cbIRCam, &QComboBox::activated, this, &TfmParams::cbIRCamChange);
    connect(cbImpEnable, &QCheckBox::clicked, this, &TfmParams::cbImpEnableClick);
    connect(cbActionAfterImp, &QComboBox::activated, this, &TfmParams::cbActionAfterImpChange);
    connect(cbRecSplit, &QComboBox::activated, this, &TfmParams::cbRecSplitChange);
    connect(cbRecBoth, &QComboBox::activated, this, &TfmParams::cbRecBothChange);
    connect(cbRecVertical, &QCheckBox::clicked, this, &TfmParams::cbRecVerticalClick);
    connect(cbNextStepOnStop, &QCheckBox::clicked, this, &TfmParams::cbNextStepOnStopClick);
    // The DSP box can be typed into, so its text signal is used. That one also fires when code
    // sets the text, hence the blocker in ShowStepControls and the Filling() test in the handler.
    connect(cbDSPNames, &QComboBox::currentTextChanged, this, &TfmParams::cbDSPNamesChange);
    connect(cbBaselineFlt, &QCheckBox::clicked, this, &TfmParams::cbBaselineFltClick);
    connect(rgAvgMode, &TRadioGroup::Clicked, this, &TfmParams::rgAvgModeClick);
    connect(rgArtMode, &TRadioGroup::Clicked, this, &TfmParams::rgArtModeClick);
    // One handler serves both buttons; the flag gives the direction.
    connect(btnArtUp, &QPushButton::clicked, this, [this] { btnArtDownClick(true); });
    connect(btnArtDown, &QPushButton::clicked, this, [this] { btnArtDownClick(false); });
    // This button is not made here, so it must exist before the page is built.
    connect(btnCallAmpl, &QPushButton::clicked, this, &TfmParams::btnCallAmplClick);
}

// Registers what runs when the user leaves a control. The table takes handlers without arguments;
// the correlation edits follow separately because their shared handler must know which one was
// left.
void TfmParams::WatchStepControls()
{
    const std::pair<QWidget *, void (TfmParams::*)()> exits[] = {
        {edSShort, &TfmParams::edSShortExit},
        {edSDesc, &TfmParams::edSDescExit},
        {edStimRate, &TfmParams::edStimRateExit},
        {edStimInt, &TfmParams::edStimIntExit},
        {edPlotTime, &TfmParams::edPlotTimeExit},
        {edBlinds, &TfmParams::edBlindsExit},
        {edClrTime, &TfmParams::edClrTimeExit},
        {edAlarm, &TfmParams::edAlarmExit},
        {edElecImg, &TfmParams::edElecImgExit},
        {edSAStepReps, &TfmParams::edSAStepRepsExit},
        {edSASPause, &TfmParams::edSASPauseExit},
        {edAutoSmooth, &TfmParams::edAutoSmoothExit},
        {edAvgs, &TfmParams::edAvgsExit},
        {edMSlots, &TfmParams::edMSlotsExit},
        {edShadow, &TfmParams::edShadowExit},
        {edCThreshold, &TfmParams::edCThresholdExit},
        {edPreTrigger, &TfmParams::edPreTriggerExit},
    };
    // The init capture copies the member pointer into the lambda. The table is gone when this
    // method ends, and a structured binding could not be captured by name before C++20.
    for (const auto &[control, handler] : exits)
        m_leave->Watch(control, [this, h = handler] { (this->*h)(); });
    m_leave->Watch(edCWinFr, [this] { edCWinExit(edCWinFr); });
    m_leave->Watch(edCWinTo, [this] { edCWinExit(edCWinTo); });
    // The group box is watched as a whole, since the two ends of the window are only meaningful
    // together.
    m_leave->Watch(gbArtCtrl, [this] { gbArtCtrlExit(); });
}

// Shows the settings of one step. The parameter hides the method Step() in here. Artifact
// settings, pretrigger and amplifier summary have their own Show methods. Showing can also alter
// the step, where a stored value lies outside what the page offers.
void TfmParams::ShowStepControls(TTestSet &Step)
{
    const QSignalBlocker b1(cbOnLoad), b2(cbIRCam), b3(cbActionAfterImp), b4(cbRecSplit), b5(cbRecBoth), b6(cbDSPNames);
    edSShort->setText(Step.ShortName);
    edSDesc->setText(Step.DescModifier);
    edStimRate->setText(StimRateText(Step.StimRate()));
    edStimInt->setText(StimIntervalText(Step.StimRate()));
    lbStimRateUnit->setText(StimRateUnit(Step.StimCode()));
    // Times are held in seconds and shown in whole milliseconds: 0.25 appears as 250.
    edPlotTime->setText(QString::number(Round(double(Step.PlotTime()) * 1000)));
    ShowSampleInfo(Step);
    edBlinds->setText(QString::number(Step.BlindsBefore));
    edClrTime->setText(ClearTimeText(Step.ClearTime()));
    cbAutorange->setEnabled(true);
    cbAutorange->setChecked(Step.AutoRange);
    cbRedlight->setChecked(Step.Redlight);
    cbClearOnStart->setChecked(Step.ClearBeforeStart);
    cbSingleShots->setChecked(Step.SingleShots);
    // The corrected index goes back into the step, so that the step and the box agree and the
    // alarm test below uses the same value.
    Step.AutoBioMode = OnLoadIndex(Step.AutoBioMode, cbOnLoad->count());
    cbOnLoad->setCurrentIndex(Step.AutoBioMode);
    edAlarm->setText(QString::number(Step.AlarmMinutes));
    edAlarm->setVisible(Step.AutoBioMode == kOnLoadAlarmTimer);
    lbAlarmUnit->setVisible(Step.AutoBioMode == kOnLoadAlarmTimer);
    cbIRCam->setCurrentIndex(IRCamIndex(Step.IRCam, cbIRCam->count()));
    cbImpEnable->setChecked(Step.AllowImpedanceTest);
    cbActionAfterImp->setEnabled(Step.AllowImpedanceTest);
    // The limits match the two entries of the box.
    cbActionAfterImp->setCurrentIndex(std::clamp(Step.RunAfterImp, 0, 1));
    edElecImg->setText(Step.ElecImg);
    cbRecSplit->setCurrentIndex(std::clamp(Step.RecSplit, 0, 2));
    // Corrected in the step itself, while RecSplit and RunAfterImp above are limited for display
    // alone.
    Step.RecBoth = std::clamp(Step.RecBoth, 0, 4);
    cbRecBoth->setCurrentIndex(Step.RecBoth);
    cbRecVertical->setChecked(Step.RecVert);
    edSAStepReps->setText(QString::number(Step.Reps));
    edSASPause->setText(QString::number(Step.Pause));
    cbNextStepOnStop->setChecked(Step.NextStepOnStop);
    edAutoSmooth->setText(QString::number(Step.AutoSmooths));
    cbDSPNames->setEditText(Step.AutoDSP);
    cbBaselineFlt->setChecked(Step.BaselineFlt);
    edAvgs->setText(QString::number(Step.Averages));
    // Must come before ShowAveragerMode, which takes the mode from the radio group and not from
    // the step.
    rgAvgMode->SetItemIndex(Step.AvgMode - 1);
    ShowAveragerMode(Step, false);
    ShowShadowStep(Step, false);
}

void TfmParams::ShowSampleInfo(TTestSet &Step)
{
    lbSampleInfo->setText(SampleInfoText(Step.GetSampleRate(), Step.GetSampleInterval()));
    lbPlotPoints->setText(QString::number(Step.SampleCount()));
}

// The caption and the form of the level depend on the mode: with ArtAbs set the level is absolute,
// otherwise a percentage of the range.
void TfmParams::ShowArtifactSettings(TTestSet &Step)
{
    rgArtMode->SetItemIndex(Step.ArtAbs ? 1 : 0);
    lbArtMax->setText(TranslateText(RejectAboveCaption(Step.ArtAbs)));
    edArtMax->setText(RejectLevelText(Step.ArtAbs, Step.ArtLvl));
    edArtMinT->setText(QString::number(Step.ArtMinT));
    edArtMaxT->setText(QString::number(Step.ArtMaxT));
}

// Adapts the averager box to the mode set in the radio group. Clicked tells a user's choice, which
// is stored, from a mere display of the step.
void TfmParams::ShowAveragerMode(TTestSet &Step, bool Clicked)
{
    const int mode = rgAvgMode->ItemIndex() + 1;
    if (Clicked) {
        Step.AvgMode = mode;
        MarkRecord();
        MarkChanged();
    }
    edMSlots->setVisible(mode == StepAvgMode::Repeat);
    lbMSlots->setVisible(mode == StepAvgMode::Repeat);
    paCorrel->setVisible(mode == StepAvgMode::Alternate);
    lbAvgs->setText(TranslateText(AveragesCaption(mode)));
    // Runs before the lines that show the averages and slots, so that the edits show the step as
    // this call leaves it. It also runs on a mere display.
    ApplyAveragerSlots(Step, mode);
    if (mode == StepAvgMode::Offline) edAvgs->setText(QString::number(Step.Averages));
    if (mode == StepAvgMode::Repeat) lbMSlots->setText(TranslateText(QStringLiteral("Cycles (2..4)")));
    if (mode == StepAvgMode::Alternate) {
        // The window is held in seconds and edited in milliseconds: 0.05 shows as 50. edCWinExit
        // divides by 1000 again.
        edCWinFr->setText(QString::number(Round(double(Step.CorrWinFr) * 1000)));
        edCWinTo->setText(QString::number(Round(double(Step.CorrWinTo) * 1000)));
        edCThreshold->setText(QString::number(Step.CorrThreshold));
    }
    edMSlots->setText(QString::number(Step.PSlots()));
}

void TfmParams::rgAvgModeClick()
{
    // Filling() tells a change made by the form from a user's choice, which would otherwise be
    // stored and marked.
    if (TTestSet *step = Step(); step && !Filling()) ShowAveragerMode(*step, true);
}

void TfmParams::edAvgsExit()
{
    TTestSet *step = Step();
    if (!step) return;
    int value = 0;
    // The upper limit depends on the mode. If the check fails, the step keeps its old number.
    if (!CheckIntInput(edAvgs, 1, MaxAverages(step->AvgMode), value, QStringLiteral("averages"))) return;
    // In offline mode the number of averages is also the number of slots asked for: 8 averages, 8
    // slots.
    if (step->AvgMode == StepAvgMode::Offline) step->SetSlotCount(value);
    step->Averages = value;
    MarkChanged();
}

void TfmParams::edMSlotsExit()
{
    TTestSet *step = Step();
    if (!step) return;
    if (step->AvgMode == StepAvgMode::Repeat) {
        step->SetSlotCount(RepeatedCycles(IntOf(edMSlots, 1)));
        // Shows the slots the step really has, which need not be the number typed.
        edMSlots->setText(QString::number(step->PSlots()));
    }
    MarkRecord();
    MarkChanged();
}

// Checks a shadow step and shows the matching ones. Left is true when the edit was left, and then
// the typed number is checked; otherwise it is the number stored in the step.
void TfmParams::ShowShadowStep(TTestSet &Step, bool Left)
{
    const TShadowCheck check = CheckShadowStep(*FRecord, Left ? IntOf(edShadow, 0) : Step.Shadow, Left);
    if (check.Matching.isEmpty())
        lbShadowMatch->setText(TranslateText(QStringLiteral("No matching step found!")));
    else
        lbShadowMatch->setText(TranslateText(QStringLiteral("Matching steps")) + QStringLiteral(": ") + check.Matching);
    if (!check.Message.isEmpty()) ShowTranslatedMessage(check.Message);
    // When a step is merely shown and nothing matches, the stored number is dropped before the
    // comparison. With Shadow 3 and a check result of 0 the test below sees 0 against 0, so the
    // record is not marked as changed.
    if (!Left && check.Matching.isEmpty()) Step.Shadow = 0;
    if (check.Shadow != Step.Shadow) {
        Step.Shadow = check.Shadow;
        MarkRecord();
        MarkChanged();
    }
    // Shows what was kept, so a number the check turned down disappears from the edit.
    edShadow->setText(QString::number(Step.Shadow));
}

void TfmParams::edShadowExit()
{
    if (TTestSet *step = Step()) ShowShadowStep(*step, true);
}

// Takes one end of the correlation window. Both ends are read because the test needs the pair and
// the plot time, but only the end that was left is stored.
void TfmParams::edCWinExit(QLineEdit *Edit)
{
    TTestSet *step = Step();
    if (!step) return;
    const int from = IntOf(edCWinFr, 0);
    const int to = IntOf(edCWinTo, 100);
    const bool isFrom = Edit == edCWinFr;
    float &stored = isFrom ? step->CorrWinFr : step->CorrWinTo;
    if (!CorrelationWindowFits(from, to, IntOf(edPlotTime, 100))) {
        // A window that does not fit brings back the stored end and returns the focus, so the step
        // never holds the rejected value.
        Edit->setText(QString::number(Round(double(stored) * 1000)));
        Edit->setFocus();
        return;
    }
    // The cast comes before the division: 50 / 1000 in integers would be 0 instead of 0.05.
    stored = float(isFrom ? from : to) / 1000;
    MarkChanged();
}

void TfmParams::edCThresholdExit()
{
    TTestSet *step = Step();
    if (!step) return;
    // The step's own threshold is the fallback for the entry, so an unusable text need not change
    // it.
    const int value = CorrelationThreshold(IntOf(edCThreshold, step->CorrThreshold));
    if (value != step->CorrThreshold) {
        step->CorrThreshold = value;
        MarkChanged();
    }
}

// A percentage and an absolute level cannot be compared, so changing the mode also replaces the
// level by one for the new mode. It is derived from the range of the first channel.
void TfmParams::rgArtModeClick()
{
    TTestSet *step = Step();
    if (!step || Filling()) return;
    step->ArtAbs = rgArtMode->ItemIndex() == 1;
    step->ArtLvl = ArtifactLevelForMode(step->ArtAbs, step->AmplChannel[0].Range);
    ShowArtifactSettings(*step);
}

// Moves the level one step up or down, despite the name. The step size depends on ArtAbs, so the
// mode is passed along.
void TfmParams::btnArtDownClick(bool Up)
{
    TTestSet *step = Step();
    if (!step) return;
    step->ArtLvl = StepArtifactLevel(step->ArtLvl, step->ArtAbs, Up);
    MarkRecord();
    ShowArtifactSettings(*step);
}

// Fits the detection window to the plot time, all in milliseconds, and shows the corrected ends.
// By the page's caption 0 to 0 stands for the whole curve.
void TfmParams::gbArtCtrlExit()
{
    TTestSet *step = Step();
    if (!step) return;
    const TArtifactWindow window =
        ClampArtifactWindow(IntOf(edArtMinT, 0), IntOf(edArtMaxT, 0), int(Round(double(step->PlotTime()) * 1000)));
    step->ArtMinT = window.From;
    step->ArtMaxT = window.To;
    edArtMinT->setText(QString::number(window.From));
    edArtMaxT->setText(QString::number(window.To));
}

// Shows the pretrigger and whether it applies to the whole group. With calculated curves that is
// compulsory, so the box is ticked and locked; otherwise it starts unticked.
void TfmParams::ShowPreTrigger(TTestSet &Step)
{
    edPreTrigger->setText(QString::number(Round(double(Step.GetPreTrigger()) * 1000)));
    lbPreTrgNA->setVisible(!GeneralData().StimulatorPC);
    const bool calculated = FRecord->GroupHasCalculatedCurves(FRecord->CurrentGroup);
    cbPreTrgAll->setChecked(calculated);
    cbPreTrgAll->setEnabled(!calculated);
}

// Marks a change only if the call reports one, so applying the same time again leaves the program
// unmarked.
void TfmParams::ApplyPretriggerToGroup(TTestSet &Step, int Ms)
{
    if (ApplyGroupPretrigger(*FRecord, Step, Ms)) MarkChanged();
}

void TfmParams::edPreTriggerExit()
{
    TTestSet *step = Step();
    if (!step) return;
    const std::optional<int> value = PretriggerOfEntry(edPreTrigger->text());
    // An unreadable time is refused and the focus goes back; neither the step nor the group is
    // touched.
    if (!value) {
        ShowTranslatedMessage(QStringLiteral("Pretrigger time invalid, re-enter!"));
        edPreTrigger->setFocus();
        return;
    }
    // Kept for comparison, because SetPreTrigger need not take the time exactly as typed. What
    // counts as a change is the value the step ends up with.
    const float before = step->PreTrigger();
    step->SetPreTrigger(float(*value) / 1000);
    edPreTrigger->setText(QString::number(Round(double(step->GetPreTrigger()) * 1000)));
    if (step->PreTrigger() != before) MarkChanged();
    // The group is given the milliseconds as entered, after the current step has been set.
    if (cbPreTrgAll->isChecked()) ApplyPretriggerToGroup(*step, *value);
}

void TfmParams::edSShortExit()
{
    TTestSet *step = Step();
    if (!step || edSShort->text() == step->ShortName) return;
    step->ShortName = edSShort->text();
    // Besides the general mark, this one records that a name has changed; edSDescExit sets it too.
    FNamesChanged = true;
    MarkChanged();
    // The entries get new text in place, which keeps the selected row. The loop ends at the
    // shorter of step count and list, in case the list holds fewer rows.
    for (int n = 1; n <= FRecord->GetStepCount() && n <= lbTests->count(); ++n)
        lbTests->item(n - 1)->setText(StepListText(*FRecord->GetStep(n)));
}

void TfmParams::edSDescExit()
{
    TTestSet *step = Step();
    if (!step || edSDesc->text() == step->DescModifier) return;
    step->DescModifier = edSDesc->text();
    FNamesChanged = true;
    MarkChanged();
    FillStepList();
}

// Rate and interval are two views of one stored value, the rate. Both edits are therefore
// rewritten from the step after either of them changes: 2 Hz shows beside 0.5 s.
void TfmParams::edStimRateExit()
{
    TTestSet *step = Step();
    float value = 0;
    if (!step || !CheckFloatInput(edStimRate, QStringLiteral("stimulus rate"), value, StepLimits::MinStimRate,
                                  StepLimits::MaxStimRate))
        return;
    step->SetStimRate(value);
    edStimRate->setText(StimRateText(step->StimRate()));
    edStimInt->setText(StimIntervalText(step->StimRate()));
    MarkChanged();
}

void TfmParams::edStimIntExit()
{
    TTestSet *step = Step();
    float value = 0;
    if (!step || !CheckFloatInput(edStimInt, QStringLiteral("stimulus interval"), value, StepLimits::MinStimInterval,
                                  StepLimits::MaxStimInterval))
        return;
    // The interval is stored as its inverse: 0.5 s becomes 2 Hz. This relies on MinStimInterval
    // lying above 0, so that an entry of 0 is refused before the division.
    step->SetStimRate(1.0f / value);
    edStimRate->setText(StimRateText(step->StimRate()));
    edStimInt->setText(StimIntervalText(step->StimRate()));
    MarkChanged();
}

void TfmParams::btnMeasFrClick()
{
    TTestSet *step = Step();
    // The form's own device control comes first, then that of the port form, if there is one.
    TDevCtrl *devCtrl = FDevCtrl ? FDevCtrl : (fmPort() ? fmPort()->DevCtrl() : nullptr);
    double rate = 0;
    // The tests run from left to right, so the pointers are known to be set before they are used.
    // A measurement that fails leaves the step as it was.
    if (!step || !devCtrl || !MeasureTriggerRate(*devCtrl, *step, rate, this)) return;
    step->SetStimRate(float(rate));
    edStimRate->setText(MeasuredRateText(step->StimRate()));
    edStimInt->setText(StimIntervalText(step->StimRate()));
    // The sample figures are read again from the step after its rate has changed.
    ShowSampleInfo(*step);
    MarkChanged();
}

void TfmParams::edPlotTimeExit()
{
    int value = 0;
    if (!Step() ||
        !CheckIntInput(edPlotTime, StepLimits::MinPlotMs, StepLimits::MaxPlotMs, value, QStringLiteral("plot time")))
        return;
    // The record is passed as well, since the plot time is set for the group and not for this step
    // alone.
    SetGroupPlotTime(*FRecord, *Step(), value);
    // The number of samples follows from the plot time, so the labels are refreshed after it is
    // set.
    ShowSampleInfo(*Step());
    MarkChanged();
}

void TfmParams::edBlindsExit()
{
    TTestSet *step = Step();
    if (!step) return;
    int value = 0;
    // A count outside 0 to MaxBlinds gets a message that names the range, and the focus returns to
    // the edit. The step keeps its old count.
    if (!ReadIntFromControl(edBlinds, 0, StepLimits::MaxBlinds, value)) {
        ShowInvalidInputMessage(QStringLiteral("Blind cycles before - Count"), edBlinds, 0, StepLimits::MaxBlinds);
        edBlinds->setFocus();
        return;
    }
    step->BlindsBefore = value;
    MarkRecord();
}

void TfmParams::edClrTimeExit()
{
    TTestSet *step = Step();
    if (!step) return;
    step->SetClearTime(ClearTimeOfEntry(edClrTime->text()));
    // Shows the time as the step took it, which also replaces an entry that could not be used as
    // typed.
    edClrTime->setText(ClearTimeText(step->ClearTime()));
    MarkChanged();
}

void TfmParams::cbAutorangeClick()
{
    if (TTestSet *step = Step()) {
        step->AutoRange = cbAutorange->isChecked();
        MarkRecord();
    }
}

void TfmParams::cbRedlightClick()
{
    if (TTestSet *step = Step()) {
        step->Redlight = cbRedlight->isChecked();
        MarkRecord();
    }
}

void TfmParams::cbClearOnStartClick()
{
    if (TTestSet *step = Step()) {
        step->ClearBeforeStart = cbClearOnStart->isChecked();
        MarkRecord();
    }
}

void TfmParams::cbSingleShotsClick()
{
    if (TTestSet *step = Step()) {
        step->SingleShots = cbSingleShots->isChecked();
        MarkRecord();
    }
}

// Stores the chosen action and shows the minutes for the alarm timer alone, by the same rule as
// ShowStepControls.
void TfmParams::cbOnLoadChange()
{
    TTestSet *step = Step();
    if (!step) return;
    step->AutoBioMode = cbOnLoad->currentIndex();
    edAlarm->setVisible(step->AutoBioMode == kOnLoadAlarmTimer);
    lbAlarmUnit->setVisible(step->AutoBioMode == kOnLoadAlarmTimer);
    MarkRecord();
}

void TfmParams::edAlarmExit()
{
    TTestSet *step = Step();
    if (!step) return;
    const int value = AlarmMinutesOfEntry(IntOf(edAlarm, 0));
    // Leaving the edit without a new value does not mark the record.
    if (value != step->AlarmMinutes) {
        step->AlarmMinutes = value;
        MarkRecord();
    }
}

void TfmParams::cbIRCamChange()
{
    TTestSet *step = Step();
    if (!step || cbIRCam->currentIndex() == step->IRCam) return;
    step->IRCam = cbIRCam->currentIndex();
    MarkRecord();
}

void TfmParams::cbImpEnableClick()
{
    TTestSet *step = Step();
    if (!step) return;
    // Done before the comparison, so that the action box follows the check box even if the step
    // already holds this value.
    cbActionAfterImp->setEnabled(cbImpEnable->isChecked());
    if (cbImpEnable->isChecked() == step->AllowImpedanceTest) return;
    step->AllowImpedanceTest = cbImpEnable->isChecked();
    MarkRecord();
    MarkChanged();
}

void TfmParams::cbActionAfterImpChange()
{
    if (TTestSet *step = Step()) {
        step->RunAfterImp = cbActionAfterImp->currentIndex();
        MarkRecord();
    }
}

// The name is stored even when no such image exists; the message only informs the user and does
// not put the focus back.
void TfmParams::edElecImgExit()
{
    TTestSet *step = Step();
    if (!step) return;
    step->ElecImg = edElecImg->text();
    if (ElectrodeImageMissing(GeneralData().BasePath, step->ElecImg))
        ShowMessageText(TranslateText(QStringLiteral("Electrode pos. image not found")) + QStringLiteral(": ") +
                        step->ElecImg);
}

void TfmParams::cbRecSplitChange()
{
    if (TTestSet *step = Step()) {
        step->RecSplit = cbRecSplit->currentIndex();
        MarkRecord();
    }
}

void TfmParams::cbRecBothChange()
{
    if (TTestSet *step = Step()) {
        step->RecBoth = cbRecBoth->currentIndex();
        MarkRecord();
    }
}

void TfmParams::cbRecVerticalClick()
{
    if (TTestSet *step = Step()) {
        step->RecVert = cbRecVertical->isChecked();
        MarkRecord();
    }
}

void TfmParams::edSAStepRepsExit()
{
    TTestSet *step = Step();
    if (!step) return;
    step->Reps = IntOf(edSAStepReps, 0);
    // Shows the number that was stored, so text that IntOf read differently does not stay in the
    // edit.
    edSAStepReps->setText(QString::number(step->Reps));
    MarkChanged();
}

void TfmParams::edSASPauseExit()
{
    TTestSet *step = Step();
    if (!step) return;
    step->Pause = IntOf(edSASPause, 0);
    edSASPause->setText(QString::number(step->Pause));
    MarkChanged();
}

void TfmParams::cbNextStepOnStopClick()
{
    if (TTestSet *step = Step()) {
        step->NextStepOnStop = cbNextStepOnStop->isChecked();
        MarkChanged();
    }
}

void TfmParams::edAutoSmoothExit()
{
    TTestSet *step = Step();
    if (!step) return;
    int value = 0;
    // Works like the blind cycles: a count outside 0 to MaxSmooths brings a message and the focus
    // back, and the step stays as it is.
    if (!ReadIntFromControl(edAutoSmooth, 0, StepLimits::MaxSmooths, value)) {
        ShowInvalidInputMessage(QStringLiteral("Auto-Smooth Count"), edAutoSmooth, 0, StepLimits::MaxSmooths);
        edAutoSmooth->setFocus();
        return;
    }
    if (value == step->AutoSmooths) return;
    step->AutoSmooths = value;
    MarkChanged();
}

// Runs at every keystroke, so a half-typed name is stored as well until the rest follows. The
// comparison keeps an unchanged text from marking the program.
void TfmParams::cbDSPNamesChange()
{
    TTestSet *step = Step();
    if (!step || Filling() || cbDSPNames->currentText() == step->AutoDSP) return;
    step->AutoDSP = cbDSPNames->currentText();
    MarkChanged();
}

void TfmParams::cbBaselineFltClick()
{
    if (TTestSet *step = Step()) {
        step->BaselineFlt = cbBaselineFlt->isChecked();
        MarkRecord();
    }
}

void TfmParams::ShowAmplifierSummary(TTestSet &Step)
{
    mmAmpl->setPlainText(AmplifierSummary(Step, GeneralData().ChannelCount).join(QLatin1Char('\n')));
    // Puts the view at the first line, whatever was scrolled to before.
    mmAmpl->moveCursor(QTextCursor::Start);
}

// Edits the step's channels through the amplifier's own set: the step's are copied in, the setup
// dialog works on the amplifier, and the result is compared with the step. Without a step, form or
// amplifier nothing happens.
void TfmParams::btnCallAmplClick()
{
    TTestSet *step = Step();
    if (!step || !FAmplifierForm || !FAmplifierForm->Amplifier()) return;
    TAmplCtrl &ampl = *FAmplifierForm->Amplifier();
    // A reference, so after the dialog it holds the settings the user left in the amplifier. The
    // step must have a channel for each of its elements.
    TAmplChannels &channels = *ampl.GetChannels();
    for (size_t c = 0; c < channels.size(); ++c)
        channels[c] = step->AmplChannel[c];
    ShowAmplifierSetup(ampl, false);
    // A copy of the step's channels in the type the comparison needs. The step has not been
    // written to yet, so this is the state before the dialog.
    TAmplChannels before;
    for (size_t c = 0; c < before.size(); ++c)
        before[c] = step->AmplChannel[c];
    // The device's channel count limits the comparison, so differences in channels beyond it do
    // not count. If nothing differs, the step and the groups stay untouched.
    if (!AmplChannelsDiffer(channels, before, GeneralData().ChannelCount)) return;
    // A true result means that the groups have to be assigned again. Otherwise the new channels
    // are in the step and marking and showing them is enough.
    if (TakeAmplifierChannels(*FRecord, *step, channels)) {
        // Curve numbers follow the channels, so the groups are assigned anew.
        GeneralData().ChannelMask = step->GetChannelMask();
        ApplyGroupAssignment();
    }
    MarkChanged();
    // Shows the step anew at the end, after the channels and, where needed, the groups have
    // reached their final state.
    ShowStep();
}
