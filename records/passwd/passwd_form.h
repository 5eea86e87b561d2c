#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TPwdDlg;

// The password dialog of TPwdDlg: the check of the password (one edit) or the entry of a new
// one (with its confirmation). It ends by Enter in an edit, by OK (as Enter in the last edit
// shown) or by Cancel, with mrOk, mrAbort or mrCancel as its result.
class TfmPasswd : public QDialog
{
    Q_OBJECT

public:
    TfmPasswd(TPwdDlg &Owner, QWidget *Parent = nullptr);
    ~TfmPasswd() override;

    // Mode 1 (new password) shows the confirmation line, Mode 0 hides it.
    void SetMode(int Mode);
    bool ConfirmVisible() const { return m_confirmVisible; }

    QLabel *lbPasswd;
    QLineEdit *edPasswd;
    QLabel *lbConfirm;
    QLineEdit *edConfirm;
    QPushButton *btnOK;
    QPushButton *btnCancel;

public slots:
    // Escape and the close box end the dialog as Cancel does.
    void reject() override;

private slots:
    void edPasswdKeyUp();
    void edConfirmKeyUp();
    void btnOKClick();
    void btnCancelClick();

private:
    TPwdDlg &m_owner;
    bool m_confirmVisible = false;
};
