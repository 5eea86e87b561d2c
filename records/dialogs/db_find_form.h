#pragma once

#include "records/db/db_process.h"
#include "records/dialogs/db_sources.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TDM1;
class TDataSource;

// "Database Search": moves the patients table of a database to the best match of what the
// operator types, while typing. Tag 0 searches the working database, Tag 1 the transfer
// database given at creation.
class TfmDBFind : public QDialog
{
    Q_OBJECT

public:
    TfmDBFind(TDM1 &Module, int Tag, const TDBSources &Transfer, QWidget *Parent = nullptr);
    ~TfmDBFind() override;

    int Tag() const { return m_tag; }
    void SetVeterinaryMode(bool On);
    // The process record searched (a copy).
    const TDBProcess &Process() const { return m_process; }

    void reject() override;

    QGroupBox *gbPatients;
    TDBGrid *DBGridPatients;
    QLabel *lbName;
    QLabel *lbFirstName;
    QLabel *lbBirthDate;
    QLabel *lbSex;
    QLineEdit *edName;
    QLineEdit *edFirstname;
    QLineEdit *edBirthDate;
    QComboBox *cbSex;
    QPushButton *btnOk;

public slots:
    void SearchPat();
    void edBirthDateExit();
    void edNameExit();
    void edFirstnameExit();

protected:
    void FormShow();
    void FormActivate();
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FormCreate();
    // The birth date as the search reads it; false when the text does not convert.
    bool BirthDate(double &Value) const;
    QString CurrentPatientText(const char *Field) const;

    TDM1 &m_module;
    int m_tag;
    TDBSources m_transfer;
    TDBProcess m_process;
    bool m_veterinary = false;
};
