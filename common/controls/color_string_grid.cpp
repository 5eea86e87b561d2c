/*
 * Routes the painting of a table's cells to the grid's own DrawCell: the item delegate translates
 * Qt's item state into grid state, and DrawCell picks brush and font, lets OnGetCellColor change
 * them and draws the text. Headings are ordinary cells in the first m_fixedRows rows and
 * m_fixedCols columns. Those two counts decide both the look of a cell and its item flags, so a
 * change of them or of the grid's size has to run MarkFixedCells again.
 */
#include "common/controls/color_string_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The grid is parent as well as target, so Qt deletes the delegate together with the grid it
// points to.
class TCellDelegate : public QStyledItemDelegate
{
public:
    explicit TCellDelegate(TColorStringGrid *Grid) : QStyledItemDelegate(Grid), m_grid(Grid) {}

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const int col = Index.column(), row = Index.row();
        TGridDrawState state;
        if (Option.state & QStyle::State_Selected) state |= gdSelected;
        // The current index survives the loss of focus, so hasFocus() is needed to drop the
        // focused state while another control has it.
        if (Index == m_grid->currentIndex() && m_grid->hasFocus()) state |= gdFocused;
        if (row < m_grid->FixedRows() || col < m_grid->FixedCols()) state |= gdFixed;
        m_grid->DrawCell(*Painter, col, row, Option.rect, state);
    }

private:
    TColorStringGrid *m_grid;
};

} // namespace

TColorStringGrid::TColorStringGrid(QWidget *Owner) : QTableWidget(Owner)
{
    const QPalette &palette = QApplication::palette();
    m_color = QColorToTColor(palette.color(QPalette::Base));
    m_fixedColor = QColorToTColor(palette.color(QPalette::Button));
    // Headings are cells of the table itself, so Qt's header views are hidden; their default
    // section sizes still set the cells to 64 x 24.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(64);
    verticalHeader()->setDefaultSectionSize(24);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setItemDelegate(new TCellDelegate(this));
    setColumnCount(5);
    setRowCount(5);
    // Runs after both counts are set, so that the cells exist: of the 5 x 5 grid with one fixed
    // row and column, 9 cells get an item.
    MarkFixedCells();
}

void TColorStringGrid::SetColCount(int Value)
{
    setColumnCount(std::max(Value, 0));
    MarkFixedCells();
}

void TColorStringGrid::SetRowCount(int Value)
{
    setRowCount(std::max(Value, 0));
    MarkFixedCells();
}

void TColorStringGrid::SetFixedCols(int Value)
{
    // Not limited by the column count: with a larger value every column is fixed.
    m_fixedCols = std::max(Value, 0);
    MarkFixedCells();
    viewport()->update();
}

void TColorStringGrid::SetFixedRows(int Value)
{
    m_fixedRows = std::max(Value, 0);
    MarkFixedCells();
    viewport()->update();
}

QString TColorStringGrid::Cells(int ACol, int ARow) const
{
    // A cell that was never written may have no item and reads as an empty string.
    const QTableWidgetItem *cell = item(ARow, ACol);
    return cell ? cell->text() : QString();
}

void TColorStringGrid::SetCells(int ACol, int ARow, const QString &Text)
{
    // A write outside the grid is dropped; it does not enlarge the grid.
    if (ACol < 0 || ARow < 0 || ACol >= columnCount() || ARow >= rowCount()) return;
    QTableWidgetItem *cell = item(ARow, ACol);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(ARow, ACol, cell);
        SetCellFlags(cell, ACol, ARow);
    }
    cell->setText(Text);
}

void TColorStringGrid::SetColor(TColor Value)
{
    m_color = Value;
    viewport()->update();
}

void TColorStringGrid::SetFixedColor(TColor Value)
{
    m_fixedColor = Value;
    viewport()->update();
}

void TColorStringGrid::SetSuppressSelectColor(bool Value)
{
    m_suppressSelectColor = Value;
    viewport()->update();
}

// Fixed cells carry an item that can be neither selected nor edited; the others are plain.
void TColorStringGrid::MarkFixedCells()
{
    // Can be run again at any time: existing items keep their text and have just their flags
    // corrected, also when a cell stops being fixed. Ordinary cells without an item are left empty
    // to save the allocation.
    for (int row = 0; row < rowCount(); ++row)
        for (int col = 0; col < columnCount(); ++col) {
            const bool fixed = row < m_fixedRows || col < m_fixedCols;
            QTableWidgetItem *cell = item(row, col);
            if (!cell && !fixed) continue;
            if (!cell) {
                cell = new QTableWidgetItem;
                setItem(row, col, cell);
            }
            SetCellFlags(cell, col, row);
        }
}

void TColorStringGrid::SetCellFlags(QTableWidgetItem *Cell, int ACol, int ARow)
{
    const bool fixed = ARow < m_fixedRows || ACol < m_fixedCols;
    const Qt::ItemFlags flags =
        fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    // setFlags reports every call as a change of the cell, equal or not.
    if (Cell->flags() != flags) Cell->setFlags(flags);
}

void TColorStringGrid::DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect, TGridDrawState AState)
{
    const QPalette &p = palette();
    QBrush brush(TColorToQColor(m_color));
    TCellFont font(this->font(), p.color(QPalette::Text));
    // Fixed wins over selected, and with m_suppressSelectColor a selected cell stays with m_color.
    // AState still carries gdSelected then, so the handler can tell.
    if (AState & gdFixed) {
        brush = QBrush(TColorToQColor(m_fixedColor));
        font.Color = p.color(QPalette::ButtonText);
    } else if ((AState & gdSelected) && !m_suppressSelectColor) {
        brush = p.brush(QPalette::Highlight);
        font.Color = p.color(QPalette::HighlightedText);
    }
    // The handler has the last word on brush and font, even for fixed and selected cells. It takes
    // the row before the column, the reverse of DrawCell.
    if (OnGetCellColor) OnGetCellColor(this, ARow, ACol, AState, brush, font);

    // The painter is shared with the cells drawn next, so font and pen must not leak out.
    Canvas.save();
    Canvas.fillRect(Rect, brush);
    Canvas.setFont(font);
    Canvas.setPen(font.Color);
    Canvas.drawText(Rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Cells(ACol, ARow));
    Canvas.restore();
}
