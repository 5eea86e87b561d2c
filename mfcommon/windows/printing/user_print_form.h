#pragma once

#include "mfcommon/windows/printing/print_host.h"

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TExtInifile;

namespace mfwindows {

// "Define User Printout Pages ": creates, changes and deletes the user pages of userprint.ini,
// one section per page with its layout and, per view, the view kind, normal mode, plot view
// type and analysis kind.
class TfmDlgUserPrnt : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kRows = 6;

    // UserIni is the print dialog's open userprint.ini; Lists fill the rows' lists.
    TfmDlgUserPrnt(TExtInifile &UserIni, const TUserPageLists &Lists, QWidget *Parent = nullptr);
    ~TfmDlgUserPrnt() override;

    QComboBox *cbDefs;
    QPushButton *btnClr;
    QLineEdit *edPageName;
    QComboBox *cbPageStyle;
    QPushButton *btnSave;
    std::array<QLabel *, kRows> lb{};
    std::array<QComboBox *, kRows> cb{};
    std::array<QComboBox *, kRows> cbVT{};
    std::array<QComboBox *, kRows> cbA{};
    std::array<QComboBox *, kRows> cbV{};

    void cbDefsChange();
    void cbPageStyleChange();
    // The view-kind list of row Row (0-based) changed.
    void cb1Change(int Row);
    void cbDefsExit();
    void btnSaveClick();
    void btnClrClick();

    // The views of a layout: 2, 4, 6, 3.
    static int ViewsOf(int Style);

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void FormShow();
    // The user pages into cbDefs, Name (else the first) selected and shown.
    void LoadList(const QString &Name);

    TExtInifile &FUserIni;
    TUserPageLists FLists;
};

} // namespace mfwindows
