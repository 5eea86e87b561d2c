#pragma once

#include "mfcommon/core/record/channel_formula_record.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TScanData;

namespace mfwindows {

// The formulas offered in the formula boxes: the lines of FORMULA.TXT beside the program
// (UTF-8, else Windows-1252), sorted; the built-in three when the file is missing or empty.
QStringList LoadFormulaList();
// Writes the list sorted as UTF-8 into FORMULA.TXT in the program folder (the folder the
// program's own files go to when that cannot be written); false when it cannot be written.
bool SaveFormulaList(QStringList Formulas);
// "E2,E4" for the bits of channels 2 and 4 of a background mask.
QString BackgroundText(uint16_t Mask);
// The mask of every other channel k (k != Channel) whose "E<k>" the text names in any case.
uint16_t BackgroundMask(const QString &Text, int Channel);

// "Channel - Configuration": the names of the six channels of a scan record, the formulas that
// compute channels from the recorded ones, and the channels drawn behind each channel. An
// automatic formula (beginning with "$", such as the best-of channel's) is shown and never
// handed to the calculator.
class TfmEdChan : public QDialog
{
    Q_OBJECT

public:
    explicit TfmEdChan(QWidget *Parent = nullptr);

    // Fills the rows from the record and shows the dialog modally; the modal result.
    int Execute(TScanData &Data);
    int Execute(TChannelFormulaRecord &Data);
    void FormShow();
    // Applies the rows to the record; stays open at a formula the calculator rejects.
    void btnOKClick();

    // The multifocal record, or any other scan record through FormulaRecord (which goes first).
    TScanData *Record = nullptr;
    TChannelFormulaRecord *FormulaRecord = nullptr;
    // After OK, the channel the last formula computed; 0 when none did.
    int Channel = 0;
    // True once OK changed the record, also when it stopped at a rejected formula.
    bool Changed = false;
    const QStringList &Formulas() const { return FFormulas; }

    struct TChannelRow
    {
        QWidget *Row = nullptr;
        QLabel *lbNo = nullptr;         // "E<n>"
        QLineEdit *edName = nullptr;    // the channel name
        QComboBox *cbFormula = nullptr; // the formula, "* RAW Data *" for a recorded channel
        QComboBox *cbBackground = nullptr;
    };
    std::array<TChannelRow, 6> Rows;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    static constexpr int kRowDistance = 40;

private:
    TChannelRow CreateRow(QWidget *Parent, int Number, const TChannelRow *Model);
    // The record the rows are for; nullptr without one.
    TChannelFormulaRecord *Target();
    bool ApplyFormula(int Number);

    QStringList FFormulas;
    std::unique_ptr<TChannelFormulaRecord> FScanRecord; // the view on Record
    TScanData *FScanRecordOf = nullptr;
};

} // namespace mfwindows
