/*
 * Builds the "Offline Averager" window, connects its controls and opens it on one curve. Execute
 * runs the whole life of the window: the constructor makes the controls and prepares the plots,
 * SetCurve stores the curve, and showing the window leads through showEvent and FormShow to
 * InitAveraging, which starts the work on the curve. SetCurve therefore has to come before the
 * window is shown. The list selector at the top lets "Export All" drive the page's curve list as
 * the operator would.
 */
#include "fullfield/recording/offline/offl_avg_form.h"

#include "common/controls/edge_layout.h"
#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/modal_runner.h"
#include "common/plot/graph2d.h"
#include "common/translate/translate.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int kClientWidth = 926;
constexpr int kClientHeight = 633;
constexpr int kSideWidth = 190;
// A TColor holds blue in the highest of its three bytes and red in the lowest, so 0x40 in front is
// blue 64, not red.
constexpr TColor kPlotBackground = 0x400000; // RGB(0,0,64)
constexpr TColor kRowGrey = clGray;
constexpr int kCaptionSize = 8;

TGraph2D *Plot(QWidget *Parent, const char *Name)
{
    TGraph2D *plot = Named(new TGraph2D(Parent), Name);
    plot->SetColor(kPlotBackground);
    plot->SetGridEnabled(true);
    return plot;
}
} // namespace

// The list is only borrowed: it is not deleted here and has to outlive the selector.
TListCurveSelector::TListCurveSelector(QListWidget *List, std::function<void()> Click)
    : m_list(List), m_click(std::move(Click))
{
}

int TListCurveSelector::Count() const
{
    // A missing list behaves like an empty one: no entries here, -1 as the selected entry, and
    // Select does nothing.
    return m_list ? m_list->count() : 0;
}

int TListCurveSelector::ItemIndex() const
{
    return m_list ? m_list->currentRow() : -1;
}

void TListCurveSelector::Select(int Index)
{
    if (!m_list) return;
    // Setting the row from code sends no click signal of the list, so the page's handler is called
    // by hand. It also runs when the entry was already selected. An Index of -1 clears the
    // selection.
    m_list->setCurrentRow(Index);
    if (m_click) m_click();
}

TfmOfflAvg::TfmOfflAvg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmOfflAvg"));
    setWindowTitle(QStringLiteral("Offline Averager"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The control pointers get their values here, so this must come before the connects and
    // FormCreate. It also means that values set while building reach no handler.
    BuildForm();
    setFixedSize(kClientWidth, kClientHeight);

    // valueChanged, like itemChanged below, is sent for changes made by code as well as by the
    // operator. Code that sets the block or a check without meaning an operator's action has to
    // block the signals.
    connect(udBlock, &QSpinBox::valueChanged, this, [this] { udBlockClick(true); });
    connect(clbExcludes, &QListWidget::itemChanged, this, [this] { clbExcludesClickCheck(true); });
    connect(Button1, &QPushButton::clicked, this, &TfmOfflAvg::Button1Click);
    connect(btnAcceptOffl, &QPushButton::clicked, this, [this] { btnAcceptOfflClick(true); });
    connect(btnCancelOffl, &QPushButton::clicked, this, [this] { btnAcceptOfflClick(false); });
    connect(btnExp, &QPushButton::clicked, this, [this] { btnExpClick(true); });
    connect(btnExpAll, &QPushButton::clicked, this, &TfmOfflAvg::btnExpAllClick);
    connect(btnExportSetup, &QPushButton::clicked, this, &TfmOfflAvg::btnExportSetupClick);
    // idClicked comes from a click, not from checking a button in code, so filling the settings
    // panel writes nothing to the ini file.
    connect(rgExpModeButtons, &QButtonGroup::idClicked, this, &TfmOfflAvg::rgExpModeClick);
    // Sent on Enter and when the field loses the focus, but not by setText.
    connect(edExpDir, &QLineEdit::editingFinished, this, &TfmOfflAvg::edExpDirExit);
    connect(Button2, &QPushButton::clicked, this, &TfmOfflAvg::Button2Click);
    FormCreate();
}

TfmOfflAvg::~TfmOfflAvg()
{
    FormDestroy();
}

bool TfmOfflAvg::Execute(QWidget *Parent, const TOfflAvgCurve &Curve)
{
    TfmOfflAvg form(Parent);
    form.SetCurve(Curve);
    RunModal(form);
    // The result is the flag that "Accept" sets, not the return value of the modal loop, so a
    // window closed in another way without "Accept" gives false.
    return form.Accepted();
}

// Only stores the values; nothing is drawn yet. The grid values replace the defaults of
// FormCreate. Record, step and selector remain the caller's and must live as long as the window.
void TfmOfflAvg::SetCurve(const TOfflAvgCurve &Curve)
{
    m_record = Curve.Record;
    m_step = Curve.Step;
    m_channel = Curve.Channel;
    m_xGridStep = Curve.XGridStep;
    m_gridStyle = Curve.GridStyle;
    m_gridColor = Curve.GridColor;
    m_selector = Curve.Selector;
}

void TfmOfflAvg::BuildForm()
{
    // The plot panel and the export settings share the left part; the settings show only
    // while the plot panel is hidden. The plots are placed by the block shown.
    Panel3 = Named(new QWidget(this), "Panel3");
    // Without this, Qt would not fill the panel with the grey of its own palette.
    Panel3->setAutoFillBackground(true);
    QPalette grey = Panel3->palette();
    grey.setColor(QPalette::Window, Qt::gray);
    Panel3->setPalette(grey);
    spOfflAvg = Plot(Panel3, "spOfflAvg");
    spOfflRes = Plot(Panel3, "spOfflRes");
    // The average below the rows takes one row's share of the height.
    m_plotLayout = new QVBoxLayout(Panel3);
    m_plotLayout->setContentsMargins(0, 0, 0, 1);
    m_plotLayout->setSpacing(5);
    m_plotLayout->addWidget(spOfflAvg, 1);
    m_plotLayout->addWidget(spOfflRes, 1);
    // Panel2 and paExpSettings have no value before these two calls, so the edge layout can only
    // be filled after them.
    BuildExportSettings();
    BuildSidePanel();
    auto *layout = new TEdgeLayout(this);
    // The side panel takes 190 of the 926 pixels, which leaves at most 736 for the plots or the
    // settings.
    layout->AddWidget(Panel2, TEdge::Right, kSideWidth);
    layout->AddWidget(Panel3, TEdge::Client);
    layout->AddWidget(paExpSettings, TEdge::Client);
}

void TfmOfflAvg::BuildSidePanel()
{
    Panel2 = Named(new QWidget(this), "Panel2");
    Label1 = NamedLabel(Panel2, "Label1", QStringLiteral("Exclude:"));
    clbExcludes = Named(new QListWidget(Panel2), "clbExcludes");
    Button1 = NamedButton(Panel2, "Button1", QStringLiteral("Deselect all"));
    lbBlock = NamedLabel(Panel2, "lbBlock");
    udBlock = Named(new QSpinBox(Panel2), "udBlock");
    // No curve is known yet, so there is no other block to move to.
    udBlock->setRange(0, 0);
    Label2 = NamedLabel(Panel2, "Label2", QStringLiteral("Averages"));
    lbAvgCnt = NamedLabel(Panel2, "lbAvgCnt");
    btnExp = NamedButton(Panel2, "btnExp", QStringLiteral("Export"));
    btnExpAll = NamedButton(Panel2, "btnExpAll", QStringLiteral("Export All"));
    btnExportSetup = NamedButton(Panel2, "btnExportSetup", QStringLiteral("Export Settings"));
    btnAcceptOffl = NamedButton(Panel2, "btnAcceptOffl", QStringLiteral("Accept"));
    btnCancelOffl = NamedButton(Panel2, "btnCancelOffl", QStringLiteral("Cancel"));

    auto *layout = new QGridLayout(Panel2);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(clbExcludes, 1, 0, 1, 2);
    layout->addWidget(Button1, 2, 0, 1, 2);
    layout->addWidget(lbBlock, 3, 0);
    layout->addWidget(udBlock, 3, 1);
    layout->addWidget(Label2, 4, 0);
    layout->addWidget(lbAvgCnt, 4, 1);
    // Row 5 is empty and takes the spare height, which keeps the buttons below it at the bottom.
    layout->setRowStretch(5, 1);
    layout->addWidget(btnExp, 6, 0, 1, 2);
    layout->addWidget(btnExpAll, 7, 0, 1, 2);
    layout->addWidget(btnExportSetup, 8, 0, 1, 2);
    layout->addWidget(btnAcceptOffl, 9, 0, 1, 2);
    layout->addWidget(btnCancelOffl, 10, 0, 1, 2);
}

void TfmOfflAvg::BuildExportSettings()
{
    paExpSettings = Named(new QWidget(this), "paExpSettings");
    // Starts hidden, since it shares its place with the plot panel; btnExportSetupClick and
    // Button2Click swap the two.
    paExpSettings->hide();
    Label3 = NamedLabel(paExpSettings, "Label3", QStringLiteral("Export Directory"));
    edExpDir = NamedEdit(paExpSettings, "edExpDir");
    rgExpMode = Named(new QGroupBox(QStringLiteral("Export Mode"), paExpSettings), "rgExpMode");
    rgExpModeButtons = new QButtonGroup(rgExpMode);
    auto *modes = new QGridLayout(rgExpMode);
    // The position becomes the button id, and rgExpModeClick uses that id as index into kModes.
    // Both lists must keep the same order.
    const char *const items[] = {"CSV", "XML"};
    for (int i = 0; i < 2; ++i) {
        auto *button = new QRadioButton(QString::fromLatin1(items[i]), rgExpMode);
        button->setObjectName(QStringLiteral("rgExpMode_%1").arg(i));
        rgExpModeButtons->addButton(button, i);
        modes->addWidget(button, 0, i);
    }
    Button2 = NamedButton(paExpSettings, "Button2", QStringLiteral("OK"));
    auto *layout = new QGridLayout(paExpSettings);
    layout->addWidget(Label3, 0, 0);
    layout->addWidget(edExpDir, 1, 0);
    layout->addWidget(rgExpMode, 2, 0);
    layout->addWidget(Button2, 3, 0, Qt::AlignLeft);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(0, 1);
}

void TfmOfflAvg::FormCreate()
{
    m_gridStyle = gsLines;
    m_gridColor = clSilver; // RGB(192,192,192)
    // Sized once for the highest number of slots, 200, with none of them included yet.
    m_flags.assign(size_t(kMaxSlots), false);
    InitForm(this);
    spOfflAvg->SetCaption(2, TranslateText(QStringLiteral("Single Responses")), clLime, kCaptionSize);
    spOfflRes->SetCaption(2, TranslateText(QStringLiteral("Average Response")), clAqua, kCaptionSize);
    // Plot channels count from 1, one for each of the eight rows of a block.
    for (int c = 1; c <= kBlockRows; ++c) {
        spOfflAvg->SetChanEnabled(c, true);
        spOfflAvg->SetChanColor(c, kRowGrey);
    }
    spOfflRes->SetChanEnabled(1, true);
    spOfflRes->SetChanVisible(1, true);
    spOfflRes->SetChanColor(1, clLime);
    spOfflAvg->ZeroAll();
    spOfflRes->ZeroAll();
}

void TfmOfflAvg::FormDestroy()
{
    UnregisterForm(this);
}

void TfmOfflAvg::showEvent(QShowEvent *Event)
{
    // Qt sends this event just before the window appears, so it is centred and set up before the
    // operator sees it.
    QDialog::showEvent(Event);
    CenterOnScreen(this);
    FormShow();
}

void TfmOfflAvg::FormShow()
{
    if (!m_step) {
        // Ending the dialog from its own show handler would leave its loop running.
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
        return;
    }
    InitAveraging();
}

void TfmOfflAvg::keyPressEvent(QKeyEvent *Event)
{
    if (FormKeyDown(Event)) return;
    // Other keys must go on to QDialog, otherwise Escape would no longer close the window.
    QDialog::keyPressEvent(Event);
}

bool TfmOfflAvg::FormKeyDown(QKeyEvent *Event)
{
    if (Event->key() != Qt::Key_F1) return false;
    RequestContextHelp(this);
    return true;
}
