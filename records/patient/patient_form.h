#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM1;
class TSIROdata;
class TfrmPatParams;

// "Patient": the patient of the working window's record, typed, loaded from or stored into the
// database or fetched from the clinic information system, with the patient examination
// parameters of the record.
class TfmPatient : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPatient(TDM1 &Module, QWidget *Parent = nullptr);
    ~TfmPatient() override;

    // Set by the caller before showing.
    TSIROdata *Record = nullptr;
    bool Veterinary = false;
    TfrmPatParams *Params;
    // Called with the form when the operator starts a new patient.
    std::function<void(TfmPatient &)> OnNewPatient;

    // Shows the form modally for Record; mrCancel without a record.
    int ShowModal();
    void SetVeterinaryMode(bool Veterinary);
    void ShowPatient();
    void ClearForm();
    void UpdateAgeLabel();
    void ShowRecordId();
    void UpdateChangeLabel();
    // The clinic-information mode of the system configuration.
    const QString &CisMode() const { return m_cisMode; }

    void reject() override;

    QGroupBox *gbPatient;
    QLabel *lbLName;
    QLabel *lbFName;
    QLabel *lbBDate;
    QLabel *lbDateFmt;
    QLabel *lbAge;
    QLabel *lbBreed;
    QLabel *lbSex;
    QLabel *lbID;
    QLabel *lbInsurance;
    QLabel *lbDiag;
    QLabel *lbChanged;
    QLabel *lbPatNo;
    QLabel *lbLegend;
    QLineEdit *edDescPatName;
    QLineEdit *edDescPatFirstName;
    QLineEdit *edDescPatBirth;
    QLineEdit *edDescPatID;
    QLineEdit *edDescPatInsurance;
    QLineEdit *edBreed;
    QPlainTextEdit *mmDescPatDiag;
    QComboBox *cbDescPatSex;
    QGroupBox *gbPP;
    QPushButton *btnNewPat;
    QPushButton *btnLoadPatDta;
    QPushButton *btnStorePat;
    QPushButton *btnCopy;
    QPushButton *btnZIS;
    QPushButton *btnImages;
    QPushButton *btnOK;

public slots:
    // Leaving an edit: its text into the record.
    void edDescPatExit(QWidget *Edit);
    void btnNewPatClick();
    void btnLoadPatDtaClick();
    void btnStorePatClick();
    void btnOKClick();
    void btnCopyClick();
    void btnZISClick();
    void btnImagesClick();

protected:
    void FormShow();
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FormCreate();
    bool YearMode() const;
    // False (with the box) when the birth text is no date; the record is unchanged then.
    bool TakeBirthDate();
    int CountPromptedParams() const;
    void StoreParamsOnLeave(QWidget *Old, QWidget *Now);

    TDM1 &m_module;
    QString m_cisMode;
    // Ended in the destructor: the focus still moves while the base class destroys the controls.
    QMetaObject::Connection m_focusWatch;
};
