#pragma once

#include <QDialog>

class QDateEdit;
class QPushButton;

// "Export DB exam. time filter": the examination dates the database export takes.
class TfmDlgExpDate : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDlgExpDate(QWidget *Parent = nullptr);
    ~TfmDlgExpDate() override;

    QDateEdit *dtFrom;
    QDateEdit *dtTo;
    QPushButton *btnCancel;
    QPushButton *btnOK;
};
