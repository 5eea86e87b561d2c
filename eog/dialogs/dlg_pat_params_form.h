#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

class QGroupBox;
class QPushButton;
class QTableWidget;
class TSIROdata;
class TfrmPatParams;

namespace eog {

class TComboDelegate;

// The definitions of a program's patient examination parameters in a grid: name, usage and
// default value per row, the rows movable.
class TfrmDefPatParams : public QWidget
{
    Q_OBJECT

public:
    enum Column { colName = 0, colUsage = 1, colDefault = 2 };

    explicit TfrmDefPatParams(QWidget *Parent = nullptr);

    // One row per parameter of Record. With Closes, "Apply" also closes the dialog with OK.
    void ShowParams(TSIROdata &Record, bool Closes);
    // The usage texts in mode order, translated.
    static QStringList UsageTexts();
    // The entries the default-value editor offers for the current row.
    const QStringList &DefaultItems() const { return m_defaultItems; }

    QGroupBox *gbPatParams;
    QTableWidget *xsgPatParams;
    QPushButton *btnAddPPRow;
    QPushButton *btnDelPPRow;
    QPushButton *btnApplyPP;
    TComboDelegate *cePatParamsUsage;
    TComboDelegate *cdPatElec;

signals:
    void ApplyCloses();

private slots:
    void btnAddPPRowClick();
    void btnDelPPRowClick();
    void btnApplyPPClick();
    void xsgPatParamsSelectCell(int Row, int Column);

private:
    QString CellText(int Row, int Column) const;
    TSIROdata *m_record = nullptr;
    bool m_closes = false;
    QStringList m_defaultItems;
};

// "Patient examination parameters": the values of the current examination, or the
// definitions of the program.
class TfmDlgPatParams : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDlgPatParams(QWidget *Parent = nullptr);
    ~TfmDlgPatParams() override;

    // The values of Record; OK stores them. The modal result.
    static int EditExamParams(TSIROdata &Record, QWidget *Parent = nullptr);
    // The definitions of Record; "Apply" stores and closes. The modal result.
    static int EditDefaultParams(TSIROdata &Record, QWidget *Parent = nullptr);

    QWidget *paBtns;
    // The names are the other way round from the captions, as the program always had them.
    QPushButton *btnCancel; // "OK"
    QPushButton *btnOK;     // "Cancel"
    TfrmPatParams *frmPatParams = nullptr;
    TfrmDefPatParams *frmDefPatParams = nullptr;
};

} // namespace eog
