/*
 * Runs the password dialog in two modes: checking an entry against the stored password, or taking
 * a new one twice and storing it. Enter and OK both end up in edPasswdKeyUp or edConfirmKeyUp,
 * which note the outcome in the owner's State and close the dialog with a result code. Each of
 * them first sets State to pwEntry, so that value remains when the entry fails, while Cancel
 * leaves State as it was.
 */
#include "records/passwd/passwd_form.h"

#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_messages.h"
#include "records/passwd/pwd_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmPasswd::TfmPasswd(TPwdDlg &Owner, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_owner(Owner)
{
    setObjectName(QStringLiteral("fmPasswd"));
    setWindowTitle(QStringLiteral("Password Required"));

    lbPasswd = new QLabel(QStringLiteral("Password"), this);
    lbPasswd->setObjectName(QStringLiteral("lbPasswd"));
    edPasswd = new QLineEdit(this);
    edPasswd->setObjectName(QStringLiteral("edPasswd"));
    edPasswd->setEchoMode(QLineEdit::Password);
    lbConfirm = new QLabel(QStringLiteral("Confirm Password:"), this);
    lbConfirm->setObjectName(QStringLiteral("lbConfirm"));
    edConfirm = new QLineEdit(this);
    edConfirm->setObjectName(QStringLiteral("edConfirm"));
    edConfirm->setEchoMode(QLineEdit::Password);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter belongs to the edits; no button may take it as the default.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lbPasswd, 0, 0);
    grid->addWidget(edPasswd, 0, 1);
    grid->addWidget(lbConfirm, 1, 0);
    grid->addWidget(edConfirm, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    edPasswd->setMinimumWidth(180);

    connect(edPasswd, &QLineEdit::returnPressed, this, &TfmPasswd::edPasswdKeyUp);
    connect(edConfirm, &QLineEdit::returnPressed, this, &TfmPasswd::edConfirmKeyUp);
    connect(btnOK, &QPushButton::clicked, this, &TfmPasswd::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmPasswd::btnCancelClick);

    InitForm(this);
    // Needs all the widgets and the layout, so it comes last; a caller can still choose the other
    // mode before showing the dialog.
    SetMode(0);
}

TfmPasswd::~TfmPasswd()
{
    UnregisterForm(this);
}

// The mode is kept in a flag because isVisible() of an edit is false as long as the dialog itself
// is not shown. The size is adjusted after the confirmation line has been shown or hidden.
void TfmPasswd::SetMode(int Mode)
{
    m_confirmVisible = Mode == 1;
    lbConfirm->setVisible(m_confirmVisible);
    edConfirm->setVisible(m_confirmVisible);
    if (m_confirmVisible) setWindowTitle(TranslateText(QStringLiteral("Enter and confirm new password")));
    adjustSize();
    edPasswd->setFocus();
}

// Ends with mrCancel in place of QDialog's own rejected code, so all ways of cancelling give the
// same result.
void TfmPasswd::reject()
{
    done(mrCancel);
}

// With the confirmation shown, edPasswdKeyUp would only clear the second edit and move the focus
// there, so OK goes straight to the comparison.
void TfmPasswd::btnOKClick()
{
    if (m_confirmVisible)
        edConfirmKeyUp();
    else
        edPasswdKeyUp();
}

void TfmPasswd::btnCancelClick()
{
    done(mrCancel);
}

// For a new password Enter here only leads on to an emptied confirmation; otherwise the entry is
// checked and the dialog ends in every case.
void TfmPasswd::edPasswdKeyUp()
{
    m_owner.State = pwEntry;
    if (m_confirmVisible) {
        edConfirm->clear();
        edConfirm->setFocus();
        return;
    }
    const QString entered = edPasswd->text();
    // Tested before the store is read, so the master password works even when nothing is stored.
    if (m_owner.IsMasterPassword(entered)) {
        m_owner.State = pwMaster;
        done(mrOk);
        return;
    }
    QString stored;
    // Nothing stored ends with mrAbort, which sets it apart from the mrCancel of a wrong entry;
    // State stays pwEntry in both cases.
    if (!m_owner.ReadStoredPassword(stored)) {
        done(mrAbort);
        return;
    }
    // With protection off or no password set yet, any entry passes.
    if (stored == m_owner.ClearPassword()) {
        m_owner.State = pwCleared;
        done(mrOk);
    } else if (stored == m_owner.InitPassword()) {
        m_owner.State = pwNone;
        done(mrOk);
    } else if (entered == stored) {
        m_owner.State = pwUser;
        done(mrOk);
    } else {
        done(mrCancel);
    }
}

void TfmPasswd::edConfirmKeyUp()
{
    m_owner.State = pwEntry;
    const QString entered = edPasswd->text();
    if (entered != edConfirm->text()) {
        DBWarning(TranslateText(QStringLiteral("Inputs are not identical, re-enter!")));
        edPasswd->clear();
        edConfirm->clear();
        edPasswd->setFocus();
        return;
    }
    // The master password is accepted but not written, so the stored password stays as it is. Two
    // empty entries do not match here, because an empty master password counts as none.
    if (m_owner.IsMasterPassword(entered)) {
        m_owner.State = pwMaster;
        done(mrOk);
        return;
    }
    // Two empty entries switch the protection off.
    const bool clearing = entered.isEmpty();
    // State changes only after a successful write; a failed one leaves pwEntry and ends with
    // mrAbort.
    if (!m_owner.WriteStoredPassword(clearing ? m_owner.ClearPassword() : entered)) {
        done(mrAbort);
        return;
    }
    m_owner.State = clearing ? pwCleared : pwUser;
    done(mrOk);
}
