/*
 * Declares the dialog that chooses the working alias and edits its path; the module is changed
 * only from btnOKClick.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDM1;

// "DataBase Change ": changes the folder of an alias of the database module.
class TfmDBAlias : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDBAlias(TDM1 &Module, QWidget *Parent = nullptr);
    ~TfmDBAlias() override;

    QComboBox *cbBoxAlias;
    QLineEdit *edPath;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnBrowse;

public slots:
    void FormActivate();
    void cbBoxAliasClick();
    void btnBrowseClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    // Held by reference, so the module must outlive the dialog.
    TDM1 &m_module;
    QString m_alias;
    // Last path read from the module, not the edited text.
    QString m_path;
};
