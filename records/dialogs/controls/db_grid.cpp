/*
 * Couples a table view with a data set model so that the view's selection and the data set's
 * cursor follow each other. A cursor move arrives as CurrentRowChanged and goes to FollowCursor; a
 * selection made in the view goes back through SetCurrentRow. Two flags tell the grid's own
 * changes from the operator's: m_following while the selection is being set, m_sizing while
 * columns are being sized. Column widths are remembered by field name, so they outlast a model
 * reset that renumbers the columns.
 */
#include "records/dialogs/controls/db_grid.h"

#include "platform/db/dataset_model.h"
#include "platform/db/field.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// The combo editor of the columns with a pick list.
class TPickListDelegate : public QStyledItemDelegate
{
public:
    explicit TPickListDelegate(TDBGrid &Grid) : QStyledItemDelegate(&Grid), m_grid(Grid) {}

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The list is looked up each time an editor opens, so a list set or removed later applies
        // from the next edit on.
        const QStringList items = m_grid.PickList(Index.column());
        if (items.isEmpty()) return QStyledItemDelegate::createEditor(Parent, Option, Index);
        auto *combo = new QComboBox(Parent);
        combo->setObjectName(QStringLiteral("PickList"));
        combo->setEditable(true);
        combo->addItems(items);
        return combo;
    }
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(Editor)) {
            // Set as text and not by list index, so a stored value that is missing from the list
            // still shows and is written back unchanged.
            combo->setEditText(Index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(Editor, Index);
    }
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(Editor)) {
            Model->setData(Index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(Editor, Model, Index);
    }

private:
    TDBGrid &m_grid;
};
} // namespace

TDBGrid::TDBGrid(QWidget *Parent) : QTableView(Parent), m_model(new TDataSetModel(nullptr, this))
{
    // Must come before the connections below: setModel creates the selection model they use, and a
    // later setModel would replace it and lose the connection.
    setModel(m_model);
    // The view does not take ownership of a delegate; this one is freed because its constructor
    // makes the grid its parent.
    setItemDelegate(new TPickListDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    connect(m_model, &TDataSetModel::CurrentRowChanged, this, &TDBGrid::FollowCursor);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &Current) {
        // Without the m_following test, a selection set by FollowCursor would be sent back to the
        // data set as if the operator had picked it.
        if (!m_following && Current.isValid()) m_model->SetCurrentRow(Current.row());
    });
    // The header's own reset may resize sections; only the operator's resizing is kept.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_sizing = true; });
    // A reset drops the selection; the cursor's row is selected again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // SizeColumns also clears m_sizing, which ends the span that modelAboutToBeReset began.
        SizeColumns();
        FollowCursor(m_model->CurrentRow());
    });
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, &TDBGrid::SizeColumns);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int Column, int, int NewWidth) { ColumnResized(Column, NewWidth); });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSource(TDataSource *Source)
{
    m_model->SetDataSource(Source);
    SizeColumns();
    FollowCursor(m_model->CurrentRow());
}

TDataSource *TDBGrid::DataSource() const
{
    return m_model->DataSource();
}

void TDBGrid::SetReadOnly(bool ReadOnly)
{
    m_model->SetReadOnly(ReadOnly);
}

bool TDBGrid::ReadOnly() const
{
    return m_model->ReadOnly();
}

void TDBGrid::SetRowSelect(bool RowSelect)
{
    setSelectionBehavior(RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TDBGrid::SetMultiSelect(bool MultiSelect)
{
    setSelectionMode(MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TDBGrid::SetPickList(int Column, const QStringList &Items)
{
    if (Items.isEmpty())
        m_pickLists.remove(Column);
    else
        m_pickLists.insert(Column, Items);
}

void TDBGrid::focusInEvent(QFocusEvent *Event)
{
    // Sent before the base class handles the focus, so receivers run first.
    emit Entered();
    QTableView::focusInEvent(Event);
}

// Gives each column its remembered width or works out a new one. With a display width of 10, 7
// pixels per character and a margin of 7, the text needs 77; a title needing 90 raises that to 90,
// and a shown value needing 120 raises it to 120. The result is stored, so later, shorter values
// do not narrow the column again.
void TDBGrid::SizeColumns()
{
    // setColumnWidth makes the header report sectionResized; the flag keeps ColumnResized from
    // recording that as the operator's choice.
    m_sizing = true;
    const int charWidth = fontMetrics().averageCharWidth();
    // The cell's text margins on both sides and the grid line.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const TField *field = m_model->ColumnField(column);
        if (!field) continue;
        // A field met for the first time gets an empty entry here, and its Width of 0 forces the
        // calculation below.
        TColumnWidth &kept = m_columnWidths[field->FieldName()];
        if (kept.Width <= 0 || kept.DisplayWidth != field->DisplayWidth() || kept.Title != field->DisplayLabel()) {
            kept.DisplayWidth = field->DisplayWidth();
            kept.Title = field->DisplayLabel();
            kept.Width = std::max(kept.DisplayWidth * charWidth + margin, horizontalHeader()->sectionSizeHint(column));
            // A new title or display width also discards a width the operator chose.
            kept.OperatorSized = false;
        }
        // The values shown are never cut (a date and time is wider than its display width in
        // average characters); a width the operator chose stays.
        if (!kept.OperatorSized) kept.Width = std::max(kept.Width, sizeHintForColumn(column));
        setColumnWidth(column, kept.Width);
    }
    m_sizing = false;
}

// Records a width dragged by the operator under the field's name. A width of 0 would not last:
// SizeColumns takes it as not yet sized.
void TDBGrid::ColumnResized(int Column, int NewWidth)
{
    if (m_sizing) return;
    const TField *field = m_model->ColumnField(Column);
    if (!field) return;
    auto kept = m_columnWidths.find(field->FieldName());
    if (kept == m_columnWidths.end()) return;
    kept->Width = NewWidth;
    kept->OperatorSized = true;
}

// Selects the data set's row but stays in the operator's column, limited to the columns there are:
// with 3 columns, column 5 becomes 2, and no current column (-1) becomes 0. A row out of range, as
// in an empty data set, clears the selection.
void TDBGrid::FollowCursor(int Row)
{
    if (m_following) return;
    m_following = true;
    if (Row < 0 || Row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        const int column = std::max(0, currentIndex().column());
        const QModelIndex index = m_model->index(Row, std::min(column, std::max(0, m_model->columnCount() - 1)));
        // An index that is already current is left alone, because ClearAndSelect would drop the
        // other rows of a multiple selection when the operator's own pick comes back from the
        // model.
        if (index.isValid() && index != currentIndex())
            selectionModel()->setCurrentIndex(
                index,
                QItemSelectionModel::ClearAndSelect |
                    (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
        if (index.isValid()) scrollTo(index);
    }
    m_following = false;
}
