#pragma once

#include "platform/delphi/datetime.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Retrieve patient data from central system": asks the clinic information system for one
// patient through a request file and an answer file in the exchange folder (CIS/Directory of
// the system configuration). The patient form reads the results after the dialog; PatID is
// empty unless a patient was received.
class TfmZIS : public QDialog
{
    Q_OBJECT

public:
    explicit TfmZIS(QWidget *parent = nullptr);
    ~TfmZIS() override;

    const QString &ExchangeDir() const { return m_exchangeDir; }

    QLabel *lbPatID;
    QLineEdit *edPatID;
    QPushButton *btnExchg;
    QLabel *lbXDir;

    QString PatID;
    QString PatName;
    QString PatFirstName;
    QString PatSex;
    TDateTime PatBirthDate = 0;

protected:
    void showEvent(QShowEvent *event) override;
    // Not while a query waits for its answer: the query's files must still be cleaned up.
    void reject() override;

private slots:
    void btnExchgClick();

private:
    void FormCreate();
    void ClearResult();
    void RunQuery();

    QString m_exchangeDir;
    bool m_querying = false;
};
