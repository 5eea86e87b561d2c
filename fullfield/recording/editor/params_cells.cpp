/*
 * Trims an edit's text before reading it as a number, and turns a missing grid item into an empty
 * string.
 */
#include "fullfield/recording/editor/params_cells.h"

#include "platform/delphi/format.h"

#include <QLineEdit>
#include <QTableWidget>

int IntOf(const QLineEdit *Edit, int Default)
{
    return StrToIntDef(Edit->text().trimmed(), Default);
}

QString CellText(const QTableWidget *Grid, int Row, int Col)
{
    const QTableWidgetItem *item = Grid->item(Row, Col);
    return item ? item->text() : QString();
}
