// The controls of the EOG main window, laid out by Qt layouts: the four pages, the result
// panels that move between the recording and the analysis page, and the status bar.

#include "eog/main/eog_form.h"

#include "eog/core/clocked_timer.h"
#include "eog/core/form_layout_rules.h"

#include "common/controls/edge_layout.h"
#include "common/controls/named_controls.h"
#include "common/controls/ostrel_logo.h"
#include "common/controls/radio_group.h"
#include "common/controls/status_panel.h"
#include "common/plot/graph2d.h"
#include "eog/controls/ampl_chan_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Makes a plot whose minimum size is only a floor: the expanding policy lets it take the spare
// room its layout offers, so the stretch factors given by the page builders decide its share. The
// builders therefore never set a plot's size themselves; a floor set too high here would outweigh
// those shares in a small window.
TGraph2D *NewPlot(QWidget *Parent, QAnyStringView Name, int MinWidth, int MinHeight)
{
    auto *plot = Named(new TGraph2D(Parent), Name);
    plot->setMinimumSize(MinWidth, MinHeight);
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return plot;
}

// Three small zoom buttons: "+", "-", "1:1" with their tags.
QWidget *ZoomPanel(QWidget *Parent, QAnyStringView Name, QAnyStringView Prefix, std::array<QPushButton *, 3> &Buttons)
{
    // The caller passes the plot the buttons stand on as Parent, so the panel lies over that plot
    // and moves with it. The panel is not placed here; both callers anchor it with a TEdgeLayout.
    auto *panel = Named(new QWidget(Parent), Name);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const char *captions[] = {"+", "-", "1:1"};
    const char *names[] = {"btnEnlarge", "btnReduce", "btn11"};
    for (int i = 0; i < 3; ++i) {
        // The object name is the base name with Prefix put behind it, so "Bio" gives
        // btnEnlargeBio, btnReduceBio and btn11Bio. The two sets need different names, or a lookup
        // by object name could not tell them apart.
        Buttons[size_t(i)] =
            NamedButton(panel, QString(QLatin1String(names[i])) + Prefix.toString(), QLatin1String(captions[i]));
        // The tags run 1 for "+", 2 for "-" and 3 for "1:1", and they repeat in both sets. A
        // handler needs the button itself as well to know which plots are meant, which is why the
        // click connections pass on the pointer.
        Buttons[size_t(i)]->setProperty("Tag", i + 1);
        Buttons[size_t(i)]->setFixedWidth(34);
        layout->addWidget(Buttons[size_t(i)]);
    }
    return panel;
}

// An edit for short numbers, at most 70 pixels wide so that it does not stretch across its grid
// column. Wider texts such as the program name use NamedEdit directly.
QLineEdit *ShortEdit(QWidget *Parent, QAnyStringView Name)
{
    QLineEdit *edit = NamedEdit(Parent, Name);
    edit->setMaximumWidth(70);
    return edit;
}

// Builds a read-only table of three columns: headings in column 0, the right eye in column 1 and
// the left eye in column 2. The built-in headers are hidden, since row 0 and column 0 serve as
// headings and are filled by SetupResultGrids().
QTableWidget *ResultGrid(QWidget *Parent, QAnyStringView Name, int Rows)
{
    auto *grid = Named(new QTableWidget(Rows, 3, Parent), Name);
    grid->horizontalHeader()->setVisible(false);
    grid->verticalHeader()->setVisible(false);
    // This sets the mode of every column, so it has to come before the call for column 0 alone; in
    // the other order it would overwrite that exception.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The headings of column 0 ("Arden Ratio") show whole.
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // About 22 pixels for each row and 4 for the frame: 6 rows give 136 pixels, 4 rows give 92.
    // The rows stretch, so they share this height evenly and no scroll bar is needed for them.
    grid->setFixedHeight(Rows * 22 + 4);
    // Each cell gets an item at once. QTableWidget returns null for a cell without one, and
    // SetupResultGrids() uses item(r, c) without a check.
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < 3; ++c)
            grid->setItem(r, c, new QTableWidgetItem);
    return grid;
}
} // namespace

// Builds the whole widget tree and nothing else: no signal is connected and no setting is read
// here. The constructor calls it before its connections, because they need the widgets to exist.
// The four pages come first, since the page builders use them as parents, and both timers are made
// but not started.
void TfmEOG::CreateControls()
{
    pcEOG = Named(new QTabWidget(this), "pcEOG");
    setCentralWidget(pcEOG);
    tsPrograms = NamedPage(pcEOG, "tsPrograms", QStringLiteral("Programs"));
    tsTest = NamedPage(pcEOG, "tsTest", QStringLiteral("Recording"));
    tsResult = NamedPage(pcEOG, "tsResult", QStringLiteral("Analysis"));
    tsControls = NamedPage(pcEOG, "tsControls", QStringLiteral("Controls"));
    CreateResultPanels();
    CreateProgramsPage();
    CreateRecordingPage();
    CreateAnalysisPage();
    CreateControlsPage();
    CreateStatusBar();
    // Only the interval is set. FormCreate() starts this timer as one of its last steps, when the
    // devices, the record and the lists are in place.
    Clock = Named(new QTimer(this), "Clock");
    Clock->setInterval(kClockMs);
    SampleClk = Named(new TClockedTimer(this), "SampleClk");
}

void TfmEOG::CreateProgramsPage()
{
    auto *page = new QVBoxLayout(tsPrograms);
    auto *top = new QHBoxLayout;
    logo = Named(new TOstrelLogo(tsPrograms), "logo");
    // The height is derived from the width by the logo itself, so a change of the width has to be
    // made in both places where 160 stands, or the proportions are lost.
    logo->setFixedSize(160, logo->HeightForWidth(160));
    gbInfo = Named(new QGroupBox(QString(), tsPrograms), "gbInfo");
    auto *info = new QVBoxLayout(gbInfo);
    lbUser = NamedLabel(gbInfo, "lbUser");
    lbClinic = NamedLabel(gbInfo, "lbClinic");
    lbAddress = NamedLabel(gbInfo, "lbAddress");
    lbCurrProg = NamedLabel(gbInfo, "lbCurrProg");
    // The label's own font is copied and only the weight changed, so family and size stay those of
    // the style.
    QFont bold = lbCurrProg->font();
    bold.setBold(true);
    lbCurrProg->setFont(bold);
    AddWidgets(info, {lbUser, lbClinic, lbAddress, lbCurrProg});
    top->addWidget(logo, 0, Qt::AlignTop);
    top->addWidget(gbInfo, 1);
    page->addLayout(top);

    gbFavs = Named(new QGroupBox(QStringLiteral("Programs"), tsPrograms), "gbFavs");
    auto *favs = new QGridLayout(gbFavs);
    lbStdProgs = NamedLabel(gbFavs, "lbStdProgs", QStringLiteral("Standard programs"));
    btnEasyDil = NamedButton(gbFavs, "btnEasyDil", QStringLiteral("Dilated Pupil"));
    btnEasyNDil = NamedButton(gbFavs, "btnEasyNDil", QStringLiteral("Non-dilated Pupil"));
    lbUserProgs = NamedLabel(gbFavs, "lbUserProgs", QStringLiteral("User programs"));
    favs->addWidget(lbStdProgs, 0, 0, 1, 4);
    favs->addWidget(btnEasyDil, 1, 0, 1, 2);
    favs->addWidget(btnEasyNDil, 1, 2, 1, 2);
    favs->addWidget(lbUserProgs, 2, 0, 1, 4);
    // Eight buttons in two rows of four below the headings. Button 5 gives row 3 + 4 / 4 = 4 and
    // column 4 % 4 = 0, so it starts the second row. The tag counts from 1 while btnP counts from
    // 0; the click handler is given the tag, not the index. The dash is a placeholder caption.
    for (int n = 1; n <= 8; ++n) {
        QPushButton *button = NamedButton(gbFavs, QStringLiteral("btnP%1").arg(n), QStringLiteral("-"));
        button->setProperty("Tag", n);
        button->setMinimumHeight(40);
        btnP[size_t(n - 1)] = button;
        favs->addWidget(button, 3 + (n - 1) / 4, (n - 1) % 4);
    }
    for (QPushButton *button : {btnEasyDil, btnEasyNDil})
        button->setMinimumHeight(48);
    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(gbFavs, 2);
    centre->addStretch();
    page->addStretch();
    page->addLayout(centre);
    page->addStretch();

    auto *bottom = new QHBoxLayout;
    BitBtn3 = NamedButton(tsPrograms, "BitBtn3", QStringLiteral("Patient"));
    btnDBLoad = NamedButton(tsPrograms, "btnDBLoad", QStringLiteral("Load Examination"));
    btnDBService = NamedButton(tsPrograms, "btnDBService", QStringLiteral("Database Service"));
    btnAbout = NamedButton(tsPrograms, "btnAbout", QStringLiteral("About"));
    btnLeaveProg = NamedButton(tsPrograms, "btnLeaveProg", QStringLiteral("Return to Main Menu"));
    AddWidgets(bottom, {BitBtn3, btnDBLoad, btnDBService});
    bottom->addStretch();
    AddWidgets(bottom, {btnAbout, btnLeaveProg});
    page->addLayout(bottom);
}

// Builds one panel for each eye, with the fast oscillation plot above the slow one at equal
// height. The panels belong to the window and are put in no layout here, because they have no
// fixed page: the recording and the analysis page each only offer an empty layout for them. Plots
// inside a panel travel with it, and so do the zoom buttons on the left SO plot.
void TfmEOG::CreateResultPanels()
{
    std::array<QPushButton *, 3> zoom{};
    // The right eye is built first, the left second. Both passes must be over before the zoom
    // panel is made, since that needs sscpL as its parent.
    for (const bool right : {true, false}) {
        QWidget *panel = Named(new QWidget(this), right ? "paResR" : "paResL");
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        TGraph2D *fo = NewPlot(panel, right ? "fscpR" : "fscpL", 200, 90);
        TGraph2D *so = NewPlot(panel, right ? "sscpR" : "sscpL", 200, 90);
        layout->addWidget(fo, 1);
        layout->addWidget(so, 1);
        (right ? paResR : paResL) = panel;
        (right ? fscpR : fscpL) = fo;
        (right ? sscpR : sscpL) = so;
    }
    // The zoom buttons of the result plots stand in the left eye's SO plot, top right.
    paZoom = ZoomPanel(sscpL, "paZoom", QString(), zoom);
    // The order follows the captions in ZoomPanel(): "+", "-", "1:1". A change there has to be
    // made here and for the Bio buttons too.
    btnEnlarge = zoom[0];
    btnReduce = zoom[1];
    btn11 = zoom[2];
    // The plot gets a layout of its own that holds nothing but the zoom panel. The margins keep it
    // 3 pixels from the top and the right edge at any size of the plot.
    auto *zoomLayout = new TEdgeLayout(sscpL);
    zoomLayout->AddAnchored(paZoom, Qt::TopEdge | Qt::RightEdge, QMargins(0, 3, 3, 0));
}

// Builds the page in two columns: on the left the labels, the result slot, the live traces and the
// time base from top to bottom, on the right the camera panel above the button column. The left
// column has the only stretch, so a wider window gives its extra width to the plots and the
// buttons keep theirs.
void TfmEOG::CreateRecordingPage()
{
    auto *page = new QHBoxLayout(tsTest);
    page->setContentsMargins(2, 2, 2, 2);
    // The button column keeps 8 pixels from the traces and from the camera panel.
    page->setSpacing(4);
    paRecord = Named(new QWidget(tsTest), "paRecord");
    auto *record = new QVBoxLayout(paRecord);
    record->setContentsMargins(0, 0, 0, 0);
    record->setSpacing(0);

    paTopLabels = Named(new QWidget(paRecord), "paTopLabels");
    auto *top = new QHBoxLayout(paTopLabels);
    top->setContentsMargins(2, 0, 2, 0);
    lbLamp = NamedLabel(paTopLabels, "lbLamp", QStringLiteral(" Dark "));
    // A label normally lets its parent's background show through. With this switch it paints the
    // background of its own palette, so a colour set there becomes visible.
    lbLamp->setAutoFillBackground(true);
    lbRightOn = NamedLabel(paTopLabels, "lbRightOn", QStringLiteral("R"));
    lbLeftOn = NamedLabel(paTopLabels, "lbLeftOn", QStringLiteral("L"));
    lbRTime = NamedLabel(paTopLabels, "lbRTime", QStringLiteral("Remaining time:"));
    lbRestTm = NamedLabel(paTopLabels, "lbRestTm", QStringLiteral("00:00"));
    lbMstat = NamedLabel(paTopLabels, "lbMstat");
    AddWidgets(top, {lbLamp, lbRightOn, lbLeftOn, lbRTime, lbRestTm});
    top->addStretch();
    top->addWidget(lbMstat);
    // The live traces take a quarter of the height above the time base, the labels and the
    // result plots the rest: as stretches, so the first layout of every size is the right one.
    auto *upper = new QVBoxLayout;
    upper->setSpacing(0);
    upper->addWidget(paTopLabels);
    upper->addSpacing(1);
    // With a factor of 3 here and 1 for paTestBio, 800 pixels above the time base split into 600
    // and 200. The time base row has no factor and keeps the height it asks for. Record spacing is
    // 0, so nothing is taken off before the split.
    record->addLayout(upper, 3);

    paTestRes = Named(new QWidget(paRecord), "paTestRes");
    auto *res = new QHBoxLayout(paTestRes);
    res->setContentsMargins(0, 0, 0, 0);
    // This layout stays empty here. It is the recording page's slot for the result panels;
    // m_evalResLayout is its counterpart on the analysis page. Both are members so that the panels
    // can be moved after the pages are built.
    m_testResLayout = new QVBoxLayout;
    res->addLayout(m_testResLayout);
    upper->addWidget(paTestRes, 1);

    paTestBio = Named(new QWidget(paRecord), "paTestBio");
    auto *bio = new QHBoxLayout(paTestBio);
    bio->setContentsMargins(0, 0, 0, 0);
    bio->setSpacing(6);
    BioR = NewPlot(paTestBio, "BioR", 200, 80);
    BioL = NewPlot(paTestBio, "BioL", 200, 80);
    bio->addWidget(BioR, 1);
    bio->addWidget(BioL, 1);
    // ZoomPanel() fills this array, so the three members may be read from it only after that call.
    std::array<QPushButton *, 3> zoom{};
    paBioZoom = ZoomPanel(BioL, "paBioZoom", QStringLiteral("Bio"), zoom);
    btnEnlargeBio = zoom[0];
    btnReduceBio = zoom[1];
    btn11Bio = zoom[2];
    auto *zoomLayout = new TEdgeLayout(BioL);
    zoomLayout->AddAnchored(paBioZoom, Qt::TopEdge | Qt::RightEdge, QMargins(0, 3, 3, 0));
    record->addWidget(paTestBio, 1);

    paTestX = Named(new QWidget(paRecord), "paTestX");
    auto *x = new QHBoxLayout(paTestX);
    x->setContentsMargins(2, 0, 2, 0);
    lbXDiv = NamedLabel(paTestX, "lbXDiv");
    lbXAxis = NamedLabel(paTestX, "lbXAxis", QStringLiteral("Time base [s]"));
    // The entries are plain numbers of seconds without a unit, which the caption beside the box
    // supplies. A unit in the entries would break any reading of them as numbers.
    cbXRes = NamedCombo(paTestX, "cbXRes",
                        {QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("180")});
    x->addWidget(lbXDiv);
    x->addStretch();
    AddWidgets(x, {lbXAxis, cbXRes});
    record->addWidget(paTestX);
    page->addWidget(paRecord, 1);

    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    // A fixed frame of 160 by 120 pixels, left without a layout on purpose of order: SetupCamera()
    // gives it one when a camera is found, and Qt refuses a second layout on the same widget.
    // Without a camera SetupCamera() hides the frame, and the buttons below move up.
    paIRCam = Named(new QWidget(tsTest), "paIRCam");
    paIRCam->setFixedSize(160, 120);
    side->addWidget(paIRCam, 0, Qt::AlignRight);
    paTestBtns = Named(new QWidget(tsTest), "paTestBtns");
    auto *buttons = new QVBoxLayout(paTestBtns);
    buttons->setContentsMargins(0, 0, 0, 4);
    btnMCtrl = NamedButton(paTestBtns, "btnMCtrl", QStringLiteral("&Start"));
    btnMEnd = NamedButton(paTestBtns, "btnMEnd", QStringLiteral("Finish"));
    btnAbort = NamedButton(paTestBtns, "btnAbort", QStringLiteral("Abort Recording"));
    btnClear = NamedButton(paTestBtns, "btnClear", QStringLiteral("Delete"));
    btnBioSig = NamedButton(paTestBtns, "btnBioSig", QStringLiteral("Biosi&gnal"));
    btnSetRL = NamedButton(paTestBtns, "btnSetRL", QStringLiteral("Enable Redlight"));
    cbAutoRed = NamedCheck(paTestBtns, "cbAutoRed", QStringLiteral("Auto redlight mode in dark phase"));
    btnPatient = NamedButton(paTestBtns, "btnPatient", QStringLiteral("Patient"));
    btnImped = NamedButton(paTestBtns, "btnImped", QStringLiteral("Impedance"));
    btnCallAmpl = NamedButton(paTestBtns, "btnCallAmpl", QStringLiteral("Amplifier"));
    btnIRCam = NamedButton(paTestBtns, "btnIRCam", QStringLiteral("IR Camera"));
    btnDBSave = NamedButton(paTestBtns, "btnDBSave", QStringLiteral("Save Examination"));
    lbSettings = NamedLabel(paTestBtns, "lbSettings");
    // The text may run over several lines in the narrow column. Wrapping lets it grow downwards
    // instead of asking for more width than the fixed panel has.
    lbSettings->setWordWrap(true);
    lbSettings->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnEOGEnd = NamedButton(paTestBtns, "btnEOGEnd", QStringLiteral("Return to Main menu"));
    for (QPushButton *button : {btnMCtrl, btnMEnd, btnAbort})
        button->setMinimumHeight(36);
    // Usable only while a run goes on.
    btnMEnd->setEnabled(false);
    btnAbort->setEnabled(false);
    AddWidgets(buttons, {btnMCtrl, btnMEnd, btnAbort, btnClear, btnBioSig, btnSetRL, cbAutoRed, btnPatient, btnImped,
                         btnCallAmpl, btnIRCam, btnDBSave});
    // The settings text has the only stretch in the column. It takes all the spare height and so
    // holds the return button at the bottom edge, away from the recording buttons.
    buttons->addWidget(lbSettings, 1);
    buttons->addWidget(btnEOGEnd);
    // The width is fixed, so neither a long translated caption nor the settings text can take room
    // from the traces.
    paTestBtns->setFixedWidth(kButtonPanelWidth);
    side->addWidget(paTestBtns, 1);
    page->addLayout(side);
}

// Builds the evaluation column, with graphs, saccade views, value tables and filter controls from
// top to bottom, beside a control column of fixed width. The two stretched blocks share the height
// that the tables and filter controls leave, so those lower parts keep their size when the window
// shrinks and the plots give way.
void TfmEOG::CreateAnalysisPage()
{
    auto *page = new QHBoxLayout(tsResult);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(5);
    paEval = Named(new QWidget(tsResult), "paEval");
    auto *eval = new QVBoxLayout(paEval);
    eval->setContentsMargins(0, 0, 0, 0);
    eval->setSpacing(0);

    paResGraph = Named(new QWidget(paEval), "paResGraph");
    auto *graph = new QVBoxLayout(paResGraph);
    graph->setContentsMargins(0, 0, 0, 0);
    graph->setSpacing(0);
    paPhases = Named(new QWidget(paResGraph), "paPhases");
    auto *phases = new QHBoxLayout(paPhases);
    phases->setContentsMargins(0, 0, 0, 0);
    paDR = NamedLabel(paPhases, "paDR", QStringLiteral("Dark"));
    paLR = NamedLabel(paPhases, "paLR", QStringLiteral("Light"));
    paDL = NamedLabel(paPhases, "paDL", QStringLiteral("Dark"));
    paLL = NamedLabel(paPhases, "paLL", QStringLiteral("Light"));
    // The spacing has to be 0, or the style's own gap would be added between the labels and they
    // would no longer match the plots above them.
    phases->setSpacing(0);
    for (QLabel *label : {paDR, paLR, paDL, paLL})
        label->setAlignment(Qt::AlignCenter);
    // Each eye's labels under its SO plot, a quarter of the width less 4 pixels each: the right
    // eye's from the left edge, the left eye's ending at the right edge.
    phases->addWidget(paDR, 1);
    phases->addWidget(paLR, 1);
    // These 16 pixels are the 4 taken off each of the four labels. At a width of 816 pixels each
    // label gets (816 - 16) / 4 = 200, which is a quarter, 204, less 4.
    phases->addSpacing(16);
    phases->addWidget(paDL, 1);
    phases->addWidget(paLL, 1);
    paEvalRes = Named(new QWidget(paResGraph), "paEvalRes");
    auto *res = new QHBoxLayout(paEvalRes);
    res->setContentsMargins(0, 0, 0, 0);
    // Left empty, as the slot into which the result panels move when they leave the recording
    // page. The phase labels follow below it and stay on this page.
    m_evalResLayout = new QVBoxLayout;
    res->addLayout(m_evalResLayout);
    graph->addWidget(paEvalRes, 1);
    graph->addWidget(paPhases);
    // The result graphs take 60 % of the height above the tables; the saccade views the rest
    // less 10 pixels above and 4 below them.
    eval->addWidget(paResGraph, 3);
    auto *below = new QVBoxLayout;
    // Without this the style's default spacing would come on top of the 10 and 4 pixels set by
    // hand.
    below->setSpacing(0);
    below->addSpacing(10);

    paBioSaccs = Named(new QWidget(paEval), "paBioSaccs");
    auto *saccs = new QVBoxLayout(paBioSaccs);
    saccs->setContentsMargins(0, 0, 0, 0);
    gbResSaccs = Named(new QGroupBox(QStringLiteral("Saccades at marker"), paBioSaccs), "gbResSaccs");
    auto *markers = new QHBoxLayout(gbResSaccs);
    markers->setSpacing(1);
    grRT = NewPlot(gbResSaccs, "grRT", 80, 50);
    grRP = NewPlot(gbResSaccs, "grRP", 80, 50);
    grLT = NewPlot(gbResSaccs, "grLT", 80, 50);
    grLP = NewPlot(gbResSaccs, "grLP", 80, 50);
    for (TGraph2D *plot : {grRT, grRP, grLT, grLP})
        markers->addWidget(plot, 1);
    gbComplRes = Named(new QGroupBox(QStringLiteral("Complete Response"), paBioSaccs), "gbComplRes");
    auto *complete = new QHBoxLayout(gbComplRes);
    complete->setSpacing(4);
    grRespR = NewPlot(gbComplRes, "grRespR", 120, 40);
    grRespL = NewPlot(gbComplRes, "grRespL", 120, 40);
    complete->addWidget(grRespR, 1);
    complete->addWidget(grRespL, 1);
    // The saccades at the markers two thirds, the complete responses a third less 3 pixels.
    saccs->setSpacing(0);
    // With 390 pixels for both groups, the factors 2 and 1 give 260 to the markers and 130 to the
    // second row. The 3 pixel gap lies inside that row and leaves 127 for the complete responses.
    saccs->addWidget(gbResSaccs, 2);
    auto *completeRow = new QVBoxLayout;
    completeRow->setSpacing(0);
    completeRow->addSpacing(3);
    completeRow->addWidget(gbComplRes, 1);
    saccs->addLayout(completeRow, 1);
    below->addWidget(paBioSaccs, 1);
    below->addSpacing(4);
    eval->addLayout(below, 2);

    // The value tables side by side above the filter controls; ShowFOTable places the FO table.
    paEvalBott = Named(new QWidget(paEval), "paEvalBott");
    auto *bottom = new QVBoxLayout(paEvalBott);
    bottom->setContentsMargins(0, 0, 0, 0);
    // This panel gets no layout, because the FO table is placed by coordinates. Its children
    // therefore report no size to the layout around it, and the height and the minimum width have
    // to be set by hand below.
    paResTables = Named(new QWidget(paEvalBott), "paResTables");
    sgSORes = ResultGrid(paResTables, "sgSORes", 6);
    sgFORes = ResultGrid(paResTables, "sgFORes", 4);
    for (QTableWidget *grid : {sgSORes, sgFORes})
        grid->setFixedWidth(kResultTableWidth);
    sgFORes->move(EOGFOTableLeft(true), 0);
    // The SO table is the taller of the two, with 6 rows against 4, so its height of 136 pixels
    // covers both. It may be read before the window is shown, since setFixedHeight() has already
    // resized the table.
    paResTables->setFixedHeight(sgSORes->height());
    // The room needed reaches from the left edge to the right end of the FO table in the position
    // set above. Both lines must use the same argument, or the table could be cut off.
    paResTables->setMinimumWidth(EOGFOTableLeft(true) + kResultTableWidth);
    bottom->addWidget(paResTables);
    auto *bott = new QHBoxLayout;
    bott->setContentsMargins(0, 0, 2, 0);
    bott->setSpacing(0);
    bottom->addLayout(bott);
    paEvalBottR = Named(new QWidget(paEvalBott), "paEvalBottR");
    auto *bottR = new QHBoxLayout(paEvalBottR);
    bottR->setContentsMargins(0, 0, 0, 0);
    cbSaccAmpl = NamedCheck(paEvalBottR, "cbSaccAmpl", QStringLiteral("Show calc. sacc. ampl."));
    cbShowMedTags = NamedCheck(paEvalBottR, "cbShowMedTags", QStringLiteral("Show median markers"));
    AddWidgets(bottR, {cbSaccAmpl, cbShowMedTags});
    paEvalBottL = Named(new QWidget(paEvalBott), "paEvalBottL");
    auto *bottL = new QHBoxLayout(paEvalBottL);
    bottL->setContentsMargins(0, 0, 0, 0);
    cbNRFilter = NamedCheck(paEvalBottL, "cbNRFilter", QStringLiteral("No response/Spike  filter"));
    bottL->addWidget(cbNRFilter);
    bottL->addWidget(CaptionLabel(paEvalBottL, QStringLiteral("Auto-smooth count ")));
    edAutoSmooths = ShortEdit(paEvalBottL, "edAutoSmooths");
    bottL->addWidget(edAutoSmooths);
    bottL->addStretch();
    bott->addWidget(paEvalBottR);
    bott->addSpacing(10);
    // The filter part takes the rest of the row, and the stretch at its own end keeps its controls
    // together on the left.
    bott->addWidget(paEvalBottL, 1);
    eval->addWidget(paEvalBott);
    page->addWidget(paEval, 1);

    paEvalCtrls = Named(new QWidget(tsResult), "paEvalCtrls");
    // A fixed width; paEval has the page's only stretch and takes everything else.
    paEvalCtrls->setFixedWidth(300);
    auto *ctrls = new QVBoxLayout(paEvalCtrls);
    ctrls->setContentsMargins(0, 0, 0, 0);
    btnSmooth = NamedButton(paEvalCtrls, "btnSmooth", QStringLiteral("Smooth"));
    btnRestore = NamedButton(paEvalCtrls, "btnRestore", QStringLiteral("Reset Smooths"));
    auto *smooth = new QHBoxLayout;
    AddWidgets(smooth, {btnSmooth, btnRestore});
    mmRes = Named(new QPlainTextEdit(paEvalCtrls), "mmRes");
    btnPatParams = NamedButton(paEvalCtrls, "btnPatParams", QStringLiteral("Patient Parameters"));
    btnExamParams = NamedButton(paEvalCtrls, "btnExamParams", QStringLiteral("Exam. Parameters"));
    btnPrint = NamedButton(paEvalCtrls, "btnPrint", QStringLiteral("Print"));
    ctrls->addLayout(smooth);
    ctrls->addWidget(CaptionLabel(paEvalCtrls, QStringLiteral("Result Text")));
    // The result text grows with the window, while the buttons above and below it keep their
    // height.
    ctrls->addWidget(mmRes, 1);
    AddWidgets(ctrls, {btnPatParams, btnExamParams, btnPrint});
    page->addWidget(paEvalCtrls);
}

// Builds the settings page: each topic is a group box, and a grid of three columns inside
// paControls arranges them at the end. Several boxes stay empty or hold default entries here,
// because their contents depend on the devices, the ini and the saved programs; FormCreate() and
// the methods it calls complete them.
void TfmEOG::CreateControlsPage()
{
    auto *outer = new QVBoxLayout(tsControls);
    paControls = Named(new QWidget(tsControls), "paControls");
    auto *grid = new QGridLayout(paControls);
    grid->setContentsMargins(0, 0, 0, 0);

    gbSOCtrls = Named(new QGroupBox(QString(), paControls), "gbSOCtrls");
    auto *so = new QVBoxLayout(gbSOCtrls);
    cbSOEnbl = NamedCheck(gbSOCtrls, "cbSOEnbl", QStringLiteral("Perform Slow Oscillations Examination (SO)"));
    // The inputs have a panel of their own below the check box. Disabling or hiding that panel
    // acts on all of them at once and leaves the check box usable; the FO group is built the same
    // way.
    paSOCtrls = Named(new QWidget(gbSOCtrls), "paSOCtrls");
    auto *soGrid = new QGridLayout(paSOCtrls);
    soGrid->setContentsMargins(0, 0, 0, 0);
    edDarkTime = ShortEdit(paSOCtrls, "edDarkTime");
    edDarkAdapt = ShortEdit(paSOCtrls, "edDarkAdapt");
    edLPTime = ShortEdit(paSOCtrls, "edLPTime");
    edLightTime = ShortEdit(paSOCtrls, "edLightTime");
    edLightAdapt = ShortEdit(paSOCtrls, "edLightAdapt");
    cbSOPause = NamedCombo(paSOCtrls, "cbSOPause",
                           {QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                            QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("35"), QStringLiteral("40"),
                            QStringLiteral("45"), QStringLiteral("50")});
    lbBreakDiff = NamedLabel(paSOCtrls, "lbBreakDiff");
    // The table holds the pointers as they are now, so each control has to be created above it.
    // The base type QWidget lets the edits and the combo box stand in one list.
    const std::pair<const char *, QWidget *> soRows[] = {
        {"Dark time incl. adaption [min]", edDarkTime}, {"Dark adaption [min]", edDarkAdapt},
        {"Light pre-adaption time [min]", edLPTime},    {"Light time incl. adaption [min]", edLightTime},
        {"Light adaption [min]", edLightAdapt},         {"Break duration  [s]", cbSOPause}};
    // The caption uses the row first, then the line with the control raises it. After six pairs
    // the row is 6, and the label for the break takes that next free row across both columns. A
    // new pair in the table moves it down by itself.
    int row = 0;
    for (const auto &[caption, control] : soRows) {
        soGrid->addWidget(CaptionLabel(paSOCtrls, QLatin1String(caption)), row, 0);
        soGrid->addWidget(control, row++, 1);
    }
    soGrid->addWidget(lbBreakDiff, row, 0, 1, 2);
    so->addWidget(cbSOEnbl);
    so->addWidget(paSOCtrls);

    gbFOCtrls = Named(new QGroupBox(QString(), paControls), "gbFOCtrls");
    auto *fo = new QVBoxLayout(gbFOCtrls);
    cbFOEnbl = NamedCheck(gbFOCtrls, "cbFOEnbl", QStringLiteral("Perform Fast Oszillations Examination (FO)"));
    paFOCtrls = Named(new QWidget(gbFOCtrls), "paFOCtrls");
    auto *foGrid = new QGridLayout(paFOCtrls);
    foGrid->setContentsMargins(0, 0, 0, 0);
    edFOCycles = ShortEdit(paFOCtrls, "edFOCycles");
    edFOTime = ShortEdit(paFOCtrls, "edFOTime");
    foGrid->addWidget(CaptionLabel(paFOCtrls, QStringLiteral("Total number of cycles")), 0, 0);
    foGrid->addWidget(edFOCycles, 0, 1);
    foGrid->addWidget(CaptionLabel(paFOCtrls, QStringLiteral("Cycle time [s]")), 1, 0);
    foGrid->addWidget(edFOTime, 1, 1);
    fo->addWidget(cbFOEnbl);
    fo->addWidget(paFOCtrls);

    gbCommon = Named(new QGroupBox(QStringLiteral("Common"), paControls), "gbCommon");
    auto *common = new QGridLayout(gbCommon);
    edAltDurat = ShortEdit(gbCommon, "edAltDurat");
    edVangle = ShortEdit(gbCommon, "edVangle");
    cbVPerDeg = NamedCheck(gbCommon, "cbVPerDeg", QStringLiteral("Normalize amplitudes to angle (Volt / deg)"));
    cbDilated = NamedCheck(gbCommon, "cbDilated", QStringLiteral("Dilated Eyes"));
    common->addWidget(CaptionLabel(gbCommon, QStringLiteral("Saccade time (1 jump)")), 0, 0);
    common->addWidget(edAltDurat, 0, 1);
    common->addWidget(CaptionLabel(gbCommon, QStringLiteral("sec")), 0, 2);
    common->addWidget(CaptionLabel(gbCommon, QStringLiteral("View angle [deg]")), 1, 0);
    common->addWidget(edVangle, 1, 1);
    common->addWidget(cbVPerDeg, 2, 0, 1, 3);
    common->addWidget(cbDilated, 3, 0, 1, 3);

    // No member keeps this group, and its object name differs from the variable's name. A later
    // lookup has to use "gbDefaults".
    auto *gbUser = Named(new QGroupBox(QStringLiteral("User programs"), paControls), "gbDefaults");
    auto *user = new QGridLayout(gbUser);
    edProgId = NamedEdit(gbUser, "edProgId");
    // Longer names cannot be typed or pasted; the edit cuts them to 20 characters.
    edProgId->setMaxLength(20);
    cbFreeProgs = NamedCombo(gbUser, "cbFreeProgs");
    cbLoadProg = NamedCombo(gbUser, "cbLoadProg");
    cbDelProg = NamedCombo(gbUser, "cbDelProg");
    btnSaveUP = NamedButton(gbUser, "btnSaveUP", QStringLiteral("Save"));
    btnLoadUP = NamedButton(gbUser, "btnLoadUP", QStringLiteral("Load"));
    btnDelUP = NamedButton(gbUser, "btnDelUP", QStringLiteral("Delete"));
    btnSaveStdProg = NamedButton(gbUser, "btnSaveStdProg", QStringLiteral("Save as standard program"));
    user->addWidget(CaptionLabel(gbUser, QStringLiteral("Name")), 0, 0);
    user->addWidget(edProgId, 0, 1);
    user->addWidget(cbFreeProgs, 1, 0, 1, 2);
    user->addWidget(btnSaveUP, 1, 2);
    user->addWidget(cbLoadProg, 2, 0, 1, 2);
    user->addWidget(btnLoadUP, 2, 2);
    user->addWidget(cbDelProg, 3, 0, 1, 2);
    user->addWidget(btnDelUP, 3, 2);
    user->addWidget(btnSaveStdProg, 4, 0, 1, 3);
    user->setColumnStretch(1, 1);

    auto *gbStim = Named(new QGroupBox(QStringLiteral("Stimulus"), paControls), "gbStimulus");
    auto *stim = new QVBoxLayout(gbStim);
    rgStimSel =
        Named(new TRadioGroup(QStringLiteral("Device"), {QStringLiteral("GF"), QStringLiteral("LED 7")}, gbStim),
              "rgStimSel");
    cbPLed = NamedCheck(gbStim, "cbPLed", QStringLiteral("Fixation during brak"));
    btnDoBeep = NamedButton(gbStim, "btnDoBeep", QStringLiteral("Beep on Jump"));
    // The button stays pressed after a click and so shows the state of the switch. Its clicked
    // signal comes after the state has changed, so a handler reads the new state.
    btnDoBeep->setCheckable(true);
    AddWidgets(stim, {rgStimSel, cbPLed, btnDoBeep});
    stim->addStretch();

    gbG380BG = Named(new QGroupBox(QStringLiteral("Ganzfeld Background"), paControls), "gbG380BG");
    auto *bg = new QGridLayout(gbG380BG);
    lbG380Err = NamedLabel(gbG380BG, "lbG380Err");
    lbG380Err->setStyleSheet(QStringLiteral("color: red"));
    lbG380Err->setWordWrap(true);
    // Hidden until SetupGanzfeld() finds that the port did not open and puts the reason into it.
    lbG380Err->setVisible(false);
    cbHInt = NamedCombo(gbG380BG, "cbHInt");
    // Four default levels. SetupGanzfeld() keeps them for an older Ganzfeld model and replaces
    // them with the configured names for a newer one.
    rgRCB = Named(new TRadioGroup(
                      QStringLiteral("Background"),
                      {QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")},
                      gbG380BG),
                  "rgRCB");
    lbDimUp1 = NamedLabel(gbG380BG, "lbDimUp1", QStringLiteral("Dim up"));
    edDimUp = ShortEdit(gbG380BG, "edDimUp");
    lbDimUp2 = NamedLabel(gbG380BG, "lbDimUp2", QStringLiteral("s"));
    bg->addWidget(lbG380Err, 0, 0, 1, 3);
    bg->addWidget(CaptionLabel(gbG380BG, QStringLiteral("Halogen")), 1, 0);
    bg->addWidget(cbHInt, 1, 1, 1, 2);
    bg->addWidget(rgRCB, 2, 0, 1, 3);
    bg->addWidget(lbDimUp1, 3, 0);
    bg->addWidget(edDimUp, 3, 1);
    bg->addWidget(lbDimUp2, 3, 2);
    // This label lies outside the Ganzfeld group because it is its substitute: SetupGanzfeld()
    // shows the group when there is a Ganzfeld object and this label when there is none.
    lbBGIntens = NamedLabel(paControls, "lbBGIntens");
    rgRCV = Named(new TRadioGroup(QStringLiteral("IR Illumination"),
                                  {QStringLiteral("Off"), QStringLiteral("Dark On"), QStringLiteral("Light On"),
                                   QStringLiteral("Always On")},
                                  paControls),
                  "rgRCV");

    gbIRCamera = Named(new QGroupBox(QStringLiteral("IR Camera"), paControls), "gbIRCamera");
    auto *camera = new QVBoxLayout(gbIRCamera);
    cbIRCam = NamedCombo(gbIRCamera, "cbIRCam");
    camera->addWidget(cbIRCam);

    gbAutoRange = Named(new QGroupBox(QStringLiteral("Amplifier"), paControls), "gbAutoRange");
    auto *ampl = new QGridLayout(gbAutoRange);
    lbRange = NamedLabel(gbAutoRange, "lbRange", QStringLiteral("Range"));
    // The frame brings its own combo boxes for range and filters. It spans the rows 0 to 2, so its
    // rows have to keep the order of the three captions on its left.
    frmAmplChanSetup = new TfrmAmplChanSetup(gbAutoRange);
    ampl->addWidget(lbRange, 0, 0);
    ampl->addWidget(CaptionLabel(gbAutoRange, QStringLiteral("High Cut [Hz]")), 1, 0);
    ampl->addWidget(CaptionLabel(gbAutoRange, QStringLiteral("Low Cut [Hz]")), 2, 0);
    ampl->addWidget(frmAmplChanSetup, 0, 1, 3, 1);
    edRMin = ShortEdit(gbAutoRange, "edRMin");
    edRMax = ShortEdit(gbAutoRange, "edRMax");
    cbC1Map = NamedCombo(gbAutoRange, "cbC1Map");
    cbC2Map = NamedCombo(gbAutoRange, "cbC2Map");
    ampl->addWidget(CaptionLabel(gbAutoRange, QStringLiteral("Auto range min [%]")), 3, 0);
    ampl->addWidget(edRMin, 3, 1);
    ampl->addWidget(CaptionLabel(gbAutoRange, QStringLiteral("Auto range max [%]")), 4, 0);
    ampl->addWidget(edRMax, 4, 1);
    ampl->addWidget(CaptionLabel(gbAutoRange, QStringLiteral("Right (C1)")), 5, 0);
    ampl->addWidget(cbC1Map, 5, 1);
    ampl->addWidget(CaptionLabel(gbAutoRange, QStringLiteral("Left (C2)")), 6, 0);
    ampl->addWidget(cbC2Map, 6, 1);

    // The SO group spans the rows 0 and 1 and the amplifier group the rows 2 and 3, so that the
    // tall groups stand beside two smaller ones. A new row in the grid means checking both spans.
    grid->addWidget(gbSOCtrls, 0, 0, 2, 1);
    grid->addWidget(gbFOCtrls, 2, 0);
    grid->addWidget(gbCommon, 3, 0);
    grid->addWidget(gbStim, 0, 1);
    grid->addWidget(rgRCV, 1, 1);
    grid->addWidget(gbIRCamera, 2, 1);
    grid->addWidget(gbUser, 3, 1);
    grid->addWidget(gbG380BG, 0, 2);
    grid->addWidget(lbBGIntens, 1, 2, Qt::AlignTop);
    grid->addWidget(gbAutoRange, 2, 2, 2, 1);
    lbEnabled = NamedLabel(tsControls, "lbEnabled",
                           QStringLiteral("Controls partly disabled! Load new program or clear data to enable "
                                          "controls input."));
    lbEnabled->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lbEnabled->setAlignment(Qt::AlignCenter);
    // Takes no room while hidden, so the controls below move down only when the message is shown.
    lbEnabled->setVisible(false);
    outer->addWidget(lbEnabled);
    outer->addStretch();
    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(paControls);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
}

// Builds the status bar from panels that paint themselves: each one calls sbStatusDrawPanel() with
// its index, so all drawing is in one method of the window. The panels are children of the bar and
// call back into the window, which therefore has to outlive them.
void TfmEOG::CreateStatusBar()
{
    sbStatus = Named(new QStatusBar(this), "sbStatus");
    // The grip would take a corner at the right end, next to the last panel.
    sbStatus->setSizeGripEnabled(false);
    setStatusBar(sbStatus);
    for (int n = 0; n < kStatusPanelCount; ++n) {
        auto *panel = new TStatusPanel(n, sbStatus);
        panel->setObjectName(QStringLiteral("sbStatusPanel%1").arg(n));
        panel->SetOnDraw(
            [this](QPainter &Canvas, int Index, const QRect &Rect) { sbStatusDrawPanel(Canvas, Index, Rect); });
        panel->setMinimumHeight(20);
        sbStatusPanels[size_t(n)] = panel;
        // Permanent widgets are not covered by temporary messages of the bar. Only panel 0 has a
        // stretch factor and takes the width that the fixed panels leave.
        sbStatus->addPermanentWidget(panel, n == 0 ? 1 : 0);
    }
    // The indexes 1 to 3 are used without a check, so kStatusPanelCount must be at least 4.
    // Together these panels take 470 pixels, and the rest goes to panel 0.
    sbStatusPanels[1]->setFixedWidth(170);
    sbStatusPanels[2]->setFixedWidth(240);
    sbStatusPanels[3]->setFixedWidth(60);
}
