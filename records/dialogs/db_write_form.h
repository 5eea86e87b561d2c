/*
 * Declares a dialog that edits the patient of the module's current record. The checked view button
 * decides where OK takes the data from: the edits in form view, the current row in table view. OK,
 * Cancel and closing the window all end in done(), which may refuse to close.
 */
#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDBGrid;
class TDBNavigator;
class TDM1;

// "Database Save": the patient of the current record, typed into plain edits or taken from a
// row of the patients table.
class TfmDBWrite : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDBWrite(TDM1 &Module, QWidget *Parent = nullptr);
    ~TfmDBWrite() override;

    void done(int Result) override;
    void reject() override;

    QGroupBox *gbPatients;
    QToolButton *SpeedButtonFind;
    QToolButton *btnDisplayForm;
    QToolButton *btnDisplayTable;
    TDBNavigator *dbNavPatients;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    TDBGrid *dbGridPatients;
    QWidget *pnPatientsForm;
    QLabel *lbName;
    QLabel *lbFirstName;
    QLabel *lbBirthDate;
    QLabel *lbPatID;
    QLabel *lbSex;
    QLabel *lbAssurance;
    QLineEdit *edName;
    QLineEdit *edFirstname;
    QLineEdit *edBirthDate;
    QLineEdit *edPatID;
    QLineEdit *edAssurance;
    QComboBox *cbSex;
    QTabWidget *pcPatient;
    QPlainTextEdit *memComment;

public slots:
    void btnDisplayFormClick();
    void btnDisplayTableClick();
    void SpeedButtonFindClick();
    void btnOKClick();
    // Reports a bad birth date when its edit is left; it never blocks closing, which is
    // FormClose's part.
    void edBirthdateExit();

protected:
    void FormShow();
    void FormActivate();
    // The birth date at closing; false keeps the form open.
    bool FormClose();
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FormCreate();
    void ShowFormView(bool Form);
    void FillEdits();
    void ShowDateError();

    // Kept by reference, so the module must outlive the dialog.
    TDM1 &m_module;
    // Keeps exactly one of the two view buttons checked.
    QButtonGroup *m_viewGroup;
};
