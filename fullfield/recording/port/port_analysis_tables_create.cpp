// The Analysis page's grids, the Comments and Parameters tabs, the filter list and the
// connections of the page's tables, filters and command buttons.

#include "common/controls/named.h"
#include "fullfield/recording/port/event_hook.h"
#include "fullfield/recording/port/port_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {
// Both headers are hidden because the captions are cells in row 0. The triggers allow editing, but
// SetCell's flags decide which cells accept it.
QTableWidget *Grid(QWidget *Parent, const char *Name)
{
    auto *grid = Named(new QTableWidget(Parent), Name);
    grid->horizontalHeader()->setVisible(false);
    grid->verticalHeader()->setVisible(false);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

// Inserting moves the tabs from Index onwards one place to the right, so a caller adding several
// has to count the ones it has just inserted.
QWidget *Tab(QTabWidget *Tabs, int Index, const char *Name, const char *Caption)
{
    auto *page = Named(new QWidget(Tabs), Name);
    Tabs->insertTab(Index, page, QString::fromLatin1(Caption));
    return page;
}
} // namespace

// Builds what the page needs from the start and connects its controls. The tab page, sgNormalData,
// the result editor, the filter list and the buttons must already exist; the other grids wait for
// EnsureAnalysisTables.
void TfmPort::CreateAnalysisTables()
{
    const int diag = pcTabs->indexOf(tsDiagData);
    tsComments = Tab(pcTabs, diag + 1, "tsComments", "Comments");
    tsParams = Tab(pcTabs, diag + 2, "tsParams", "Parameters");
    lbResult = Named(new QLabel(QStringLiteral("Examination Result Text:"), tsDiagData), "lbResult");
    // sgNormalData is not made by Grid(), so it gets the hidden headers here and, below, the
    // triggers of a display-only grid.
    for (QTableWidget *grid : {sgNormalData}) {
        grid->horizontalHeader()->setVisible(false);
        grid->verticalHeader()->setVisible(false);
    }
    sgNormalData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each of the three tabs: its grids above, the result text (which follows the tab shown,
    // pcTabsChange) in the bottom quarter under its label. The value grids share their height
    // as ArrangeResultGrids says. The other grids join sgNormalData with EnsureAnalysisTables.
    auto *grids = new QVBoxLayout;
    grids->setSpacing(4);
    grids->addWidget(sgNormalData, 1);
    auto *params = new QHBoxLayout;
    params->setSpacing(2);
    auto *comments = new QVBoxLayout;
    // The content layout has to be the first item of each tab: EnsureAnalysisTables and
    // ArrangeResultGrids fetch it with itemAt(0). Its stretch of 3 against the editor's 1 leaves
    // the editor a quarter of the height.
    for (auto [tab, content] :
         {std::pair<QWidget *, QLayout *>{tsDiagData, grids}, std::pair<QWidget *, QLayout *>{tsComments, comments},
          std::pair<QWidget *, QLayout *>{tsParams, params}}) {
        auto *column = new QVBoxLayout(tab);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addLayout(content, 3);
    }
    tsDiagData->layout()->addWidget(lbResult);
    // The cast is needed for the stretch argument, which QLayout::addWidget does not take.
    static_cast<QBoxLayout *>(tsDiagData->layout())->addWidget(mmDescTestResult, 1);

    // The order matters, as entries are addressed by index: UpdateShortTable rewrites entry 0 with
    // the number of smoothing passes.
    lbFilters->addItems({QStringLiteral("Smooth Sel. Step (0x)"), QStringLiteral("Smooth Group"),
                         QStringLiteral("Blinking Artifact remove"), QStringLiteral("Restore Sel. Step"),
                         QStringLiteral("Restore Group"), QStringLiteral("Delete Curve from Result"),
                         QStringLiteral("Baseline corr.")});
    btnDefDSP->setText(QStringLiteral("Define DSP Filter"));
    btnDSPFlt->setText(QStringLiteral("Apply DSP Filter"));

    connect(lbFilters, &QListWidget::itemClicked, this, [this] { lbFiltersClick(); });
    // Both buttons share one handler, which tells them apart by the button passed to it.
    for (QPushButton *button : {btnDefDSP, btnDSPFlt})
        connect(button, &QPushButton::clicked, this, [this, button] { btnDefDSPClick(button); });
    connect(btnCpyRes, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    connect(mmDescTestResult, &QPlainTextEdit::textChanged, this, [this] { mmDescTestResultChange(); });
    // Pairs with the textChanged connection above: typing marks the record modified, leaving the
    // editor stores the text.
    new TEventHook(mmDescTestResult, QEvent::FocusOut, [this] { DescTestExit(); });

    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnFreqSpec, &QPushButton::clicked, this, [this] { btnFreqSpecClick(); });
    connect(btnOfflineAvg, &QPushButton::clicked, this, [this] { btnGoOfflAvgClick(); });
    connect(btnCalcPlots, &QPushButton::clicked, this, [this] { btnCalcPlotsClick(); });
    connect(btnNextGrp, &QPushButton::clicked, this, [this] { btnNextGrpClick(); });
    connect(btnExamParams, &QPushButton::clicked, this, [this] { btnExamParamsClick(); });
    connect(btnLeaveProg, &QPushButton::clicked, this, [this] { btnLeaveProgClick(); });
    for (QPushButton *button : {btnLoadTest, btnDBServ})
        connect(button, &QPushButton::clicked, this, [this, button] { ModeBtnClick(button); });
}

// Does its work once. sgData is both the mark that the grids exist and the first one made, so a
// second call returns at once; the fill methods test the same pointer.
void TfmPort::EnsureAnalysisTables()
{
    if (sgData) return;
    sgData = Grid(tsDiagData, "sgData");
    sgGrpVals = Grid(tsDiagData, "sgGrpVals");
    // The exception among the grids: its captions are in the header, so its rows start with values
    // at row 0.
    sgGrpVals->horizontalHeader()->setVisible(true);
    sgComments = Grid(tsComments, "sgComments");
    sgControls = Grid(tsParams, "sgControls");
    sgPatParams = Grid(tsParams, "sgPatParams");
    sgShortInfo = Grid(paEvalBott, "sgShortInfo");
    // Placed left of the controls with stretch 1. If the panel has another kind of layout, the
    // grid is not added to it.
    if (auto *bottom = qobject_cast<QHBoxLayout *>(paEvalBott->layout())) bottom->insertWidget(0, sgShortInfo, 1);
    sgShortInfo->setMinimumWidth(kShortInfoMinWidth);
    // sgComments and sgPatParams are not in this list because the operator types into them.
    for (QTableWidget *grid : {sgData, sgGrpVals, sgShortInfo, sgControls})
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *grids = static_cast<QBoxLayout *>(tsDiagData->layout()->itemAt(0)->layout());
    // Inserted above sgNormalData, with the group values added below it. The stretches are
    // starting values that ArrangeResultGrids replaces.
    grids->insertWidget(0, sgData, 1);
    grids->addWidget(sgGrpVals, 1);
    auto *params = static_cast<QBoxLayout *>(tsParams->layout()->itemAt(0)->layout());
    params->addWidget(sgControls, 2);
    params->addWidget(sgPatParams, 1);
    static_cast<QBoxLayout *>(tsComments->layout()->itemAt(0)->layout())->addWidget(sgComments);
    SetTableHeaders();

    // The signal gives only the position, so the text is read back from the item; a cell without
    // one counts as an empty comment. Fills do not get here because they block the grid's signals.
    connect(sgComments, &QTableWidget::cellChanged, this, [this](int Row, int Col) {
        const QTableWidgetItem *item = sgComments->item(Row, Col);
        sgCommentsSetEditText(Row, Col, item ? item->text() : QString());
    });
    // A committed cell is a left cell: the grid writes its values at once.
    connect(sgPatParams, &QTableWidget::cellChanged, this, [this] { sgPatParamsExit(); });
    new TEventHook(sgPatParams, QEvent::FocusOut, [this] { sgPatParamsExit(); });
    // The columns share a grid's width whenever it changes.
    for (QTableWidget *grid : {sgData, sgNormalData, sgGrpVals, sgControls, sgPatParams, sgComments})
        new TEventHook(grid->viewport(), QEvent::Resize, [this] { ArrangeResultGrids(); });
    // Queued: the selection rebuilds the grid whose click is still being handled.
    connect(
        sgShortInfo, &QTableWidget::cellClicked, this,
        [this](int Row, int) { sgShortInfoSelectCell(Row, sgShortInfo->rowCount(), sgData->rowCount()); },
        Qt::QueuedConnection);
    // The cells the page refresh has left out meanwhile, in its order; it fills nothing
    // without a record.
    if (!Record()) return;
    // The order matters: the setup makes the rows and columns, the selection needs those rows, and
    // the values go into the finished cells and refresh the short table once more.
    SetupValueTables();
    SelectTableRows();
    SelectMarkerColumn();
    UpdateShortTable();
    FillValueTables();
}
