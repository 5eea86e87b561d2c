#pragma once

#include "mfcommon/display/fieldmap/legend_colors.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class TColorLegend;

namespace mfwindows {

// "Setup Color Range": moves the colour points of the shared legend table of the field maps
// (LegendColorTable) and shows the result in a preview legend. The dialog edits the table in
// place; Cancel (or closing it) puts back the table in use when it opened.
class TfmColRange : public QDialog
{
    Q_OBJECT

public:
    explicit TfmColRange(QWidget *Parent = nullptr);

    // Keeps a copy of the table, fills the fields and shows the dialog modally; the modal result.
    int Execute();
    void FormShow();
    // "&Reset": the table kept at opening, and the fields from it.
    void btnResetClick();
    // "&Defaults": the built-in table, and the fields from it.
    void BitBtn3Click();
    // Leaving the field of row Row (1..5): its whole number, 0..100, becomes entry Row / 100.
    void ed1Exit(int Row);
    void BitBtn2Click();
    void reject() override;

    std::array<QLabel *, 6> lbColor{}; // "1 - Black" .. "6 - White"
    std::array<QLabel *, 6> lbFrom{};  // "From [%]"
    std::array<QLineEdit *, 5> edTo{}; // "To [%]" of rows 1..5
    QLabel *lbTo6;                     // "100"
    TColorLegend *ColorLegend1;
    QPushButton *btnReset;
    QPushButton *BitBtn3; // "&Defaults"
    QPushButton *BitBtn1; // "&Save"
    QPushButton *BitBtn2; // "Cancel"

private:
    void FillFields();
    void UpdateLabels();
    TLegendColors FSaved{};
};

} // namespace mfwindows
