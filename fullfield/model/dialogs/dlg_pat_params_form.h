#pragma once

#include <QDialog>

class QPushButton;
class TSIROdata;
class TfrmPatParams;

// The patient examination parameters of a record, edited in the patient-parameter frame.
class TfmDlgPatParams : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDlgPatParams(QWidget *Parent = nullptr);
    ~TfmDlgPatParams() override;

    TfrmPatParams *frmPatParams;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};

// Edits Record's parameters; "OK" stores them. The modal result.
int EditPatientParams(TSIROdata &Record);
