#pragma once

#include <QString>

class QLineEdit;
class QTableWidget;

// Reading the program editor's edits and grid cells.

// The number in the edit's text, or Default when it is no number.
[[nodiscard]] int IntOf(const QLineEdit *Edit, int Default);
// The cell's text; empty for a cell without an item.
[[nodiscard]] QString CellText(const QTableWidget *Grid, int Row, int Col);
