// The controls of the screen stimulus page and their connections.

#include "fullfield/recording/editor/screen_stim_form.h"

#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/translate/translate.h"
#include "devices/spot/controls/spot_view.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/record/stim_report.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/program_switches.h"
#include "mfcommon/display/controls/comb_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

// Builds the widgets of the page, connects them to its slots and hands the window the handlers to
// run when a control loses the focus. The constructor fills the left column, the pattern tabs and
// the right column and makes the connections afterwards, so that what is done to a control while
// building runs no slot. The widgets are held in public members, which the slots read and write
// later. The short accessors at the end reach the current and the master step through the record
// and give null while no record is set.
QGroupBox *RadioGroup(QWidget *Parent, const char *Name, const QString &Caption, QButtonGroup *&Buttons,
                      std::initializer_list<const char *> Items)
{
    auto *box = Named(new QGroupBox(Caption, Parent), Name);
    // The button group is a child of the box and is deleted with it; the caller gets the pointer
    // through the reference parameter. A QButtonGroup is exclusive by default, so choosing one
    // item clears the previous one.
    Buttons = new QButtonGroup(box);
    Buttons->setObjectName(QLatin1String(Name) + QStringLiteral("Buttons"));
    auto *column = new QVBoxLayout(box);
    int i = 0;
    for (const char *item : Items) {
        auto *rb = new QRadioButton(QLatin1String(item), box);
        rb->setObjectName(QLatin1String(Name) + QString::number(i));
        // Ids count from 0 in list order, so "Center" in rgArea has id 1. Without an explicit id
        // Qt would hand out negative ones. Slots such as rgAreaClick store the index in the step,
        // so reordering the items changes what a stored value means.
        Buttons->addButton(rb, i++);
        column->addWidget(rb);
    }
    return box;
}

// The fixed inner margin a line edit keeps on each side of its text.
constexpr int kEditTextMargin = 2;

// Width is an upper limit that gives way to the font: the edit does not become narrower than five
// digits need.
QLineEdit *Edit(QWidget *Parent, const char *Name, int Width = 50)
{
    auto *ed = Named(new QLineEdit(Parent), Name);
    // Room for five digits ("1000" mm and more) with the frame and the text margins, whatever
    // the font: a narrower edit scrolls its first digit out of sight.
    const int frame = ed->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, ed);
    const int fits = ed->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 2 * frame + 2 * kEditTextMargin + 1;
    ed->setMinimumWidth(fits);
    // If five zeros measure 35 pixels and the frame is 2, fits is 35 + 4 + 4 + 1 = 44: a Width of
    // 50 lets the edit vary from 44 to 50, while a Width of 40 is raised to 44 and fixes it there.
    ed->setMaximumWidth(std::max(Width, fits));
    return ed;
}

// A geometry edit takes Enter itself; leaving it is the window's exit routine.
void OnEnter(QLineEdit *Edit, TScreenStimPage *Page, void (TScreenStimPage::*Handler)(QLineEdit *))
{
    // The lambda passes the edit along, since returnPressed carries no sender argument and several
    // edits share one handler. With Page as the context object, Qt drops the connection when the
    // page is destroyed.
    QObject::connect(Edit, &QLineEdit::returnPressed, Page, [Edit, Page, Handler] { (Page->*Handler)(Edit); });
}

} // namespace

TScreenStimPage::TScreenStimPage(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("paScreenStim"));
    auto *top = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    rgArea = RadioGroup(this, "rgArea", QStringLiteral("Active Area"), rgAreaButtons,
                        {"Full Field", "Center", "Left Half", "Right Half", "Left Top", "Left Bottom", "Right Top",
                         "Right Bottom", "Upper Half", "Lower Half"});
    cbCBSquare = Named(new QCheckBox(QStringLiteral("Clip to square (X=Y)"), rgArea), "cbCBSquare");
    // Goes into the column layout RadioGroup made, below the radio buttons, but not into the
    // button group, so ticking it leaves the chosen area alone.
    rgArea->layout()->addWidget(cbCBSquare);
    left->addWidget(rgArea);
    rgCBMod = RadioGroup(this, "rgCBMod", QStringLiteral("Pattern modifier"), rgCBModButtons,
                         {"None (normal checkerbd.)", "Stripes horiz.", "Stripes vert."});
    left->addWidget(rgCBMod);
    cbP300 = Named(new QCheckBox(QStringLiteral("P300 Test Mode"), this), "cbP300");
    left->addWidget(cbP300);
    pnP300 = Named(new QWidget(this), "pnP300");
    auto *p300 = new QFormLayout(pnP300);
    edP3Zoom = Edit(pnP300, "edP3Zoom");
    edP3Perc = Edit(pnP300, "edP3Perc");
    edP3Frames = Edit(pnP300, "edP3Frames");
    p300->addRow(QStringLiteral("Zoom Factor"), edP3Zoom);
    p300->addRow(QStringLiteral("Zoomed Pattern"), edP3Perc);
    p300->addRow(QStringLiteral("Test resize every"), edP3Frames);
    p300->addRow(CaptionLabel(pnP300, QStringLiteral("(Requires Stim. version >= 4.03)")));
    left->addWidget(pnP300);
    left->addStretch();
    top->addLayout(left);

    pcPatt = Named(new QTabWidget(this), "pcPatt");
    BuildPatternPages();
    top->addWidget(pcPatt, 1);

    auto *right = new QVBoxLayout;
    auto *rightBox = new QWidget(this);
    // The layout has to be in place before the two calls below, because they add their group boxes
    // through Parent->layout(), which is null for a widget without one.
    rightBox->setLayout(right);
    BuildGeometryGroup(rightBox);
    BuildColourGroups(rightBox);
    right->addStretch();
    top->addWidget(rightBox);

    // Needs the controls from the steps above, as it dereferences their pointers. Coming after
    // them, it also misses the currentIndexChanged that a combo box sends when its first items are
    // added.
    ConnectHandlers();
    // Made after its window was translated: the page registers as a frame of its own.
    RegisterForm(this);
}

TScreenStimPage::~TScreenStimPage()
{
    UnregisterForm(this);
}

void TScreenStimPage::BuildPatternPages()
{
    tsPattCB = NamedPage(pcPatt, "tsPattCB", QStringLiteral("Checkerboard"));
    BuildCheckerboardPage();

    tsDart = NamedPage(pcPatt, "tsDart", QStringLiteral("Dartboard"));
    auto *dart = new QVBoxLayout(tsDart);
    rgDartMode = RadioGroup(tsDart, "rgDartMode", QStringLiteral("Mode"), rgDartModeButtons,
                            {"Centered", "Right Ext.", "Left Ext."});
    dart->addWidget(rgDartMode);
    dart->addStretch();

    tsSpot = NamedPage(pcPatt, "tsSpot", QStringLiteral("Spot"));
    BuildSpotPages();

    tsSeqStim = NamedPage(pcPatt, "tsSeqStim", QStringLiteral("Seq Stim."));
    auto *seq = new QGridLayout(tsSeqStim);
    seq->addWidget(CaptionLabel(tsSeqStim, QStringLiteral("Sweep Pattern Selection")), 0, 0);
    clbSeqStim = Named(new QListWidget(tsSeqStim), "clbSeqStim");
    // The list spans rows 1 to 4 of column 0; the check box, the angle text and the two time rows
    // stand beside it on the same four rows.
    seq->addWidget(clbSeqStim, 1, 0, 4, 1);
    cbOldSweep = Named(new QCheckBox(QStringLiteral("Fix Size Version"), tsSeqStim), "cbOldSweep");
    seq->addWidget(cbOldSweep, 1, 1, 1, 2);
    lbSeqAngle =
        NamedLabel(tsSeqStim, "lbSeqAngle", QStringLiteral("For seq. stim: angle of smallest pattern (Zoom = 1x)"));
    // Without wrapping, the long sentence would set the minimum width of the tab page.
    lbSeqAngle->setWordWrap(true);
    seq->addWidget(lbSeqAngle, 2, 1, 1, 2);
    edGrayFrames = Edit(tsSeqStim, "edGrayFrames");
    // lbGrayMs and lbPattMs get their text from the textChanged connections in ConnectHandlers, so
    // they follow both typing and filling.
    lbGrayMs = NamedLabel(tsSeqStim, "lbGrayMs");
    seq->addWidget(CaptionLabel(tsSeqStim, QStringLiteral("Gray Time [Frames]")), 3, 1);
    seq->addWidget(edGrayFrames, 3, 2);
    seq->addWidget(lbGrayMs, 3, 3);
    edPattFrames = Edit(tsSeqStim, "edPattFrames");
    lbPattMs = NamedLabel(tsSeqStim, "lbPattMs");
    seq->addWidget(CaptionLabel(tsSeqStim, QStringLiteral("Pattern Time [Frames]")), 4, 1);
    seq->addWidget(edPattFrames, 4, 2);
    seq->addWidget(lbPattMs, 4, 3);

    tsOnOff = NamedPage(pcPatt, "tsOnOff", QStringLiteral("Patt On/Off"));
    auto *onOff = new QHBoxLayout(tsOnOff);
    edFlipBack = Edit(tsOnOff, "edFlipBack");
    lbFlipBackMs = NamedLabel(tsOnOff, "lbFlipBackMs");
    onOff->addWidget(CaptionLabel(tsOnOff, QStringLiteral("Flip Back after [Frames]")));
    onOff->addWidget(edFlipBack);
    onOff->addWidget(lbFlipBackMs);
    onOff->addStretch();

    tsFlash = NamedPage(pcPatt, "tsFlash", QStringLiteral("Flash"));
    auto *flash = new QVBoxLayout(tsFlash);
    rgFlashType = RadioGroup(tsFlash, "rgFlashType", QStringLiteral("Flashed Area"), rgFlashTypeButtons,
                             {"Alternating On-Fields", "Whole Active Area (no pattern)", "1st Half", "2nd Half"});
    flash->addWidget(rgFlashType);
    pnFlashLen = Named(new QWidget(tsFlash), "pnFlashLen");
    auto *len = new QHBoxLayout(pnFlashLen);
    edFlashFrames = Edit(pnFlashLen, "edFlashFrames");
    lbFlashMs = NamedLabel(pnFlashLen, "lbFlashMs");
    len->addWidget(CaptionLabel(pnFlashLen, QStringLiteral("Flash-Length [Frames]")));
    len->addWidget(edFlashFrames);
    len->addWidget(lbFlashMs);
    flash->addWidget(pnFlashLen);
    flash->addStretch();

    tsMDart = NamedPage(pcPatt, "tsMDart", QStringLiteral("Motion Dart"));
    auto *mdart = new QVBoxLayout(tsMDart);
    rgMDBMode = RadioGroup(tsMDart, "rgMDBMode", QStringLiteral("Mode"), rgMDBModeButtons,
                           {"Alternating", "Inward", "Outward", "Random"});
    mdart->addWidget(rgMDBMode);
    auto *speed = new QHBoxLayout;
    edMDSpeed = Edit(tsMDart, "edMDSpeed");
    speed->addWidget(CaptionLabel(tsMDart, QStringLiteral("Speed [deg/sec]")));
    speed->addWidget(edMDSpeed);
    mdart->addLayout(speed);
    mdart->addStretch();
}

// Nests a scroll area in the tab page, a plain widget in the scroll area, and in that the two size
// tabs with the result labels below them. Changing the tab sets CBFixDimEnbl through
// pcCBATypeChange; SetPatternAngle fills the labels.
void TScreenStimPage::BuildCheckerboardPage()
{
    // The sizes shown here grow with the pattern count: they scroll inside the pattern page
    // rather than widen the window.
    auto *area = Named(new QScrollArea(tsPattCB), "tsPattCBScroll");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The scroll area takes ownership of the plain widget. It must be set before the layout and
    // the tab widget below are created, because both are attached to area->widget().
    area->setWidget(new QWidget);
    auto *page = new QVBoxLayout(tsPattCB);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(area);
    auto *cb = new QVBoxLayout(area->widget());
    pcCBAType = Named(new QTabWidget(area->widget()), "pcCBAType");
    tsCBAngle = NamedPage(pcCBAType, "tsCBAngle", QStringLiteral("Size by angle"));
    auto *angle = new QGridLayout(tsCBAngle);
    angle->addWidget(CaptionLabel(tsCBAngle, QStringLiteral("Pattern Angle")), 0, 0);
    edGrad = Edit(tsCBAngle, "edGrad", 40);
    edMins = Edit(tsCBAngle, "edMins", 40);
    edSecs = Edit(tsCBAngle, "edSecs", 40);
    angle->addWidget(edGrad, 0, 1);
    angle->addWidget(CaptionLabel(tsCBAngle, QStringLiteral("deg")), 0, 2);
    angle->addWidget(edMins, 0, 3);
    angle->addWidget(CaptionLabel(tsCBAngle, QStringLiteral("min")), 0, 4);
    angle->addWidget(edSecs, 0, 5);
    angle->addWidget(CaptionLabel(tsCBAngle, QStringLiteral("sec")), 0, 6);

    tsCBFixDim = NamedPage(pcCBAType, "tsCBFixDim", QStringLiteral("Size by pattern count"));
    auto *count = new QGridLayout(tsCBFixDim);
    count->addWidget(CaptionLabel(tsCBFixDim, QStringLiteral("Full vertical pattern count")), 0, 0);
    edFixCB = Edit(tsCBFixDim, "edFixCB");
    count->addWidget(edFixCB, 0, 1);
    lbFixCBAngle = NamedLabel(tsCBFixDim, "lbFixCBAngle");
    count->addWidget(lbFixCBAngle, 0, 2);
    count->addWidget(CaptionLabel(tsCBFixDim, QStringLiteral("(1 = 2x2 checkerbd., 2 = 4x4, ...)")), 1, 0, 1, 3);

    // The reduction sits on whichever size page is active.
    pnPSR = Named(new QWidget(tsCBAngle), "pnPSR");
    auto *psr = new QHBoxLayout(pnPSR);
    psr->addWidget(CaptionLabel(pnPSR, QStringLiteral("Pattern Size Reduction (PSR)")));
    cbCBAperture = Named(new QComboBox(pnPSR), "cbCBAperture");
    // The order has to match kApertures, as cbCBApertureChange turns the index into a percentage:
    // index 2 is "50%" and stores 50.
    cbCBAperture->addItems(
        {QStringLiteral("None (100%)"), QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%")});
    psr->addWidget(cbCBAperture);
    // Covers the seven columns of the angle row above it. This is the panel's place at the start;
    // MovePSRTo takes it to the other size page and back when the tab changes.
    angle->addWidget(pnPSR, 1, 0, 1, 7);
    cb->addWidget(pcCBAType);

    // The three labels are created on tsPattCB, but adding them to cb gives them the scrolled
    // widget as parent, so they scroll with the size tabs.
    lbSquares = NamedLabel(tsPattCB, "lbSquares");
    lbCpd = NamedLabel(tsPattCB, "lbCpd");
    lbMonRes = NamedLabel(tsPattCB, "lbMonRes");
    cb->addWidget(lbSquares);
    cb->addWidget(lbCpd);
    cb->addWidget(lbMonRes);
    cb->addStretch();
}

void TScreenStimPage::BuildSpotPages()
{
    auto *spot = new QVBoxLayout(tsSpot);
    pcSpot = Named(new QTabWidget(tsSpot), "pcSpot");
    spot->addWidget(pcSpot);

    tsHexa = NamedPage(pcSpot, "tsHexa", QStringLiteral("Hexagon"));
    auto *hexa = new QGridLayout(tsHexa);
    hexa->addWidget(CaptionLabel(tsHexa, QStringLiteral("Resolution")), 0, 0);
    cbHexRes = Named(new QComboBox(tsHexa), "cbHexRes");
    cbHexRes->addItems({QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("19"), QStringLiteral("37"),
                        QStringLiteral("61"), QStringLiteral("103"), QStringLiteral("241")});
    hexa->addWidget(cbHexRes, 0, 1);
    hexa->addWidget(CaptionLabel(tsHexa, QStringLiteral("Distortion")), 1, 0);
    edHexDist = Edit(tsHexa, "edHexDist");
    hexa->addWidget(edHexDist, 1, 1);
    cbShowHexDist = Named(new QCheckBox(QStringLiteral("Distortion preview"), tsHexa), "cbShowHexDist");
    hexa->addWidget(cbShowHexDist, 2, 0, 1, 2);
    cbNumbers = Named(new QCheckBox(QStringLiteral("Show numbers on stim."), tsHexa), "cbNumbers");
    hexa->addWidget(cbNumbers, 3, 0, 1, 2);
    hexa->addWidget(CaptionLabel(tsHexa, QStringLiteral("CRT Zoom [20-100 %]")), 4, 0);
    edCRTZoom = Edit(tsHexa, "edCRTZoom");
    edCRTZoom->setReadOnly(true);
    hexa->addWidget(edCRTZoom, 4, 1);
    cvHexa = Named(new TCombView(tsHexa), "cvHexa");
    cvHexa->SetCombType(ct2D);
    cvHexa->SetShowFlags({csfNumbers, csfOutlines});
    cvHexa->setToolTip(QStringLiteral("Right button: Stimul. area, Left: Fixation pos."));
    cvHexa->setMinimumSize(160, 160);
    hexa->addWidget(cvHexa, 0, 2, 6, 1);
    lbSLOView = NamedLabel(tsHexa, "lbSLOView", QStringLiteral("SLO view of the fundus (mirrored vertically)"));
    // An explicit hide survives showing the tab page, so the label stays out of sight until it is
    // shown directly.
    lbSLOView->hide();
    hexa->addWidget(lbSLOView, 6, 2);

    tsFreeSpot = NamedPage(pcSpot, "tsFreeSpot", QStringLiteral("Free Spot"));
    auto *free = new QVBoxLayout(tsFreeSpot);
    svFreeSpot = Named(new TSpotView(tsFreeSpot), "svFreeSpot");
    svFreeSpot->setMinimumSize(160, 120);
    free->addWidget(svFreeSpot);
}

void TScreenStimPage::BuildGeometryGroup(QWidget *Parent)
{
    gbViewAngle = Named(new QGroupBox(QStringLiteral("View Angle Calculation"), Parent), "gbViewAngle");
    auto *form = new QFormLayout(gbViewAngle);
    edHeight = Edit(gbViewAngle, "edHeight");
    edDist = Edit(gbViewAngle, "edDist");
    edVAngle = Edit(gbViewAngle, "edVAngle");
    // The angle follows from half height and distance; edVAngleKeyUp writes it here and
    // ComputePatternAngleLimits reads it back from the text.
    edVAngle->setReadOnly(true);
    form->addRow(QStringLiteral("Half height [mm]"), edHeight);
    form->addRow(QStringLiteral("Distance [mm]"), edDist);
    form->addRow(QStringLiteral("View angle [deg]"), edVAngle);
    lbLimits = NamedLabel(gbViewAngle, "lbLimits");
    form->addRow(lbLimits);
    edEffAngle = Edit(gbViewAngle, "edEffAngle");
    edEffAngle->setReadOnly(true);
    form->addRow(QStringLiteral("Effective view angle (see PSR)"), edEffAngle);
    Parent->layout()->addWidget(gbViewAngle);
}

void TScreenStimPage::BuildColourGroups(QWidget *Parent)
{
    gbColors = Named(new QGroupBox(QStringLiteral("Intensity/Colors"), Parent), "gbColors");
    auto *colours = new QGridLayout(gbColors);
    colours->addWidget(CaptionLabel(gbColors, QStringLiteral("Intensity mode")), 0, 0, 1, 2);
    cbIntens = Named(new QComboBox(gbColors), "cbIntens");
    colours->addWidget(cbIntens, 1, 0, 1, 2);
    const auto box = [this](const char *Name) {
        auto *lb = NamedLabel(gbColors, Name);
        lb->setFixedSize(24, 16);
        // Without this the label would not paint the background colour of its palette, and the
        // group box would show through.
        lb->setAutoFillBackground(true);
        lb->setFrameShape(QFrame::Box);
        return lb;
    };
    lbLc = box("lbLc");
    lbDc = box("lbDc");
    lbBc = box("lbBc");
    lbFc = box("lbFc");
    // Rows 0 and 1 hold the caption and the selector. The loop puts its four pairs on rows 2 to 5,
    // stepping row after the colour box is added, so a caption and its box share a row and the two
    // buttons land on row 6.
    int row = 2;
    for (const auto &[text, colourBox] : {std::pair{"Light", lbLc}, std::pair{"Dark", lbDc},
                                          std::pair{"Background", lbBc}, std::pair{"Fixation", lbFc}}) {
        colours->addWidget(CaptionLabel(gbColors, QLatin1String(text)), row, 0);
        colours->addWidget(colourBox, row++, 1);
    }
    btnColorDlg = Named(new QPushButton(QStringLiteral("Select Colors"), gbColors), "btnColorDlg");
    btnSetupMonIntens = Named(new QPushButton(QStringLiteral("Setup"), gbColors), "btnSetupMonIntens");
    colours->addWidget(btnColorDlg, row, 0);
    colours->addWidget(btnSetupMonIntens, row, 1);
    Parent->layout()->addWidget(gbColors);

    gbFixation = Named(new QGroupBox(QStringLiteral("Fixation"), Parent), "gbFixation");
    auto *fix = new QHBoxLayout(gbFixation);
    btnFixType = Named(new QPushButton(QStringLiteral("Type"), gbFixation), "btnFixType");
    btnFixSz = Named(new QPushButton(QStringLiteral("Size"), gbFixation), "btnFixSz");
    cbBoldFix = Named(new QCheckBox(QStringLiteral("Bold"), gbFixation), "cbBoldFix");
    // With StrongFocus a click takes the focus just as Tab does. The exit handlers depend on the
    // focus moving, so a click on one of these buttons lets the window run the handler of the edit
    // being left.
    for (QWidget *w : {static_cast<QWidget *>(btnFixType), static_cast<QWidget *>(btnFixSz)})
        w->setFocusPolicy(Qt::StrongFocus);
    fix->addWidget(btnFixType);
    fix->addWidget(btnFixSz);
    fix->addWidget(cbBoldFix);
    Parent->layout()->addWidget(gbFixation);
}

// Check boxes and radio groups use clicked and idClicked, which setChecked does not raise, so
// filling them from a step runs no slot. The combo box, tab and list signals also fire when code
// changes the control, so those need a quiet setter, a comparison with the step or the m_filling
// guard.
void TScreenStimPage::ConnectHandlers()
{
    connect(rgAreaButtons, &QButtonGroup::idClicked, this, &TScreenStimPage::rgAreaClick);
    connect(cbCBSquare, &QCheckBox::clicked, this, &TScreenStimPage::cbCBSquareClick);
    connect(rgCBModButtons, &QButtonGroup::idClicked, this, &TScreenStimPage::rgCBModClick);
    connect(cbCBAperture, &QComboBox::currentIndexChanged, this, &TScreenStimPage::cbCBApertureChange);
    connect(pcCBAType, &QTabWidget::currentChanged, this, &TScreenStimPage::pcCBATypeChange);
    connect(cbP300, &QCheckBox::clicked, this, &TScreenStimPage::cbP300Click);
    connect(rgFlashTypeButtons, &QButtonGroup::idClicked, this, &TScreenStimPage::rgFlashTypeClick);
    connect(rgDartModeButtons, &QButtonGroup::idClicked, this, [this] { rgGFProgClick(rgDartModeButtons); });
    // itemChanged also fires when code sets a check state or text. The guard keeps the filling of
    // the list from being taken for ticks by the user.
    connect(clbSeqStim, &QListWidget::itemChanged, this, [this] {
        if (!m_filling) clbSeqStimClickCheck();
    });
    connect(cbOldSweep, &QCheckBox::clicked, this, &TScreenStimPage::cbOldSweepClick);
    connect(cbHexRes, &QComboBox::currentIndexChanged, this, &TScreenStimPage::cbHexResChange);
    connect(cbShowHexDist, &QCheckBox::clicked, this, &TScreenStimPage::cbShowHexDistClick);
    connect(cbNumbers, &QCheckBox::clicked, this, &TScreenStimPage::cbNumbersClick);
    // A callback member, not a signal: assigning another function replaces this one. The sender
    // and the last two numbers are dropped, and the comb is passed on as an int.
    cvHexa->OnCombClick = [this](QObject *, Qt::MouseButton Button, TComb Comb, int, int) {
        cvHexaCombClick(Button, Comb);
    };
    connect(cbIntens, &QComboBox::currentIndexChanged, this, &TScreenStimPage::cbIntensChange);
    connect(btnColorDlg, &QPushButton::clicked, this, &TScreenStimPage::btnColorDlgClick);
    connect(btnSetupMonIntens, &QPushButton::clicked, this, &TScreenStimPage::btnSetupMonIntensClick);
    connect(btnFixType, &QPushButton::clicked, this, &TScreenStimPage::btnFixTypeClick);
    connect(btnFixSz, &QPushButton::clicked, this, &TScreenStimPage::btnFixSzClick);
    connect(cbBoldFix, &QCheckBox::clicked, this, &TScreenStimPage::cbBoldFixClick);

    OnEnter(edVAngle, this, &TScreenStimPage::edVAngleKeyUp);
    OnEnter(edHeight, this, &TScreenStimPage::edVAngleKeyUp);
    OnEnter(edDist, this, &TScreenStimPage::edVAngleKeyUp);
    // While typing, the millisecond labels follow the frame counts.
    connect(edFlipBack, &QLineEdit::textChanged, this,
            [this](const QString &T) { lbFlipBackMs->setText(FramesMs(T)); });
    connect(edGrayFrames, &QLineEdit::textChanged, this, [this](const QString &T) { lbGrayMs->setText(FramesMs(T)); });
    connect(edPattFrames, &QLineEdit::textChanged, this, [this](const QString &T) { lbPattMs->setText(FramesMs(T)); });
}

// The lambdas capture the page, so the list must not be used after the page is gone. The three
// angle edits share tsPattCBExit, which reads them together, and the pages tsPattCB and tsMDart
// lead to it as well. edHeight and edDist pass themselves on, because edVAngleExit has to know
// which field to check.
QList<std::pair<QWidget *, std::function<void()>>> TScreenStimPage::ExitHandlers()
{
    // Controls before the containers that hold them.
    return {
        {edHeight, [this] { edVAngleExit(edHeight); }},
        {edDist, [this] { edVAngleExit(edDist); }},
        {edGrad, [this] { tsPattCBExit(); }},
        {edMins, [this] { tsPattCBExit(); }},
        {edSecs, [this] { tsPattCBExit(); }},
        {edFixCB, [this] { edFixCBExit(); }},
        {edFlashFrames, [this] { edFlashFramesExit(); }},
        {edFlipBack, [this] { edFlipBackExit(); }},
        {edMDSpeed, [this] { edMDSpeedExit(); }},
        {rgMDBMode, [this] { rgMDBModeExit(); }},
        {edHexDist, [this] { edHexDistExit(); }},
        {edCRTZoom, [this] { cbHexResChange(); }},
        {pnP300, [this] { TakeP300Settings(); }},
        {tsPattCB, [this] { tsPattCBExit(); }},
        {tsMDart, [this] { tsPattCBExit(); }},
        {pcPatt, [this] { pcPattExit(); }},
    };
}

// Null without a record. The geometry slots ask for the step afresh on entry and return early on
// null, so the page can exist before SetRecord.
TTestSet *TScreenStimPage::Step() const
{
    return FRecord ? FRecord->GetCurrentStep() : nullptr;
}

// Can be null; edVAngleKeyUp then writes to the current step in its place.
TTestSet *TScreenStimPage::Master() const
{
    return FRecord ? FRecord->GetMasterStep() : nullptr;
}

// Sets the record's own flag, while MarkChanged tells the editor. The two are separate calls: a
// new pattern count in edFixCBExit, for one, sets the flag alone.
void TScreenStimPage::MarkRecord()
{
    if (FRecord) FRecord->Modified = true;
}

void TScreenStimPage::MarkChanged()
{
    // The callback is optional; calling an empty std::function would throw std::bad_function_call.
    if (OnChanged) OnChanged();
}

// The text is handed over unparsed, since the record does the conversion from frames; without a
// record the label shows "? ms".
QString TScreenStimPage::FramesMs(const QString &Text) const
{
    return FRecord ? FRecord->FramesToMsText(Text) : QStringLiteral("? ms");
}

uint16_t TScreenStimPage::StimVersion() const
{
    return StimReport().Version;
}

bool TScreenStimPage::SloOption()
{
    return ProgramSwitches().ZQSLO;
}
