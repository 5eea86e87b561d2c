// The pages "Assign Steps/Groups", "Automation" and "Patient Parameters" of the program editor.

#include "fullfield/recording/editor/params_form.h"

#include "common/config/electrodes.h"
#include "common/controls/named.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/editor/params_cells.h"
#include "platform/delphi/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {
// One column for the group name and one for each step a group can hold.
constexpr int kMaxGridColumns = TEvalGrp::MaxSteps + 1;
constexpr int kGroupColumnWidth = 60;
constexpr int kModeMask = 128; // the mode's high bit is a flag of its own

// The position in this list is the usage mode that goes into the record, 0 to 3, so a new order
// would change the meaning of stored parameters.
const QStringList &UsageTexts()
{
    static const QStringList texts{QStringLiteral("Unused"), QStringLiteral("Fix value"),
                                   QStringLiteral("Ask for value"), QStringLiteral("Optional value")};
    return texts;
}

void SetCell(QTableWidget *Grid, int Row, int Col, const QString &Text, bool Editable = true)
{
    auto *item = new QTableWidgetItem(Text);
    // A cell that is not editable cannot be selected either, as the enabled flag is the only one
    // left.
    if (!Editable) item->setFlags(Qt::ItemIsEnabled);
    Grid->setItem(Row, Col, item);
}

QComboBox *UsageBox(QWidget *Parent, int Mode)
{
    auto *box = new QComboBox(Parent);
    for (const QString &text : UsageTexts())
        box->addItem(TranslateText(text));
    // The remainder takes off the high bit, so a mode of 130 selects entry 2; the clamp keeps
    // other values within the four texts.
    box->setCurrentIndex(std::clamp(Mode % kModeMask, 0, 3));
    return box;
}
} // namespace

void TfmParams::BuildAssignPages()
{
    auto *assign = new QVBoxLayout(tsAssign);
    assign->addWidget(
        new QLabel(QStringLiteral("Assign step numbers to groups with no gaps, first step = group master"), tsAssign));
    sgGroups = Named(new QTableWidget(tsAssign), "sgGroups");
    sgGroups->horizontalHeader()->setVisible(false);
    sgGroups->verticalHeader()->setVisible(false);
    assign->addWidget(sgGroups, 1);
    btnProcess = Named(new QPushButton(QStringLiteral("Apply"), tsAssign), "btnProcess");
    assign->addWidget(btnProcess);

    auto *automat = new QVBoxLayout(tsAutomat);
    gbAutomat = Named(new QGroupBox(QStringLiteral("Automated Test Run"), tsAutomat), "gbAutomat");
    auto *form = new QFormLayout(gbAutomat);
    cbAutoRestart = Named(new QCheckBox(QStringLiteral("Auto-start next step on stop"), gbAutomat), "cbAutoRestart");
    form->addRow(cbAutoRestart);
    edCycles = Named(new QLineEdit(gbAutomat), "edCycles");
    form->addRow(QStringLiteral("# of complete test cycles"), edCycles);
    edCyclePause = Named(new QLineEdit(gbAutomat), "edCyclePause");
    form->addRow(QStringLiteral("Pause between cycles [s]"), edCyclePause);
    automat->addWidget(gbAutomat);
    automat->addWidget(new QLabel(QStringLiteral("Set pause before next step in page Test Steps / Test"), tsAutomat));
    automat->addStretch();

    auto *pat = new QVBoxLayout(tsPatParams);
    lbVersionText = Named(new QLabel(tsPatParams), "lbVersionText");
    pat->addWidget(lbVersionText);
    auto *gbPatParams =
        Named(new QGroupBox(QStringLiteral("Additional patient examination parameters"), tsPatParams), "gbPatParams");
    auto *pp = new QVBoxLayout(gbPatParams);
    xsgPatParams = Named(new QTableWidget(0, 3, gbPatParams), "xsgPatParams");
    xsgPatParams->setHorizontalHeaderLabels(
        {QStringLiteral("Parameter"), QStringLiteral("Usage"), QStringLiteral("Default value")});
    xsgPatParams->verticalHeader()->setVisible(false);
    // The usage selectors show their whole text.
    xsgPatParams->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    pp->addWidget(xsgPatParams, 1);
    cbPPDefault = Named(new QComboBox(gbPatParams), "cbPPDefault");
    cbPPDefault->setEditable(true);
    pp->addWidget(cbPPDefault);
    auto *buttons = new QHBoxLayout;
    btnAddPPRow = Named(new QPushButton(QStringLiteral("Add row"), gbPatParams), "btnAddPPRow");
    btnDelPPRow = Named(new QPushButton(QStringLiteral("Delete last row"), gbPatParams), "btnDelPPRow");
    btnApplyPP = Named(new QPushButton(QStringLiteral("Apply"), gbPatParams), "btnApplyPP");
    for (QPushButton *button : {btnAddPPRow, btnDelPPRow, btnApplyPP})
        buttons->addWidget(button);
    pp->addLayout(buttons);
    pat->addWidget(gbPatParams, 1);

    connect(btnProcess, &QPushButton::clicked, this, &TfmParams::btnProcessClick);
    connect(btnAddPPRow, &QPushButton::clicked, this, &TfmParams::btnAddPPRowClick);
    connect(btnDelPPRow, &QPushButton::clicked, this, &TfmParams::btnDelPPRowClick);
    connect(btnApplyPP, &QPushButton::clicked, this, &TfmParams::btnApplyPPClick);
    // The signal gives row before column, while the handler takes column before row.
    connect(xsgPatParams, &QTableWidget::currentCellChanged, this,
            [this](int Row, int Col) { xsgPatParamsSelectCell(Col, Row); });
    connect(cbPPDefault, &QComboBox::currentTextChanged, this, [this](const QString &Text) {
        const int row = xsgPatParams->currentRow();
        // Text typed or chosen in the box goes straight into the default value cell of the current
        // row. Changes made by code during a fill are held off by Filling(), or else clearing the
        // box would wipe the cell.
        if (row >= 0 && !Filling()) SetCell(xsgPatParams, row, 2, Text);
    });
}

void TfmParams::FillGroupGrid()
{
    if (!FRecord) return;
    const int groups = FRecord->GetGroupCount();
    const int columns = std::min(kMaxGridColumns, FRecord->GetStepCount() + 1);
    sgGroups->clear();
    sgGroups->setRowCount(groups + 1);
    sgGroups->setColumnCount(columns);
    sgGroups->setColumnWidth(0, kGroupColumnWidth);
    SetCell(sgGroups, 0, 0, QString(), false);
    for (int n = 1; n < columns; ++n)
        SetCell(sgGroups, 0, n, QStringLiteral("GS") + QString::number(n), false);
    for (int g = 1; g <= groups; ++g) {
        SetCell(sgGroups, g, 0, QStringLiteral("GRP") + QString::number(g), false);
        const TEvalGrp *group = FRecord->GetGroup(g);
        // Column 1 is kept for the master step, and the other steps fill up from column 2 in their
        // stored order. With StepNo 4, 7, 5 and master 7 the row reads 7, 4, 5.
        int next = 2;
        for (int slot = 1; slot < columns; ++slot) {
            const int step = slot <= TEvalGrp::MaxSteps ? group->StepNo[size_t(slot - 1)] : 0;
            if (step > 0 && step == group->MasterStep) {
                SetCell(sgGroups, g, 1, QString::number(step));
            } else if (next < columns) {
                SetCell(sgGroups, g, next++, step > 0 ? QString::number(step) : QString());
            }
        }
        // A group without a master still gets an editable cell in column 1.
        if (!sgGroups->item(g, 1)) SetCell(sgGroups, g, 1, QString());
    }
}

// Rebuilds the groups from the grid: cells are read row by row from the left, then steps found
// nowhere go to group 1. With two groups, four steps, cells 2 and 1 in the first row and 2 and 9
// in the second, group 1 is given 2, 1, 3, 4 and group 2 nothing.
void TfmParams::ApplyGroupAssignment()
{
    if (!FRecord) return;
    // The old memberships go first, since the loops below just add steps.
    FRecord->RemoveAllGroupMembers();
    const int steps = FRecord->GetStepCount();
    std::set<int> taken;
    for (int g = 1; g < sgGroups->rowCount() && g <= FRecord->GetGroupCount(); ++g)
        for (int c = 1; c < sgGroups->columnCount(); ++c) {
            const int step = StrToIntDef(CellText(sgGroups, g, c).trimmed(), 0);
            // Blank or unreadable cells give 0 and are skipped, as are numbers past the last step;
            // of a repeated step the first place counts.
            if (step < 1 || step > steps || taken.count(step)) continue;
            taken.insert(step);
            FRecord->AssignStepToGroup(step, g);
        }
    for (int n = 1; n <= steps; ++n)
        if (!taken.count(n)) FRecord->AssignStepToGroup(n, 1);
    FRecord->CurrentGroup = 0;
    FRecord->SetCurrentGroup(1);
    FillStepList();
    FillGroupList();
    ShowStep();
    // Redraws the grid from the record, so that skipped entries vanish and steps added to group 1
    // show up.
    FillGroupGrid();
    // Ends up true when at least one group is left without steps, like group 2 in the example
    // above.
    FGroupsIncomplete = false;
    for (int g = 1; g <= FRecord->GetGroupCount(); ++g)
        if (FRecord->GetGroup(g)->StepCount == 0) FGroupsIncomplete = true;
}

void TfmParams::btnProcessClick()
{
    ApplyGroupAssignment();
}

void TfmParams::ShowAutomationAndPatParams()
{
    if (!FRecord) return;
    // A count instead of a flag lets fills nest. It has to go down again on the way out, so a
    // return added below must lower it too.
    ++m_filling;
    cbAutoRestart->setChecked(FRecord->AutoRestart);
    edCycles->setText(QString::number(FRecord->Cycles));
    edCyclePause->setText(QString::number(FRecord->CyclePause));
    lbVersionText->setText(TranslateText(QStringLiteral("Examination version Info:")) + QLatin1Char(' ') +
                           FRecord->VersionText);
    xsgPatParams->setRowCount(0);
    // The three lists are read side by side, so the shortest one limits the rows and no index runs
    // past an end.
    const qsizetype rows =
        std::min({FRecord->ParamNames.size(), qsizetype(FRecord->ParamModes.size()), FRecord->ParamDefaults.size()});
    for (int i = 0; i < rows; ++i) {
        xsgPatParams->insertRow(i);
        SetCell(xsgPatParams, i, 0, FRecord->ParamNames[i]);
        xsgPatParams->setCellWidget(i, 1, UsageBox(xsgPatParams, FRecord->ParamModes[i]));
        SetCell(xsgPatParams, i, 2, FRecord->ParamDefaults[i]);
    }
    --m_filling;
}

void TfmParams::gbAutomatExit()
{
    if (!FRecord) return;
    FRecord->AutoRestart = cbAutoRestart->isChecked();
    // Unreadable text stores a pause of 0 here and a cycle count of 1 below.
    FRecord->CyclePause = StrToIntDef(edCyclePause->text().trimmed(), 0);
    FRecord->Cycles = StrToIntDef(edCycles->text().trimmed(), 1);
}

void TfmParams::xsgPatParamsSelectCell(int, int Row)
{
    if (Row < 0) return;
    // Raised so that clearing and refilling the box is not written into the cell as if the user
    // had typed it.
    ++m_filling;
    const QString name = CellText(xsgPatParams, Row, 0);
    const QString current = CellText(xsgPatParams, Row, 2);
    cbPPDefault->clear();
    if (name.contains(QLatin1String("Electrode"))) {
        QStringList electrodes;
        GetElectrodeList(electrodes);
        cbPPDefault->addItems(electrodes);
    } else if (name.contains(QLatin1String("Dilated"))) {
        cbPPDefault->addItems({TranslateText(QStringLiteral("Yes")), TranslateText(QStringLiteral("No"))});
    } else {
        cbPPDefault->addItem(current);
    }
    // Comes after the items are added, because the first item put into an empty box is selected
    // and would replace the shown value.
    cbPPDefault->setEditText(current);
    --m_filling;
}

void TfmParams::btnAddPPRowClick()
{
    const int row = xsgPatParams->rowCount();
    xsgPatParams->insertRow(row);
    SetCell(xsgPatParams, row, 0, QString());
    // A new row starts with usage 0, Unused, and reaches the record when btnApplyPPClick runs.
    xsgPatParams->setCellWidget(row, 1, UsageBox(xsgPatParams, 0));
    SetCell(xsgPatParams, row, 2, QString());
}

void TfmParams::btnDelPPRowClick()
{
    // A single remaining row is kept.
    if (xsgPatParams->rowCount() > 1) xsgPatParams->removeRow(xsgPatParams->rowCount() - 1);
}

void TfmParams::btnApplyPPClick()
{
    if (!FRecord) return;
    // The record's parameters are replaced as a whole by the grid rows, so a row deleted in the
    // grid disappears from the record too.
    FRecord->ClearPatParams();
    for (int r = 0; r < xsgPatParams->rowCount(); ++r) {
        const auto *usage = qobject_cast<QComboBox *>(xsgPatParams->cellWidget(r, 1));
        const int index = usage ? usage->currentIndex() : 0;
        // A row without a usage box or with nothing selected is stored as 0, unused.
        FRecord->SetPatParam(CellText(xsgPatParams, r, 0), CellText(xsgPatParams, r, 2),
                             uint8_t(index >= 1 && index <= 3 ? index : 0));
    }
}
