#pragma once

#include "devices/pattern/intensity_list.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Intensity Modes": edits the named colour sets of an intensity file. A line of the list fills
// the identifier, the value grid (grey levels with "R=G=B", else red, green, blue) and the
// fixation mark; "Take over" stores them under the identifier.
class TfmIntensDlg : public QDialog
{
    Q_OBJECT

public:
    enum TGridRow { grOn, grOff, grBg };
    static constexpr int GridRowCount = 3;

    explicit TfmIntensDlg(QWidget *Parent = nullptr);
    ~TfmIntensDlg() override;

    const TIntensityList &List() const { return m_list; }
    void SetList(const TIntensityList &List);
    // Replaces the list by the file's; false, with the list emptied and the reason in Error,
    // when it cannot be read.
    [[nodiscard]] bool LoadFile(const QString &FileName, QString &Error);
    // The caption "Intensity Modes", followed by a blank and the file when one is given.
    void SetCaptionFile(const QString &FileName);

    // The list line of an entry: identifier, on, off, background and fixation colours.
    static QString EntryLine(const TColorEntry &Entry);
    // Redraws the list; the entry buttons are disabled, the identifier and the grid cleared.
    void ShowList();

    QListWidget *lbColors;
    QLineEdit *edIdent;
    QTableWidget *sgValues;
    QCheckBox *cbGray;
    // "..." of the grid rows on, off, background (tags 1-3), then of the fixation mark.
    std::array<QPushButton *, GridRowCount> btnColor{};
    QPushButton *btnFixColor;
    QLabel *lbFixMark;
    QPushButton *btnTakeOver;
    QPushButton *btnDelete;
    QPushButton *btnLoad;
    QPushButton *btnSave;
    QPushButton *btnClose;

private slots:
    void lbColorsClick();
    void cbGrayClick();
    void btnColorClick(int Tag);
    void btnFixColorClick();
    void btnTakeOverClick();
    void btnDeleteClick();
    void btnLoadClick();
    void btnSaveClick();

private:
    void SetGridMode();
    void ShowEntry(const TColorEntry &Entry);
    void SetRowColor(int Row, TColor Color);
    TColor RowColor(int Row) const;
    TColor RowColorIn(int Row, bool Gray) const;
    int CellValue(int Row, int Col) const;
    // The mark's colour with its flag byte, as the entry had it.
    TColor FixMarkColor() const { return m_fixColor; }
    void SetFixMarkColor(TColor Color);
    void ClearGrid();

    TIntensityList m_list;
    TColor m_fixColor = clRed;
};

// Opens "Intensity Modes" modally on the file Name relative to the base folder: the intensity
// file when it exists, else the ini contrast file of the same name converted, else empty. A
// name that leads out of the base folder opens it without a file. Always true.
bool ShowIntensityDialog(const QString &Name);
