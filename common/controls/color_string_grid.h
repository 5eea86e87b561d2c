#pragma once

#include "platform/delphi/tcolor.h"

#include <QBrush>
#include <QColor>
#include <QFlags>
#include <QFont>
#include <QTableWidget>

#include <functional>

enum TGridDrawStateItem { gdSelected = 0x01, gdFocused = 0x02, gdFixed = 0x04 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

// The font of one cell together with its colour, which a QFont does not carry.
class TCellFont : public QFont
{
public:
    TCellFont() = default;
    TCellFont(const QFont &Font, const QColor &FontColor) : QFont(Font), Color(FontColor) {}
    QColor Color;
};

using TGetCellColorEvent =
    std::function<void(QObject *Sender, int ARow, int ACol, TGridDrawState AState, QBrush &ABrush, TCellFont &AFont)>;

// A string grid whose cells the owner colours one by one. Rows and columns count from 0 and
// include the fixed (heading) rows and columns at the top and left, which are not selectable.
class TColorStringGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit TColorStringGrid(QWidget *Owner = nullptr);

    int ColCount() const { return columnCount(); }
    void SetColCount(int Value);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int Value);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int Value);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int Value);
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString &Text);
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    TColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor Value);
    // Non-fixed cells keep the grid's colour when selected.
    bool SuppressSelectColor() const { return m_suppressSelectColor; }
    void SetSuppressSelectColor(bool Value);

    TGetCellColorEvent OnGetCellColor;

    // Paints one cell: its brush and font by state, then as OnGetCellColor changes them.
    virtual void DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect, TGridDrawState AState);

private:
    void MarkFixedCells();
    void SetCellFlags(QTableWidgetItem *Cell, int ACol, int ARow);

    int m_fixedCols = 1;
    int m_fixedRows = 1;
    TColor m_color = clWhite;
    TColor m_fixedColor = clSilver;
    bool m_suppressSelectColor = false;
};
