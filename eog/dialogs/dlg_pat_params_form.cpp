/*
 * Lets the user edit the patient examination parameters of a record in a modal dialog, either
 * their values or their definitions. For the definitions, ShowParams copies the record into a
 * grid, selecting a cell prepares the entries its default-value editor will offer, and "Apply"
 * writes the whole grid back. Until then the edits live in the grid alone. The grid form keeps a
 * pointer to the record, so the record has to outlive the form's use. The two static functions of
 * the dialog each build the form they need, put it above the button row and run it.
 */
#include "eog/dialogs/dlg_pat_params_form.h"

#include "common/config/electrodes.h"
#include "common/controls/named_controls.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"
#include "records/exam/siro_data.h"
#include "records/patient/pat_params_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace eog {

// A combo box as the editor of a grid column: a drop-down list or an editable combo, its
// entries asked for when it opens.
class TComboDelegate : public QStyledItemDelegate
{
public:
    // Items is kept as a function and not as a list, so one delegate can offer different entries
    // from row to row.
    TComboDelegate(bool Editable, std::function<QStringList()> Items, QObject *Parent)
        : QStyledItemDelegate(Parent), m_editable(Editable), m_items(std::move(Items))
    {
    }

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(Parent);
        combo->setObjectName(objectName() + QStringLiteral("Editor"));
        combo->setEditable(m_editable);
        // Asked anew for each editor, which is how the default column gets the entries of the cell
        // selected last.
        combo->addItems(m_items());
        return combo;
    }
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        auto *combo = static_cast<QComboBox *>(Editor);
        const QString text = Index.data(Qt::EditRole).toString();
        const int found = combo->findText(text);
        // A text missing from the list is kept as typed in an editable combo. A drop-down list
        // stays on its first entry instead, so the usage cell of a newly added row opens at
        // "Unused".
        if (found >= 0)
            combo->setCurrentIndex(found);
        else if (m_editable)
            combo->setEditText(text);
    }
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        Model->setData(Index, static_cast<QComboBox *>(Editor)->currentText(), Qt::EditRole);
    }

private:
    bool m_editable;
    std::function<QStringList()> m_items;
};

TfrmDefPatParams::TfrmDefPatParams(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("frmDefPatParams"));
    auto *outer = new QVBoxLayout(this);
    gbPatParams = Named(new QGroupBox(TranslateText(QStringLiteral("Additional patient examination parameters")), this),
                        "gbPatParams");
    auto *group = new QVBoxLayout(gbPatParams);
    xsgPatParams = Named(new QTableWidget(0, 3, gbPatParams), "xsgPatParams");
    xsgPatParams->setHorizontalHeaderLabels({TranslateText(QStringLiteral("Parameter")),
                                             TranslateText(QStringLiteral("Usage")),
                                             TranslateText(QStringLiteral("Default value"))});
    xsgPatParams->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    xsgPatParams->horizontalHeader()->setStretchLastSection(true);
    xsgPatParams->setColumnWidth(colName, 180);
    xsgPatParams->setColumnWidth(colUsage, 150);
    // Dragging a row changes its visual position only; its logical index, which item() takes,
    // stays. btnApplyPPClick therefore has to translate between the two.
    xsgPatParams->verticalHeader()->setSectionsMovable(true);
    xsgPatParams->setMinimumSize(520, 220);
    // The table doesn't take ownership of its delegates, so both get this form as parent.
    cePatParamsUsage = new TComboDelegate(
        false, [] { return UsageTexts(); }, this);
    cePatParamsUsage->setObjectName(QStringLiteral("cePatParamsUsage"));
    cdPatElec = new TComboDelegate(
        true, [this] { return m_defaultItems; }, this);
    cdPatElec->setObjectName(QStringLiteral("cdPatElec"));
    xsgPatParams->setItemDelegateForColumn(colUsage, cePatParamsUsage);
    xsgPatParams->setItemDelegateForColumn(colDefault, cdPatElec);
    group->addWidget(xsgPatParams, 1);
    outer->addWidget(gbPatParams, 1);

    auto *buttons = new QHBoxLayout;
    btnAddPPRow = NamedButton(this, "btnAddPPRow", TranslateText(QStringLiteral("Add row")));
    btnDelPPRow = NamedButton(this, "btnDelPPRow", TranslateText(QStringLiteral("Delete last row")));
    btnApplyPP = NamedButton(this, "btnApplyPP", TranslateText(QStringLiteral("Apply")));
    buttons->addWidget(btnAddPPRow);
    buttons->addWidget(btnDelPPRow);
    buttons->addStretch();
    buttons->addWidget(btnApplyPP);
    outer->addLayout(buttons);

    connect(btnAddPPRow, &QPushButton::clicked, this, &TfrmDefPatParams::btnAddPPRowClick);
    connect(btnDelPPRow, &QPushButton::clicked, this, &TfrmDefPatParams::btnDelPPRowClick);
    connect(btnApplyPP, &QPushButton::clicked, this, &TfrmDefPatParams::btnApplyPPClick);
    // Moving to another cell refreshes m_defaultItems before an editor opens there; the previous
    // cell, also passed by the signal, isn't needed.
    connect(xsgPatParams, &QTableWidget::currentCellChanged, this,
            [this](int Row, int Column, int, int) { xsgPatParamsSelectCell(Row, Column); });
}

// The position in this list is the mode number, 0 to 3: ShowParams indexes it and btnApplyPPClick
// searches it. The order must stay, and the translations must differ from each other, or the
// search would find the lower mode.
QStringList TfrmDefPatParams::UsageTexts()
{
    return {TranslateText(QStringLiteral("Unused")), TranslateText(QStringLiteral("Fix value")),
            TranslateText(QStringLiteral("Ask for value")), TranslateText(QStringLiteral("Optional value"))};
}

void TfrmDefPatParams::ShowParams(TSIROdata &Record, bool Closes)
{
    m_record = &Record;
    m_closes = Closes;
    const QStringList usage = UsageTexts();
    const int count = int(Record.ParamNames.size());
    xsgPatParams->setRowCount(count);
    for (int n = 0; n < count; ++n) {
        const QString name = Record.ParamNames.at(n);
        // The remainder drops the bit worth 128, so a stored 130 shows as mode 2, "Ask for value".
        // A mode beyond the list would give an empty usage text.
        const int mode = Record.ParamModes.value(n) % 128;
        xsgPatParams->setItem(n, colName, new QTableWidgetItem(name));
        xsgPatParams->setItem(n, colUsage, new QTableWidgetItem(usage.value(mode)));
        xsgPatParams->setItem(n, colDefault, new QTableWidgetItem(Record.GetPatParamDefault(name)));
    }
}

// Cells of an added row have no item until they are edited; they read as empty text.
QString TfrmDefPatParams::CellText(int Row, int Column) const
{
    const QTableWidgetItem *item = xsgPatParams->item(Row, Column);
    return item ? item->text() : QString();
}

void TfrmDefPatParams::btnAddPPRowClick()
{
    // The new row gets no items, and "Apply" passes over it until it has a name.
    xsgPatParams->setRowCount(xsgPatParams->rowCount() + 1);
}

void TfrmDefPatParams::btnDelPPRowClick()
{
    // The last parameter row stays.
    if (xsgPatParams->rowCount() > 1) xsgPatParams->setRowCount(xsgPatParams->rowCount() - 1);
}

void TfrmDefPatParams::btnApplyPPClick()
{
    if (m_record) {
        // The list is rebuilt from nothing, so deleted rows vanish and the parameters take the
        // order of the grid.
        m_record->ClearPatParams();
        const QStringList usage = UsageTexts();
        QHeaderView *rows = xsgPatParams->verticalHeader();
        for (int visual = 0; visual < xsgPatParams->rowCount(); ++visual) {
            // Rows are stored as they appear: with A, B, C and C dragged to the top, visual 0 is
            // logical 2 and the order becomes C, A, B.
            const int row = rows->logicalIndex(visual);
            const QString name = CellText(row, colName).trimmed();
            // A nameless row would end the list where the program file is read back.
            if (name.isEmpty()) continue;
            // An empty or unknown usage text gives -1, which is stored as mode 0, "Unused".
            const int mode = int(usage.indexOf(CellText(row, colUsage)));
            m_record->SetPatParam(name, CellText(row, colDefault), uint8_t(mode > 0 ? mode : 0));
        }
    }
    // Emitted after the record is written, because the dialog closes on it.
    if (m_closes) emit ApplyCloses();
}

void TfrmDefPatParams::xsgPatParamsSelectCell(int Row, int Column)
{
    // The table reports -1 when no cell is current; the entries then stay as they were.
    if (Row < 0 || Column < 0) return;
    const QString name = CellText(Row, colName);
    m_defaultItems.clear();
    // Names are matched against the translated words, so the entries offered depend on the
    // program's language. A name holding both words gets the electrodes.
    if (name.contains(TranslateText(QStringLiteral("Electrode"))))
        GetElectrodeList(m_defaultItems);
    else if (name.contains(TranslateText(QStringLiteral("Dilated"))))
        m_defaultItems = {TranslateText(QStringLiteral("Yes")), TranslateText(QStringLiteral("No"))};
    else
        m_defaultItems = {CellText(Row, colDefault)};
}

// Makes the button row only; the layout's first place is left to the form that EditExamParams or
// EditDefaultParams inserts.
TfmDlgPatParams::TfmDlgPatParams(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmDlgPatParams"));
    setWindowTitle(TranslateText(QStringLiteral("Patient examination parameters")));
    auto *layout = new QVBoxLayout(this);
    paBtns = Named(new QWidget(this), "paBtns");
    auto *buttons = new QHBoxLayout(paBtns);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnCancel = NamedButton(paBtns, "btnCancel", TranslateText(QStringLiteral("OK")));
    btnOK = NamedButton(paBtns, "btnOK", TranslateText(QStringLiteral("Cancel")));
    btnCancel->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    layout->addWidget(paBtns);
    // The result follows the caption and not the member name: this button accepts, and
    // EditExamParams stores on mrOk alone.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrCancel); });
    InitForm(this);
}

TfmDlgPatParams::~TfmDlgPatParams()
{
    UnregisterForm(this);
}

int TfmDlgPatParams::EditExamParams(TSIROdata &Record, QWidget *Parent)
{
    TfmDlgPatParams dialog(Parent);
    dialog.frmPatParams = new TfrmPatParams(&dialog);
    dialog.frmPatParams->setMinimumSize(420, 220);
    // The cast relies on the constructor having made a QVBoxLayout; layout() returns the base
    // class, which has no insertWidget.
    static_cast<QVBoxLayout *>(dialog.layout())->insertWidget(0, dialog.frmPatParams, 1);
    dialog.frmPatParams->ShowParams(Record, false);
    const int result = dialog.exec();
    if (result == mrOk) dialog.frmPatParams->StoreParams(Record);
    return result;
}

int TfmDlgPatParams::EditDefaultParams(TSIROdata &Record, QWidget *Parent)
{
    TfmDlgPatParams dialog(Parent);
    // With the button row hidden, "Apply" is the way to mrOk; closing the window without it leaves
    // Record as it was.
    dialog.paBtns->hide();
    dialog.frmDefPatParams = new TfrmDefPatParams(&dialog);
    static_cast<QVBoxLayout *>(dialog.layout())->insertWidget(0, dialog.frmDefPatParams, 1);
    dialog.frmDefPatParams->ShowParams(Record, true);
    connect(dialog.frmDefPatParams, &TfrmDefPatParams::ApplyCloses, &dialog, [&dialog] { dialog.done(mrOk); });
    return dialog.exec();
}

} // namespace eog
