// The program editor's stimulator pages other than the screen: the Ganzfeld and flash units,
// the flash goggles, external devices, the portable pattern stimulator, the electrical and
// acoustic stimulators and the infant flash unit, with the multiple-flash group they share.

#include "fullfield/recording/editor/params_form.h"

#include "common/config/general_data.h"
#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/controls/radio_group.h"
#include "common/dialogs/quiet_selection.h"
#include "common/ini/ext_inifile.h"
#include "common/stimdevs/stim_devs.h"
#include "common/translate/translate.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/dialogs/setup_aep_form.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/program_names.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/stim_page_rules.h"
#include "fullfield/recording/editor/g380_page_form.h"
#include "fullfield/recording/editor/leave_watch.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Both program groups are built with this many buttons, and SetProgramItems only relabels, shows
// or hides them. A longer program list would lose its entries from the thirteenth on.
constexpr int kProgramSlots = 12;

// Makes a named edit at most 90 pixels wide. ReadOnly is for values the user may see but not type,
// such as the device's intensity or the resulting pattern angle.
QLineEdit *NewEdit(QWidget *Parent, const char *Name, bool ReadOnly = false)
{
    QLineEdit *edit = NamedEdit(Parent, Name);
    edit->setMaximumWidth(90);
    edit->setReadOnly(ReadOnly);
    return edit;
}
} // namespace

// Creates the controls of the pages one after the other and connects the signals last, so that
// filling a combo box here cannot already run a change handler. The texts of program buttons and
// backlights stay empty until a step is shown.
void TfmParams::BuildStimulatorPages()
{
    // "Ganzfeld".
    auto *gf = new QGridLayout(tsGanzfeld);
    // The blank captions only fix the number of buttons. The same list serves the Ganzfeld group
    // here and the flash group further down.
    QStringList blank;
    for (int i = 0; i < kProgramSlots; ++i)
        blank << QString();
    rgGFProg = Named(new TRadioGroup(QStringLiteral("Program"), blank, tsGanzfeld), "rgGFProg");
    gf->addWidget(rgGFProg, 0, 0, 3, 1);
    lbBacklight = Named(new QLabel(QStringLiteral("Backlight"), tsGanzfeld), "lbBacklight");
    cbBacklight = Named(new QComboBox(tsGanzfeld), "cbBacklight");
    gf->addWidget(lbBacklight, 0, 1);
    gf->addWidget(cbBacklight, 0, 2);
    gbDevCtrls = Named(new QGroupBox(QStringLiteral("Device Controls"), tsGanzfeld), "gbDevCtrls");
    auto *devCtrls = new QVBoxLayout(gbDevCtrls);
    cbFixOn = Named(new QCheckBox(QStringLiteral("Fixation On"), gbDevCtrls), "cbFixOn");
    cbCameraIR = Named(new QCheckBox(QStringLiteral("Camera IR illumination"), gbDevCtrls), "cbCameraIR");
    devCtrls->addWidget(cbFixOn);
    devCtrls->addWidget(cbCameraIR);
    gf->addWidget(gbDevCtrls, 1, 1, 1, 2);
    lbDevMode = Named(new QLabel(QStringLiteral("Device Mode"), tsGanzfeld), "lbDevMode");
    cbDevMode = Named(new QComboBox(tsGanzfeld), "cbDevMode");
    // The item order is the meaning of the step's PatternLocation on this page: ShowGanzfeldPage
    // uses that value as the index, so 0 is the single device and 3 is both units. Reordering the
    // items would change what stored steps show.
    cbDevMode->addItems({QStringLiteral("Single device"), QStringLiteral("Dual, Left"), QStringLiteral("Dual, Right"),
                         QStringLiteral("Dual, Both")});
    gf->addWidget(lbDevMode, 2, 1);
    gf->addWidget(cbDevMode, 2, 2);
    gf->setRowStretch(4, 1);

    // There is one multiple-flash group for several pages. It starts on the Ganzfeld page, and
    // PlaceMultiFlashGroup moves it to the page that is being shown, so its edits always hold the
    // values of one step only.
    gbMultiFlash =
        Named(new QGroupBox(QStringLiteral("Multiple Flash Sequence (0 = OFF)"), tsGanzfeld), "gbMultiFlash");
    auto *multi = new QGridLayout(gbMultiFlash);
    edFlash2 = NewEdit(gbMultiFlash, "edFlash2");
    edFlash3 = NewEdit(gbMultiFlash, "edFlash3");
    multi->addWidget(new QLabel(QStringLiteral("Flash 2 after"), gbMultiFlash), 0, 0);
    multi->addWidget(edFlash2, 0, 1);
    multi->addWidget(new QLabel(QStringLiteral("ms"), gbMultiFlash), 0, 2);
    multi->addWidget(new QLabel(QStringLiteral("Flash 3 after "), gbMultiFlash), 1, 0);
    multi->addWidget(edFlash3, 1, 1);
    multi->addWidget(new QLabel(QStringLiteral("ms"), gbMultiFlash), 1, 2);
    gf->addWidget(gbMultiFlash, 3, 0, 1, 3);

    // "Flash ".
    auto *flash = new QVBoxLayout(tsFlash);
    rgFlash = Named(new TRadioGroup(QStringLiteral("Flash Goggle Program"), blank, tsFlash), "rgFlash");
    flash->addWidget(rgFlash);
    flash->addStretch(1);

    // "External Devices".
    auto *ext = new QHBoxLayout(tsExtDevices);
    // ShowExternalPage selects by position, so the order of these captions has to agree with the
    // indexes from ExternalSourceIndex, and that of the output group with ExternalOutIndex.
    rgExtSrc =
        Named(new TRadioGroup(QStringLiteral("Trigger Source"),
                              {QStringLiteral("Off"), QStringLiteral("Timer"), QStringLiteral("SBC"),
                               QStringLiteral("Extern 1"), QStringLiteral("Extern 2"), QStringLiteral("Extern 3")},
                              tsExtDevices),
              "rgExtSrc");
    rgExtOut = Named(new TRadioGroup(QStringLiteral("Trigger Out"),
                                     {QStringLiteral("Off"), QStringLiteral("MGF"), QStringLiteral("AEP"),
                                      QStringLiteral("Zirar Edoviri"), QStringLiteral("SEP"), QStringLiteral("GF"),
                                      QStringLiteral("Extern")},
                                     tsExtDevices),
                     "rgExtOut");
    // At the top, each group as high as its buttons: stretched, they spread over the page.
    ext->addWidget(rgExtSrc, 0, Qt::AlignTop);
    ext->addWidget(rgExtOut, 0, Qt::AlignTop);
    ext->addStretch(1);

    // "Patt.-Fl. HH".
    auto *hh = new QVBoxLayout(tsPattHH);
    auto *fix = Named(new QGroupBox(QStringLiteral("Fix device parameters"), tsPattHH), "gbHPFDevice");
    auto *fixGrid = new QGridLayout(fix);
    // Intensity and half height are filled from the step and cannot be typed here, while pattern
    // dimension and distance below are open for input.
    edHPFInt = NewEdit(fix, "edHPFInt", true);
    edHPFHalfH = NewEdit(fix, "edHPFHalfH", true);
    fixGrid->addWidget(new QLabel(QStringLiteral("Intensity [cd/m2]"), fix), 0, 0);
    fixGrid->addWidget(edHPFInt, 0, 1);
    fixGrid->addWidget(new QLabel(QStringLiteral("Half Stim.-area height [mm]"), fix), 1, 0);
    fixGrid->addWidget(edHPFHalfH, 1, 1);
    btnHPFDefault = Named(new QPushButton(QStringLiteral("Save as default"), fix), "btnHPFDefault");
    fixGrid->addWidget(btnHPFDefault, 2, 0, 1, 2);
    hh->addWidget(fix);
    auto *angle = Named(new QGroupBox(QStringLiteral("Pattern Angle"), tsPattHH), "gbHPFAngle");
    auto *angleGrid = new QGridLayout(angle);
    edHPFPatH = NewEdit(angle, "edHPFPatH");
    edHPFDist = NewEdit(angle, "edHPFDist");
    edHPFDeg = NewEdit(angle, "edHPFDeg", true);
    edHPFMin = NewEdit(angle, "edHPFMin", true);
    angleGrid->addWidget(new QLabel(QStringLiteral("Pattern dimension [mm]"), angle), 0, 0);
    angleGrid->addWidget(edHPFPatH, 0, 1);
    angleGrid->addWidget(new QLabel(QStringLiteral("Distance [mm]"), angle), 1, 0);
    angleGrid->addWidget(edHPFDist, 1, 1);
    angleGrid->addWidget(new QLabel(QStringLiteral("Patt. Angle"), angle), 2, 0);
    auto *degrees = new QHBoxLayout;
    degrees->addWidget(edHPFDeg);
    degrees->addWidget(new QLabel(QStringLiteral("\u00b0"), angle));
    degrees->addWidget(edHPFMin);
    degrees->addWidget(new QLabel(QStringLiteral("'"), angle));
    angleGrid->addLayout(degrees, 2, 1);
    hh->addWidget(angle);
    hh->addStretch(1);

    // "SEP": the frame of the step's stimulator goes into the holder at (0, 0).
    auto *sep = new QVBoxLayout(tsSEP);
    // The holder is empty until ShowSEPPage places a stimulator frame in it. The minimum size
    // keeps room for that frame, and the stretch gives it the rest of the page above the check
    // box.
    paSEPFrame = Named(new QWidget(tsSEP), "paSEPFrame");
    paSEPFrame->setMinimumSize(400, 300);
    cbCurrentTakeover =
        Named(new QCheckBox(QStringLiteral("Current takeover from previous step"), tsSEP), "cbCurrentTakeover");
    sep->addWidget(paSEPFrame, 1);
    sep->addWidget(cbCurrentTakeover);

    // "Nidlux".
    auto *nl = new QGridLayout(tsNidlux);
    rgNLMode =
        Named(new TRadioGroup(QStringLiteral("Mode"), {QStringLiteral("Flash"), QStringLiteral("On/Off")}, tsNidlux),
              "rgNLMode");
    // Both colour groups share this order. ShowNidluxPage subtracts 1 from the stored colour to
    // get the button, so 1 is White, 2 is Red and 3 is Blue.
    const QStringList colours{QStringLiteral("White"), QStringLiteral("Red"), QStringLiteral("Blue")};
    rgNLColor = Named(new TRadioGroup(QStringLiteral("Flash/On-Off Color"), colours, tsNidlux), "rgNLColor");
    rgNLBGColor = Named(new TRadioGroup(QStringLiteral("Background Color"), colours, tsNidlux), "rgNLBGColor");
    cbNLProg = Named(new QComboBox(tsNidlux), "cbNLProg");
    cbNLBGProg = Named(new QComboBox(tsNidlux), "cbNLBGProg");
    lbNLOnOff = Named(new QLabel(QStringLiteral("On/Off Time [ms]"), tsNidlux), "lbNLOnOff");
    cbNLOnOff = Named(new QComboBox(tsNidlux), "cbNLOnOff");
    cbNLOnOff->addItems(NidluxOnOffItems());
    cbNLButton =
        Named(new QCheckBox(QStringLiteral("Start / next step with the unit's button"), tsNidlux), "cbNLButton");
    btnNLRead = Named(new QPushButton(QStringLiteral("Read programs from device"), tsNidlux), "btnNLRead");
    nl->addWidget(rgNLMode, 0, 0);
    nl->addWidget(rgNLColor, 0, 1);
    nl->addWidget(rgNLBGColor, 0, 2);
    nl->addWidget(new QLabel(QStringLiteral("Program"), tsNidlux), 1, 0);
    nl->addWidget(cbNLProg, 1, 1);
    nl->addWidget(new QLabel(QStringLiteral("Background"), tsNidlux), 2, 0);
    nl->addWidget(cbNLBGProg, 2, 1);
    nl->addWidget(lbNLOnOff, 3, 0);
    nl->addWidget(cbNLOnOff, 3, 1);
    nl->addWidget(cbNLButton, 4, 0, 1, 2);
    nl->addWidget(btnNLRead, 5, 0);
    nl->setRowStretch(6, 1);

    // "Ganzfeld G380".
    paG380 = new TG380Page(tsG380);
    ScrolledPage(tsG380, paG380);
    // Changes made inside the G380 page reach the editor's change mark through this callback, as
    // the page is a widget of its own.
    paG380->OnChanged = [this] { MarkChanged(); };

    // The cycle time is refreshed each time the G380 page comes to the front, since it may have
    // been computed before settings on another page were changed.
    connect(pgTestSettings, &QTabWidget::currentChanged, this, [this] {
        if (pgTestSettings->currentWidget() == tsG380) paG380->RefreshCycleTime();
    });
    connect(rgGFProg, &TRadioGroup::Clicked, this, &TfmParams::rgGFProgClick);
    connect(rgFlash, &TRadioGroup::Clicked, this, &TfmParams::rgFlashClick);
    // currentIndexChanged also fires when code changes the index, unlike the clicked signals of
    // the check boxes. ShowGanzfeldPage therefore blocks this box and cbDevMode while it fills
    // them.
    connect(cbBacklight, &QComboBox::currentIndexChanged, this, &TfmParams::cbBacklightChange);
    connect(cbFixOn, &QCheckBox::clicked, this, &TfmParams::cbFixOnClick);
    connect(cbCameraIR, &QCheckBox::clicked, this, &TfmParams::cbCameraIRClick);
    connect(cbDevMode, &QComboBox::currentIndexChanged, this, &TfmParams::cbDevModeChange);
    connect(rgExtSrc, &TRadioGroup::Clicked, this, &TfmParams::rgExtSrcClick);
    connect(rgExtOut, &TRadioGroup::Clicked, this, &TfmParams::rgExtOutClick);
    connect(btnHPFDefault, &QPushButton::clicked, this, &TfmParams::btnHPFDefaultClick);
    connect(rgNLMode, &TRadioGroup::Clicked, this, &TfmParams::rgNLModeClick);
    connect(rgNLColor, &TRadioGroup::Clicked, this, &TfmParams::rgNLColorClick);
    connect(rgNLBGColor, &TRadioGroup::Clicked, this, &TfmParams::rgNLBGColorClick);
    // The Nidlux boxes use activated, which Qt sends only for a choice made by the user, so code
    // that refills them does not run these handlers.
    connect(cbNLProg, &QComboBox::activated, this, &TfmParams::cbNLProgChange);
    connect(cbNLBGProg, &QComboBox::activated, this, &TfmParams::cbNLBGProgChange);
    connect(cbNLOnOff, &QComboBox::activated, this, &TfmParams::cbNLOnOffChange);
    connect(cbNLButton, &QCheckBox::clicked, this, &TfmParams::cbNLButtonClick);
    connect(btnNLRead, &QPushButton::clicked, this, &TfmParams::btnNLReadClick);
}

// Registers the exit handlers with m_leave. It needs BuildStimulatorPages to have run, because it
// passes on the controls made there and asks paG380 for its own list.
void TfmParams::WatchStimulatorPages()
{
    m_leave->Watch(edHPFDist, [this] { edHPFDistExit(); });
    m_leave->Watch(edHPFPatH, [this] { edHPFPatHExit(); });
    // The group is registered as a whole, not by its two edits. As the same object moves between
    // the pages, this one registration serves all of them.
    m_leave->Watch(gbMultiFlash, [this] { gbMultiFlashExit(); });
    // The G380 page supplies pairs of control and handler, so a new edit there needs no change
    // here.
    for (const auto &[control, handler] : paG380->ExitHandlers())
        m_leave->Watch(control, handler);
    m_leave->Watch(tsSEP, [this] { tsSEPExit(); });
    m_leave->Watch(tsAEP, [this] { tsAEPExit(); });
}

// Moves the shared group into the layout of Page. Adding a widget to another page's layout takes
// it out of the old one and gives it the new parent. A page whose layout is neither a grid nor a
// box leaves the group where it is, and only the visibility changes.
void TfmParams::PlaceMultiFlashGroup(QWidget *Page, bool Visible)
{
    if (auto *grid = qobject_cast<QGridLayout *>(Page->layout())) {
        // The Ganzfeld page keeps it below its controls; the G380 flash panel in its own row.
        if (Page == tsGanzfeld)
            grid->addWidget(gbMultiFlash, 3, 0, 1, 3);
        else
            grid->addWidget(gbMultiFlash, 6, 0, 1, 3);
    } else if (auto *box = qobject_cast<QBoxLayout *>(Page->layout())) {
        // Position 1 is directly below the first widget. On the flash page that puts the group
        // between the program buttons and the stretch that fills the rest.
        box->insertWidget(1, gbMultiFlash);
    }
    // The visibility is set last because Qt hides a widget when its parent changes.
    gbMultiFlash->setVisible(Visible);
}

// Fits the fixed set of buttons to a program list without rebuilding the group. With 5 items,
// buttons 0 to 4 get their texts and are shown, and buttons 5 to 11 are blanked and hidden. The
// button index stays the program index.
void TfmParams::SetProgramItems(TRadioGroup *Group, const QStringList &Items)
{
    for (int i = 0; i < Group->Count(); ++i) {
        QRadioButton *button = Group->Button(i);
        button->setText(i < Items.size() ? Items[i] : QString());
        button->setVisible(i < Items.size());
    }
}

// Shows a Ganzfeld step. GanzfeldPageFor decides from the stimulus code, the device and the
// settings which controls apply, and this method only carries that out. It also writes to the
// step, as FlashProgram is brought into line with the program list.
void TfmParams::ShowGanzfeldPage(TTestSet &Step)
{
    const int code = Step.StimCode();
    // The comparison relies on the order of the TAduKind enumerators: kinds from UsbLogger on
    // count as able to drive two units, except NoChannels, which has to be excluded by name.
    const bool dualUnits =
        GeneralData().AduKind >= TAduKind::UsbLogger && GeneralData().AduKind != TAduKind::NoChannels;
    // Read only for the mini-Ganzfeld: reading writes the switch's default into the program ini.
    TExtInifile *prog = GeneralData().ProgIni;
    // The order of the tests matters. Other stimulus codes never reach the ini, and without a
    // program ini the switch counts as on instead of being read through a null pointer.
    const bool onOffFlash = code != StepCode::MiniGanzfeld || !prog ||
                            prog->ReadOrAddBool(QStringLiteral("Controls"), QStringLiteral("MGF_ONOFF_ENBL"), true);
    const TStimDevs *devices = GeneralData().StimDevs;
    const TGanzfeldPage page = GanzfeldPageFor(code, ProgramNameTables(), dualUnits, onOffFlash,
                                               devices ? devices->Strings(Step.StimDevice()) : QString());

    // The group is moved here even when this page does not use it, so it is taken off the page
    // shown before and then hidden.
    PlaceMultiFlashGroup(tsGanzfeld, page.MultiFlash);
    edFlash2->setText(QString::number(Step.Flash2));
    edFlash3->setText(QString::number(Step.Flash3));
    gbDevCtrls->setVisible(page.DeviceControls);
    cbCameraIR->setVisible(page.CameraIR);
    // Without a camera the box is shown unchecked, but the step's GF_CameraIR keeps its value.
    cbCameraIR->setChecked(page.CameraIR && Step.GF_CameraIR);
    lbDevMode->setVisible(page.DeviceMode);
    cbDevMode->setVisible(page.DeviceMode);
    if (page.DeviceMode) {
        // Without the blocker, setting the index would run cbDevModeChange as if the user had
        // chosen another mode.
        const QSignalBlocker blocker(cbDevMode);
        cbDevMode->setCurrentIndex(ClampIndex(Step.PatternLocation, cbDevMode->count()));
    }
    {
        // Clearing and refilling both change the current index, so the blocker has to cover the
        // whole refill and not just the final selection.
        const QSignalBlocker blocker(cbBacklight);
        cbBacklight->clear();
        cbBacklight->addItems(Step.BackLightNames);
        cbBacklight->setCurrentIndex(ClampIndex(Step.BackLight, cbBacklight->count()));
    }
    lbBacklight->setVisible(page.Backlight);
    cbBacklight->setVisible(page.Backlight);
    // With an empty caption the tab keeps the text it had.
    if (!page.Caption.isEmpty())
        pgTestSettings->setTabText(pgTestSettings->indexOf(tsGanzfeld), TranslateText(page.Caption));
    SetProgramItems(rgGFProg, page.Programs);
    // The corrected index is stored before it is selected, so that the step and the checked button
    // agree even if the old number did not fit this list.
    Step.FlashProgram = FlashProgramIndex(Step.FlashProgram, int(page.Programs.size()));
    rgGFProg->SetItemIndex(Step.FlashProgram);
    cbFixOn->setChecked(Step.FixType != 0);
}

// Shows a step of the flash page. Only the goggles take the multiple-flash group over; for other
// codes it is hidden wherever it happens to be. FlashProgram is written back in the form that
// selects the button.
void TfmParams::ShowFlashPage(TTestSet &Step)
{
    const bool goggles = Step.StimCode() == StepCode::FlashGoggles;
    if (goggles) {
        PlaceMultiFlashGroup(tsFlash, true);
        edFlash2->setText(QString::number(Step.Flash2));
        edFlash3->setText(QString::number(Step.Flash3));
    } else {
        gbMultiFlash->hide();
    }
    SetProgramItems(rgFlash, FlashPagePrograms(Step.StimCode(), ProgramNameTables()));
    Step.FlashProgram = GoggleProgram(Step.FlashProgram);
    rgFlash->SetItemIndex(Step.FlashProgram);
}

void TfmParams::ShowExternalPage(TTestSet &Step)
{
    rgExtSrc->SetItemIndex(ExternalSourceIndex(Step.ExtSrc));
    rgExtOut->SetItemIndex(ExternalOutIndex(Step.ExtOut));
}

// Fills the portable pattern stimulator's page. ComputeHPFAngle comes last, once pattern size,
// half height and distance of this step are all in their edits.
void TfmParams::ShowPattHHPage(TTestSet &Step)
{
    edHPFInt->setText(QString::number(Step.HPFInt));
    edHPFPatH->setText(QString::number(Step.PatH));
    edHPFHalfH->setText(QString::number(Step.HalfHeight));
    edHPFDist->setText(QString::number(Step.Distance));
    ComputeHPFAngle();
}

// Places the frame that belongs to the step's stimulator in the holder. Only SEP5 has its own
// branch; every other code that gets here shows the SEP100 frame.
void TfmParams::ShowSEPPage(TTestSet &Step)
{
    cbCurrentTakeover->setChecked(Step.CurrentTakeover);
    if (Step.StimCode() == StepCode::SEP5)
        PlaceControlFrame(Step.SEP5(), paSEPFrame, 0, 0);
    else
        PlaceControlFrame(Step.SEP100(), paSEPFrame, 0, 0);
}

void TfmParams::ShowAEPPage(TTestSet &Step)
{
    // The frame corrects the travel time with the step's own sample interval.
    FAEPFrame->SetSampleInterval(Step.GetSampleInterval());
    // Loading comes after the interval is set, otherwise the settings would be taken in with the
    // interval of the step shown before.
    FAEPFrame->LoadSettings(Step.AEPSettings);
}

// Shows the Nidlux settings of the step. The stored colours count from 1 and the buttons from 0,
// hence the subtraction. The mode and background parts follow only after the colour and mode
// buttons are set.
void TfmParams::ShowNidluxPage(TTestSet &Step)
{
    const TNidluxSettings &settings = Step.NidluxSettings;
    cbNLButton->setChecked(settings.ButtonActive);
    rgNLColor->SetItemIndex(ClampIndex(int(settings.Colour) - 1, rgNLColor->Count()));
    rgNLBGColor->SetItemIndex(ClampIndex(int(settings.BGColour) - 1, rgNLBGColor->Count()));
    // Several stored modes may share a button: NidluxOnOffMode sorts them into On/Off, button 1,
    // or Flash, button 0.
    rgNLMode->SetItemIndex(NidluxOnOffMode(settings.Mode) ? 1 : 0);
    ShowNidluxMode(false);
    ShowNidluxBackground(false);
}

// Shows the step on the G380 page in two passes, first with the darkroom word and then with the
// step's own. The page reads its word from FlashProgram, so that field is borrowed for the first
// pass.
void TfmParams::ShowG380Page(TTestSet &Step)
{
    paG380->SetRecord(FRecord);
    {
        // The darkroom word is shown first for its label; the step's own word comes back on
        // every path.
        struct TRestore
        {
            // The step is held by reference and the word by value: the copy is taken before
            // FlashProgram is overwritten, and the destructor puts it back even if the display
            // throws.
            TTestSet &Step;
            int Word;
            ~TRestore() { Step.FlashProgram = Word; }
        } restore{Step, Step.FlashProgram};
        Step.FlashProgram = Step.DarkIllumination;
        paG380->ShowG380Page(Step, true);
    }
    // The inner block has ended, so FlashProgram is the step's own word again and this pass leaves
    // the page showing the real settings.
    paG380->ShowG380Page(Step);
    // The slot lies inside the G380 page. If it has a grid layout, the group goes into row 6
    // there.
    PlaceMultiFlashGroup(paG380->MultiFlashSlot(), true);
    edFlash2->setText(QString::number(Step.Flash2));
    edFlash3->setText(QString::number(Step.Flash3));
}
