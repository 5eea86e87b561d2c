#pragma once

#include <QChar>
#include <QString>

// A text that a spreadsheet would open as a formula: it starts with "=", "+", "-" or "@", has
// more than that one character and is not a number.
bool IsCsvFormulaText(const QString &Text);

// A text as one cell of a CSV line separated by Separator: line breaks become blanks, so the
// cell stays on its line; a formula text gets a leading apostrophe; a text holding Separator,
// ";" or a double quote is enclosed in double quotes with every inner quote doubled. The
// separator after the cell is the caller's.
QString CsvTextField(const QString &Text, QChar Separator);
