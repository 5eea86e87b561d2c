// The G380 page: its controls and their connections.

#include "fullfield/recording/editor/g380_page_form.h"

#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/controls/radio_group.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Indexed by channel number, 0 for IW up to 6 for UV, by the brightness rows and the full-colour
// rows alike. The loops there run to kChannels, which is 7, so a new channel needs its label here
// or they read past the end of the array.
const char *const kRowLabels[] = {"IW", "IG", "IA", "IRB", "IB", "IR", "UV"};

// The bar holds whole numbers from 0 to Max, so the caller picks the unit of one step: a phase bar
// counts degrees, a contrast bar tenths of a percent. Named hands back the pointer with its own
// type, which lets the result be used as a QScrollBar at once.
QScrollBar *NewBar(QWidget *Parent, const QString &Name, int Max)
{
    auto *bar = Named(new QScrollBar(Qt::Horizontal, Parent), Name);
    bar->setRange(0, Max);
    bar->setMinimumWidth(160);
    return bar;
}

// Sets no validator, so the field can hold text that is no number or lies out of range. Such input
// is dealt with when the field is left, through the functions that ExitHandlers returns.
QLineEdit *NewEdit(QWidget *Parent, const QString &Name)
{
    QLineEdit *edit = NamedEdit(Parent, Name);
    edit->setMaximumWidth(80);
    return edit;
}
} // namespace

// Builds the controls first and connects them last, for two reasons. The control pointers have no
// initial value, so ConnectHandlers may not run before the Build methods have set them. And
// building already emits signals: the first item added to an empty combo box moves its index from
// -1 to 0, and a minimum of 10 lifts a spin box from 0 to 10. Connected earlier, the slots would
// run while FRecord is still null.
TG380Page::TG380Page(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("paG380"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top);
    top->addWidget(Named(new QLabel(QStringLiteral("Mode"), this), "lbG380Mode"));
    cbG380Mode = Named(new QComboBox(this), "cbG380Mode");
    top->addWidget(cbG380Mode);
    cbIRLed = Named(new QCheckBox(QStringLiteral("IR Camera LED on"), this), "cbIRLed");
    top->addWidget(cbIRLed);
    lbG380Status = Named(new QLabel(this), "lbG380Status");
    // The stretch of 1 gives the status label the spare width of the row, which pushes the service
    // label to the right edge.
    top->addWidget(lbG380Status, 1);
    lbG380Service = Named(new QLabel(this), "lbG380Service");
    top->addWidget(lbG380Service);

    auto *panels = new QGridLayout;
    layout->addLayout(panels, 1);
    BuildFlashPanel();
    // The brightness group belongs to no panel yet, so it is made as a child of the page and is
    // left out of the loop below.
    BuildBrightGroup();
    BuildFlickerPanel();
    BuildFullColourPanel();
    BuildLILSPanel();
    BuildMultistepPanel();
    // The five panels share one grid cell and start hidden, so a mode is displayed by showing its
    // panel and hiding the others. Two visible at once would lie on top of each other.
    for (QWidget *panel : {paFlash, paFlicker, paFullCol, paLILS, paMStep}) {
        panels->addWidget(panel, 0, 0);
        panel->hide();
    }
    ConnectHandlers();
}

// The controls are raw pointers without a delete because each has the page, or a widget inside it,
// as its Qt parent and goes with it. This also holds for the brightness group after it has moved
// into a panel, as a widget has one parent at a time.
TG380Page::~TG380Page() = default;

// Lays the panel out in three columns: colour and intensity choices on the left and in the middle,
// and the background, halogen and test groups stacked in rows 0 to 2 on the right. The rows below
// hold the darkroom, fixation and on-time controls and the multi-flash table.
void TG380Page::BuildFlashPanel()
{
    paFlash = Named(new QWidget(this), "paG380Flash");
    auto *grid = new QGridLayout(paFlash);
    rgFlashColor = Named(new QGroupBox(QStringLiteral("Flash Color"), paFlash), "rgFlashColor");
    // The two radio boxes start empty. A button added later has to go into the box's layout to be
    // placed and into the QButtonGroup to be exclusive and to reach the click slot. The layout
    // pointer is not kept, but layout() of the box returns it.
    new QVBoxLayout(rgFlashColor);
    rgFlashColorButtons = new QButtonGroup(rgFlashColor);
    grid->addWidget(rgFlashColor, 0, 0, 2, 1);
    rgFlashInt = Named(new QGroupBox(QStringLiteral("Flash Intensity"), paFlash), "rgFlashInt");
    new QVBoxLayout(rgFlashInt);
    rgFlashIntButtons = new QButtonGroup(rgFlashInt);
    grid->addWidget(rgFlashInt, 0, 1, 3, 1);

    gbLEDBackground = Named(new QGroupBox(QStringLiteral("LED Background"), paFlash), "gbLEDBackground");
    auto *bg = new QGridLayout(gbLEDBackground);
    lbBGColor = Named(new QLabel(QStringLiteral("Color"), gbLEDBackground), "lbBGColor");
    cbBGColor = Named(new QComboBox(gbLEDBackground), "cbBGColor");
    cbBGInt = Named(new QComboBox(gbLEDBackground), "cbBGInt");
    bg->addWidget(lbBGColor, 0, 0);
    bg->addWidget(cbBGColor, 0, 1);
    bg->addWidget(Named(new QLabel(QStringLiteral("Intensity"), gbLEDBackground), "lbBGInt"), 1, 0);
    bg->addWidget(cbBGInt, 1, 1);
    grid->addWidget(gbLEDBackground, 0, 2);

    gbHalogen = Named(new QGroupBox(QStringLiteral("Halogen Backlight"), paFlash), "gbHalogen");
    auto *hal = new QVBoxLayout(gbHalogen);
    cbHFilter = Named(new QComboBox(gbHalogen), "cbHFilter");
    // The current index is the position in this fixed list, from 0 for Off to 4 for No Filter, so
    // reordering the entries changes what an index means.
    cbHFilter->addItems({QStringLiteral("Off"), QStringLiteral("Blue"), QStringLiteral("Green"), QStringLiteral("Red"),
                         QStringLiteral("No Filter")});
    cbHInt = Named(new QComboBox(gbHalogen), "cbHInt");
    hal->addWidget(cbHFilter);
    hal->addWidget(cbHInt);
    grid->addWidget(gbHalogen, 1, 2);

    gbLEDTest = Named(new QGroupBox(QStringLiteral("LED BG Test"), paFlash), "gbLEDTest");
    auto *test = new QGridLayout(gbLEDTest);
    sbLEDTest = NewBar(gbLEDTest, QStringLiteral("sbLEDTest"), 500);
    // NewBar starts its range at 0, so the lower end is raised afterwards and the bar runs from 10
    // to 500. This also moves its value from 0 to 10.
    sbLEDTest->setMinimum(10);
    lbLEDTestCd = Named(new QLabel(gbLEDTest), "lbLEDTestCd");
    lbLEDTestV = Named(new QLabel(gbLEDTest), "lbLEDTestV");
    btnSendZQN = Named(new QPushButton(QStringLiteral("Send ZQN"), gbLEDTest), "btnSendZQN");
    test->addWidget(sbLEDTest, 0, 0, 1, 2);
    test->addWidget(lbLEDTestCd, 1, 0);
    test->addWidget(lbLEDTestV, 1, 1);
    test->addWidget(btnSendZQN, 2, 0, 1, 2);
    grid->addWidget(gbLEDTest, 2, 2);

    btnDarkroom = Named(new QPushButton(QStringLiteral("Mark as darkroom illum."), paFlash), "btnDarkroom");
    lbDarkroom = Named(new QLabel(paFlash), "lbDarkroom");
    cbFixLED = Named(new QCheckBox(QStringLiteral("Fixation LED on"), paFlash), "cbFixLED");
    grid->addWidget(btnDarkroom, 3, 0);
    grid->addWidget(lbDarkroom, 3, 1, 1, 2);
    grid->addWidget(cbFixLED, 4, 0);

    // The range in the title is display text and puts no limit on the field. The typed value is
    // handled by edOnTimeExit when the field is left.
    gbOnTime = Named(new QGroupBox(QStringLiteral("On-Off Flash On-Time (Range: 100-500)"), paFlash), "gbOnTime");
    auto *onTime = new QHBoxLayout(gbOnTime);
    edOnTime = NewEdit(gbOnTime, QStringLiteral("edOnTime"));
    onTime->addWidget(edOnTime);
    onTime->addWidget(new QLabel(QStringLiteral("ms"), gbOnTime));
    grid->addWidget(gbOnTime, 4, 1);
    // Must come before the next line, since it creates sgMultiFlash, with paFlash as its parent.
    BuildMultiFlashTable();
    grid->addWidget(sgMultiFlash, 5, 0, 1, 3);
    // The multiple-flash group of the editor is placed into row 6 while this panel shows.
    grid->setRowStretch(7, 1);
}

// Puts a live widget into each cell instead of items: combo boxes in columns 0 to 2 and a line
// edit in column 3. RowCombo and ConnectHandlers rely on this order of columns. The colour and
// intensity boxes stay empty here, while the mode box has its three fixed entries.
void TG380Page::BuildMultiFlashTable()
{
    sgMultiFlash = Named(new QTableWidget(kMultiFlashRows, 4, paFlash), "sgMultiFlash");
    sgMultiFlash->setHorizontalHeaderLabels({QStringLiteral("Mode"), QStringLiteral("Color"),
                                             QStringLiteral("Intensity"), QStringLiteral("Distance [ms]")});
    for (int row = 0; row < kMultiFlashRows; ++row) {
        sgMultiFlash->setVerticalHeaderItem(row, new QTableWidgetItem(QString::number(row + 1)));
        auto *mode = new QComboBox(sgMultiFlash);
        mode->addItems({QStringLiteral("Off"), QStringLiteral("LED"), QStringLiteral("Xenon")});
        sgMultiFlash->setCellWidget(row, 0, mode);
        sgMultiFlash->setCellWidget(row, 1, new QComboBox(sgMultiFlash));
        sgMultiFlash->setCellWidget(row, 2, new QComboBox(sgMultiFlash));
        // Names count from 1, so row 0 holds edMFDist1, in step with the row number shown in the
        // vertical header.
        auto *distance = NewEdit(sgMultiFlash, QStringLiteral("edMFDist%1").arg(row + 1));
        // The last flash has no following one.
        distance->setVisible(row < kMultiFlashRows - 1);
        sgMultiFlash->setCellWidget(row, 3, distance);
    }
    // Hidden explicitly, so showing paFlash does not bring the table up; it needs a show of its
    // own.
    sgMultiFlash->hide();
}

// Makes one set of seven bars and edits that serves two panels, as average luminance for the
// flicker and as background for the full colour. No layout takes the group in here, because it can
// be in just one panel at a time and has to move between them.
void TG380Page::BuildBrightGroup()
{
    gbBright = Named(new QGroupBox(this), "gbBright");
    // Shown by the panel that takes it in; till then it would lie over the page's top row.
    gbBright->hide();
    auto *grid = new QVBoxLayout(gbBright);
    for (int c = 0; c < kChannels; ++c) {
        // Each channel has a container widget of its own, so its label, bar and edit can be shown
        // or hidden together through one pointer.
        paBrightRow[size_t(c)] = new QWidget(gbBright);
        auto *row = new QHBoxLayout(paBrightRow[size_t(c)]);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QString::fromLatin1(kRowLabels[c]), paBrightRow[size_t(c)]));
        sbBright[size_t(c)] = NewBar(paBrightRow[size_t(c)], QStringLiteral("sbBright%1").arg(c + 1), 500);
        edBright[size_t(c)] = NewEdit(paBrightRow[size_t(c)], QStringLiteral("edBright%1").arg(c + 1));
        row->addWidget(sbBright[size_t(c)]);
        row->addWidget(edBright[size_t(c)]);
        grid->addWidget(paBrightRow[size_t(c)]);
    }
}

void TG380Page::BuildFlickerPanel()
{
    paFlicker = Named(new QWidget(this), "paG380Flicker");
    auto *grid = new QGridLayout(paFlicker);
    grid->addWidget(new QLabel(QStringLiteral("Flimmer Frequency [1..150]"), paFlicker), 0, 0);
    edFlickerFreq = NewEdit(paFlicker, QStringLiteral("edFlickerFreq"));
    grid->addWidget(edFlickerFreq, 0, 1);
    cbFlickerBG = Named(new QComboBox(paFlicker), "cbFlickerBG");
    cbFlickerBG->addItems({QStringLiteral("Off"), QStringLiteral("On")});
    cbFlickerBG->hide();
    auto *phase = Named(new QGroupBox(QStringLiteral("Phase [deg]"), paFlicker), "gbPhase");
    auto *contrast = Named(new QGroupBox(QStringLiteral("Contrast [%]"), paFlicker), "gbContrast");
    auto *wave = Named(new QGroupBox(QStringLiteral("Flimmer type"), paFlicker), "gbFlickerType");
    auto *phaseLayout = new QVBoxLayout(phase);
    auto *contrastLayout = new QVBoxLayout(contrast);
    auto *waveLayout = new QVBoxLayout(wave);
    // Runs over six channels, not the seven of the brightness group, so these arrays may not be
    // indexed with a loop to kChannels.
    for (int c = 0; c < kFlickerChannels; ++c) {
        const size_t i = size_t(c);
        auto *p = new QHBoxLayout;
        // The bar ends at 359 because 360 degrees is the same phase as 0.
        sbPhase[i] = NewBar(phase, QStringLiteral("sbPhase%1").arg(c + 1), 359);
        edPhase[i] = NewEdit(phase, QStringLiteral("edPhase%1").arg(c + 1));
        p->addWidget(sbPhase[i]);
        p->addWidget(edPhase[i]);
        phaseLayout->addLayout(p);
        auto *k = new QHBoxLayout;
        // One step is a tenth of a percent, so the end at 1000 means 100.0 % and position 375
        // means 37.5 %.
        sbContrast[i] = NewBar(contrast, QStringLiteral("sbContrast%1").arg(c + 1), 1000);
        edContrast[i] = NewEdit(contrast, QStringLiteral("edContrast%1").arg(c + 1));
        k->addWidget(sbContrast[i]);
        k->addWidget(edContrast[i]);
        contrastLayout->addLayout(k);
        // The character pointer from qPrintable is valid until the end of this statement, as the
        // temporary string behind it is then destroyed.
        cbWave[i] = Named(new QComboBox(wave), qPrintable(QStringLiteral("cbWave%1").arg(c + 1)));
        cbWave[i]->addItems({QStringLiteral("Sine"), QStringLiteral("Rectangle"), QStringLiteral("Triangle"),
                             QStringLiteral("Ramp up"), QStringLiteral("Ramp down")});
        waveLayout->addWidget(cbWave[i]);
    }
    grid->addWidget(phase, 1, 0);
    grid->addWidget(contrast, 1, 1);
    grid->addWidget(wave, 1, 2);
    // The brightness group is moved in here while the flicker panel shows.
    grid->setRowStretch(3, 1);
}

void TG380Page::BuildFullColourPanel()
{
    paFullCol = Named(new QWidget(this), "paG380FullCol");
    auto *grid = new QGridLayout(paFullCol);
    grid->addWidget(new QLabel(QStringLiteral("Type"), paFullCol), 0, 0);
    cbFCType = Named(new QComboBox(paFullCol), "cbFCType");
    cbFCType->addItems({QStringLiteral("Flash"), QStringLiteral("On/Off")});
    grid->addWidget(cbFCType, 0, 1);
    gbFCFlash = Named(new QGroupBox(QStringLiteral("Flash/On-Off/Cycle1/2"), paFullCol), "gbFCFlash");
    auto *rows = new QVBoxLayout(gbFCFlash);
    // Channel c has the same label here as in the brightness group, so flash bar and background
    // bar of one colour share an index. The scales differ, though: these bars are built with 0 to
    // 4000, those with 0 to 500.
    for (int c = 0; c < kChannels; ++c) {
        const size_t i = size_t(c);
        paFCRow[i] = new QWidget(gbFCFlash);
        auto *row = new QHBoxLayout(paFCRow[i]);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QString::fromLatin1(kRowLabels[c]), paFCRow[i]));
        sbFCFlash[i] = NewBar(paFCRow[i], QStringLiteral("sbFCFlash%1").arg(c + 1), 4000);
        edFCFlash[i] = NewEdit(paFCRow[i], QStringLiteral("edFCFlash%1").arg(c + 1));
        lbFCFlash[i] = Named(new QLabel(paFCRow[i]), qPrintable(QStringLiteral("lbFCFlash%1").arg(c + 1)));
        row->addWidget(sbFCFlash[i]);
        row->addWidget(edFCFlash[i]);
        row->addWidget(lbFCFlash[i]);
        rows->addWidget(paFCRow[i]);
    }
    grid->addWidget(gbFCFlash, 1, 0, 1, 3);
    gbPulse = Named(new QGroupBox(QStringLiteral("Pulse Length"), paFullCol), "gbPulse");
    auto *pulse = new QHBoxLayout(gbPulse);
    edPulse = NewEdit(gbPulse, QStringLiteral("edPulse"));
    // Kept as a member, unlike the plain unit label of the on-time field, so that its text can be
    // changed later; it starts as us.
    lbPulseUnit = Named(new QLabel(QStringLiteral("us"), gbPulse), "lbPulseUnit");
    pulse->addWidget(edPulse);
    pulse->addWidget(lbPulseUnit);
    grid->addWidget(gbPulse, 2, 0);
    rgCycle = Named(
        new TRadioGroup(QStringLiteral("Set colors for Cycle"), {QStringLiteral("1"), QStringLiteral("2")}, paFullCol),
        "rgCycle");
    grid->addWidget(rgCycle, 2, 1);
    lbCycleTime = Named(new QLabel(paFullCol), "lbCycleTime");
    grid->addWidget(lbCycleTime, 2, 2);
    // The brightness group is moved into row 3 as the background group.
    grid->setRowStretch(4, 1);
}

void TG380Page::BuildLILSPanel()
{
    paLILS = Named(new QWidget(this), "paG380LILS");
    auto *grid = new QGridLayout(paLILS);
    grid->addWidget(new QLabel(QStringLiteral("Flash Color"), paLILS), 0, 0);
    cbLILSColor = Named(new QComboBox(paLILS), "cbLILSColor");
    grid->addWidget(cbLILSColor, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Duration [ms]"), paLILS), 1, 0);
    edLILSDur = NewEdit(paLILS, QStringLiteral("edLILSDur"));
    grid->addWidget(edLILSDur, 1, 1);
    // The limits are shown as text; no validator is set on the duration field here.
    grid->addWidget(new QLabel(QStringLiteral("(1...10000)"), paLILS), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Luminance [cd/m2]"), paLILS), 2, 0);
    edLILSLum = NewEdit(paLILS, QStringLiteral("edLILSLum"));
    grid->addWidget(edLILSLum, 2, 1);
    lbLILSRange = Named(new QLabel(paLILS), "lbLILSRange");
    grid->addWidget(lbLILSRange, 2, 2);
    cbLILSFix = Named(new QCheckBox(QStringLiteral("Fixation LED on"), paLILS), "cbLILSFix");
    grid->addWidget(cbLILSFix, 3, 0);
    lbLILSDecode = Named(new QLabel(paLILS), "lbLILSDecode");
    grid->addWidget(lbLILSDecode, 4, 0, 1, 3);
    grid->setRowStretch(5, 1);
}

void TG380Page::BuildMultistepPanel()
{
    paMStep = Named(new QWidget(this), "paG380MStep");
    auto *grid = new QGridLayout(paMStep);
    grid->addWidget(new QLabel(QStringLiteral("Steps (1.10)"), paMStep), 0, 0);
    spMStepCount = Named(new QSpinBox(paMStep), "spMStepCount");
    // A spin box starts at 0, so this range also sets the count to 1 and there is at least one
    // step from the beginning.
    spMStepCount->setRange(1, 10);
    grid->addWidget(spMStepCount, 0, 1);
    lbMSteps = Named(new QListWidget(paMStep), "lbMSteps");
    grid->addWidget(lbMSteps, 1, 0, 1, 2);
    auto *edit = Named(new QGroupBox(QStringLiteral("Edit selected step: "), paMStep), "gbMStepEdit");
    auto *form = new QGridLayout(edit);
    cbMSColor = Named(new QComboBox(edit), "cbMSColor");
    cbMSColor->addItems({QStringLiteral("White"), QStringLiteral("Green"), QStringLiteral("Amber"),
                         QStringLiteral("Royalblue"), QStringLiteral("Blue"), QStringLiteral("Red")});
    spMSDur = Named(new QSpinBox(edit), "spMSDur");
    spMSDur->setRange(10, 10000);
    cbMSAtt = Named(new QComboBox(edit), "cbMSAtt");
    // Each entry is a tenth of the one before, so index n stands for a factor of 10 to the power
    // of -n; index 2 is 0.01.
    cbMSAtt->addItems({QStringLiteral("1"), QStringLiteral("0.1"), QStringLiteral("0.01"), QStringLiteral("0.001")});
    spMSLum = Named(new QSpinBox(edit), "spMSLum");
    spMSLum->setRange(0, 2000);
    form->addWidget(new QLabel(QStringLiteral("Color"), edit), 0, 0);
    form->addWidget(cbMSColor, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Duration [ms]"), edit), 1, 0);
    form->addWidget(spMSDur, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Attenuation"), edit), 2, 0);
    form->addWidget(cbMSAtt, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Luminance"), edit), 3, 0);
    form->addWidget(spMSLum, 3, 1);
    grid->addWidget(edit, 1, 2);
}

// The choice of signal decides whether code can set off a slot. currentIndexChanged and
// valueChanged also fire when the page is filled by code, whereas clicked, buttonClicked and
// activated answer to the user. Swapping one kind for the other changes what runs during filling.
// The slots take no arguments, and Qt drops those that the signals carry.
void TG380Page::ConnectHandlers()
{
    connect(cbG380Mode, &QComboBox::currentIndexChanged, this, &TG380Page::cbG380ModeChange);
    // Connected to the button group and not to single buttons, so buttons that join the group
    // later need no connection of their own.
    connect(rgFlashColorButtons, &QButtonGroup::buttonClicked, this, &TG380Page::rgFlashColorClick);
    connect(rgFlashIntButtons, &QButtonGroup::buttonClicked, this, &TG380Page::rgFlashIntClick);
    connect(cbHFilter, &QComboBox::currentIndexChanged, this, &TG380Page::cbHFilterChange);
    connect(cbHInt, &QComboBox::currentIndexChanged, this, &TG380Page::G380ControlChange);
    connect(cbBGColor, &QComboBox::currentIndexChanged, this, &TG380Page::cbBGColorChange);
    connect(cbBGInt, &QComboBox::currentIndexChanged, this, &TG380Page::G380ControlChange);
    connect(cbFixLED, &QCheckBox::clicked, this, &TG380Page::G380ControlChange);
    connect(cbIRLed, &QCheckBox::clicked, this, &TG380Page::G380ControlChange);
    connect(sbLEDTest, &QScrollBar::valueChanged, this, &TG380Page::sbLEDTestChange);
    connect(btnSendZQN, &QPushButton::clicked, this, &TG380Page::btnSendZQNClick);
    connect(btnDarkroom, &QPushButton::clicked, this, &TG380Page::btnDarkroomClick);
    for (int c = 0; c < kFlickerChannels; ++c) {
        const size_t i = size_t(c);
        // Half of a two-way link: the bar writes its value into the edit, and the function in
        // ExitHandlers carries the typed text back to the bar.
        connect(sbPhase[i], &QScrollBar::valueChanged, this,
                [this, i](int Value) { edPhase[i]->setText(QString::number(Value)); });
        connect(sbContrast[i], &QScrollBar::valueChanged, this,
                [this, i](int Value) { edContrast[i]->setText(FormatFloat(QStringLiteral("##0.0"), Value * 0.1)); });
    }
    for (int c = 0; c < kChannels; ++c) {
        // The flag tells the two bars of a channel apart, true for the brightness group and false
        // for the flash. The connection stays in place wherever the group sits, so moving a
        // brightness bar in the flicker panel also calls FullColourBarChange.
        connect(sbBright[size_t(c)], &QScrollBar::valueChanged, this, [this, c] { FullColourBarChange(c, true); });
        connect(sbFCFlash[size_t(c)], &QScrollBar::valueChanged, this, [this, c] { FullColourBarChange(c, false); });
    }
    connect(cbFCType, &QComboBox::currentIndexChanged, this, &TG380Page::cbFCTypeChange);
    connect(rgCycle, &TRadioGroup::Clicked, this, &TG380Page::rgCycleClick);
    connect(cbLILSColor, &QComboBox::currentIndexChanged, this, &TG380Page::cbLILSColorClick);
    connect(spMStepCount, &QSpinBox::valueChanged, this, &TG380Page::spMStepCountChange);
    // Also fires with row -1 when the list loses its current row, for example on being cleared, so
    // the slot can run without a selected step.
    connect(lbMSteps, &QListWidget::currentRowChanged, this, &TG380Page::lbMStepsClick);
    connect(cbMSColor, &QComboBox::currentIndexChanged, this, &TG380Page::MStepEdit);
    // With Qt's default keyboard tracking this fires while typing, for each text that is a valid
    // value. Entering 5000 reports 50, 500 and 5000; the lone 5 lies below the minimum of 10 and
    // is not reported.
    connect(spMSDur, &QSpinBox::valueChanged, this, &TG380Page::MStepEdit);
    connect(cbMSAtt, &QComboBox::currentIndexChanged, this, &TG380Page::MStepEdit);
    connect(spMSLum, &QSpinBox::valueChanged, this, &TG380Page::MStepEdit);
    for (int row = 0; row < kMultiFlashRows; ++row) {
        // The lambda captures the row because the signal carries just the chosen index. These
        // connections belong to the combo boxes now in the cells, so putting another widget into a
        // cell loses its connection.
        connect(RowCombo(row, 0), &QComboBox::activated, this, [this, row] { MultiFlashModeChange(row); });
        connect(RowCombo(row, 1), &QComboBox::activated, this, [this, row] { MultiFlashColourChange(row); });
        connect(RowCombo(row, 2), &QComboBox::activated, this, [this, row] {
            StoreMultiFlashRow(row);
            StoreG380ControlWord();
        });
    }
}

// Pairs each widget with the function to run when it is left; the page does not install them
// itself. The functions capture this, so the list must not be used after the page is gone. The
// cells of the multi-flash table are looked up here, which requires the table to be built.
QList<std::pair<QWidget *, std::function<void()>>> TG380Page::ExitHandlers()
{
    QList<std::pair<QWidget *, std::function<void()>>> handlers;
    handlers.append({edOnTime, [this] { edOnTimeExit(); }});
    handlers.append({edFlickerFreq, [this] { edFlickerFreqExit(); }});
    for (int c = 0; c < kFlickerChannels; ++c) {
        const size_t i = size_t(c);
        // Text that is no number counts as 0 and the rest is clamped, so 400 sets the bar to 359.
        // The changed value then goes back into the edit through valueChanged.
        handlers.append({edPhase[i], [this, i] {
                             sbPhase[i]->setValue(std::clamp(StrToIntDef(edPhase[i]->text().trimmed(), 0), 0, 359));
                         }});
        // Converts percent to the bar's tenths: 37.56 becomes 375.6, is rounded to 376 and comes
        // back into the edit as 37.6. An entry of 150 gives 1500 and is clamped to 1000, shown as
        // 100.0.
        handlers.append({edContrast[i], [this, i] {
                             const double percent = StrToFloatDef(edContrast[i]->text().trimmed(), 0);
                             sbContrast[i]->setValue(std::clamp(int(Round(percent * 10)), 0, 1000));
                         }});
    }
    for (int c = 0; c < kChannels; ++c) {
        handlers.append({edBright[size_t(c)], [this, c] { FullColourEditExit(c, true); }});
        handlers.append({edFCFlash[size_t(c)], [this, c] { FullColourEditExit(c, false); }});
    }
    handlers.append({edPulse, [this] { edPulseExit(); }});
    handlers.append({edLILSLum, [this] { edLILSLumExit(); }});
    // Covers the first nine rows, since a distance leads from one flash to the next and ten
    // flashes have nine gaps.
    for (int row = 0; row < kMultiFlashRows - 1; ++row)
        handlers.append({sgMultiFlash->cellWidget(row, 3), [this, row] { MultiFlashDistanceExit(row); }});
    // The containers after their controls.
    handlers.append({paFlicker, [this] { paFlickerExit(); }});
    // A caller that goes through the list in order thus handles the single fields, which may still
    // correct their bars, before the panel as a whole.
    handlers.append({paFullCol, [this] { paFullColExit(); }});
    handlers.append({paLILS, [this] { paLILSExit(); }});
    return handlers;
}

// The cast is unchecked, so Column must be 0, 1 or 2; column 3 holds a line edit. A cell outside
// the table gives a null pointer, which the callers in ConnectHandlers avoid by staying below
// kMultiFlashRows.
QComboBox *TG380Page::RowCombo(int Row, int Column) const
{
    return static_cast<QComboBox *>(sgMultiFlash->cellWidget(Row, Column));
}
