#pragma once

#include <QString>

class TEOGData;
enum class TEOGEye;

// The value tables of the analysis page, read the same by the page, the printout and the CSV.
enum class TEOGResultTable { SO, FO };

// The text of a value cell: SO rows 1..5 (trough, trough time, peak, peak time, Arden ratio),
// FO rows 1..3 (maximum, minimum, ratio); empty for other rows and for an Arden ratio of 0.
[[nodiscard]] QString EOGResultCellText(const TEOGData &Record, TEOGResultTable Table, int Row, TEOGEye Eye);

// Seconds as minutes + "'" + seconds + "''".
[[nodiscard]] QString EOGMinutesText(int Seconds);
