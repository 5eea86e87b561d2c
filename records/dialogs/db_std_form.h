#pragma once

#include "records/dialogs/controls/field_data_link.h"
#include "records/dialogs/db_sources.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDataSet;
class TDBNavigator;
class TDM1;

// "DataBase - Standard": picks a patient (grid above) and an examination (grid below) in one
// database. The load, export and import dialogs are made from it.
class TfmDBStd : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDBStd(TDM1 &Module, QWidget *Parent = nullptr);
    ~TfmDBStd() override;

    void SetVeterinaryMode(bool On);
    bool VeterinaryMode() const { return m_veterinary; }
    // True: the examinations group is offered.
    void SetExamMode(bool On) { m_examMode = On; }
    bool ExamMode() const { return m_examMode; }
    TDM1 &Module() const { return m_module; }
    const TDBSources &Sources() const { return m_sources; }

    // The closing check of the birth date: OK, the Cancel kind and closing the window.
    void done(int Result) override;
    void reject() override;

    QGroupBox *gbPatients;
    TDBGrid *DBGridPatients;
    QWidget *pnButtonsPatients;
    QToolButton *btnFind;
    QToolButton *btnDisplayForm;
    QToolButton *btnDisplayTable;
    QLabel *lbPatSort;
    QComboBox *cbPatSort;
    TDBNavigator *dbnavPatients;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QWidget *pnMemoPatients;
    QTabWidget *pcPatients;
    TDBMemo *dbmemNotice;
    QWidget *pnPatientsForm;
    QLabel *lbName;
    QLabel *lbFirstName;
    QLabel *lbBirthDate;
    QLabel *lbPatKey;
    QLabel *lbSex;
    QLabel *lbAssurance;
    TDBEdit *dbedName;
    TDBEdit *dbedCName;
    TDBEdit *dbedBDate;
    TDBEdit *dbedPatKey;
    TDBComboBox *dbcbSex;
    TDBEdit *dbedAssurance;
    QGroupBox *gbExamins;
    TDBGrid *DBGridExamins;
    QWidget *pnButtonsExamins;
    TDBNavigator *dbnavChecks;
    QWidget *pnMemoExamin;
    QTabWidget *pcExamin;
    QPlainTextEdit *memTextInfo;
    TDBMemo *dbmemComment;
    TDBMemo *dbmemDiagnosis;

public slots:
    void cbPatSortChange(int Index);
    virtual void btnDisplayFormClick();
    virtual void btnDisplayTableClick();
    virtual void btnFindClick();
    virtual void btnOKClick();
    void btnCancelClick();
    void DBGridPatientsEnter();
    // Refreshes the information memo on the current examination and check row (the
    // original did it while painting the grid).
    virtual void DBGridExaminsDrawColumnCell();

protected:
    // Sources: the database shown.
    TfmDBStd(TDM1 &Module, const TDBSources &Sources, const QString &Name, const QString &Caption, QWidget *Parent);
    virtual void FormShow() {}
    virtual void FormActivate();
    // The patient form's birth-date check at closing; false keeps the form open.
    bool FormClose();
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    // The check type the dialog works with: the working process's.
    QString WorkCheckType() const;
    void ShowInfoLines(bool Show, TDataSet *Examins, TDataSet *Checks);

private:
    void BuildForm();
    void FormCreate(const QString &Caption);
    void ApplySortOrder(bool Write);
    void RefreshExamins();

    TDM1 &m_module;
    TDBSources m_sources;
    bool m_examMode = true;
    bool m_veterinary = false;
    int m_memoPatientsHeight = 0;
    QButtonGroup *m_viewGroup = nullptr;
    TNotifyDataLink m_patientsLink;
    TNotifyDataLink m_examinsLink;
    TNotifyDataLink m_checksLink;
};
