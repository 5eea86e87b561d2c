/*
 * Loads a text file into a plain-text dialog and saves the edited text once the user confirms.
 * EditTextFileInDialog does all the file work around a local TfmIniEdit: it fills mmText, runs the
 * dialog and reads mmText back. The form itself knows no file; its buttons merely accept or
 * reject.
 */
#include "fullfield/recording/maintenance/ini_edit_form.h"

#include "common/controls/named.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "platform/text/cp1252.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

TfmIniEdit::TfmIniEdit(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmIniEdit"));
    setWindowTitle(QStringLiteral("Edit DAVIdidi controls"));
    auto *layout = new QVBoxLayout(this);
    mmText = Named(new QPlainTextEdit(this), "mmText");
    mmText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mmText->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmText->setMinimumSize(600, 400);
    btnOk = Named(new QPushButton(QStringLiteral("OK"), this), "btnOk");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    btnOk->setDefault(true);
    layout->addWidget(mmText, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InitForm(this);
}

TfmIniEdit::~TfmIniEdit()
{
    UnregisterForm(this);
}

bool EditTextFileInDialog(const QString &FileName, QWidget *Parent)
{
    TfmIniEdit form(Parent);
    QFile file(FileName);
    if (file.exists()) {
        // An existing file that cannot be read ends here, as an empty editor confirmed with OK
        // would replace its content.
        if (!file.open(QIODevice::ReadOnly)) {
            ShowMessageText(QStringLiteral("Cannot read ") + FileName + QStringLiteral(": ") + file.errorString());
            return false;
        }
        form.mmText->setPlainText(DecodeTextFile(file.readAll()));
        // Closed before editing, because Windows may refuse to replace a file that is still open.
        file.close();
    }
    if (RunModal(form) != QDialog::Accepted) return false;
    // Written whole or not at all, so a failed save leaves the ini as it was.
    QSaveFile out(FileName);
    // The text is saved as UTF-8 whatever encoding it was read from. commit() puts the new file in
    // place, and the chain stops at the first failure, so it is not reached after a failed open or
    // write.
    if (!out.open(QIODevice::WriteOnly) || out.write(form.mmText->toPlainText().toUtf8()) < 0 || !out.commit()) {
        ShowMessageText(QStringLiteral("Cannot write ") + FileName + QStringLiteral(": ") + out.errorString() +
                        QStringLiteral(" - check that the file and its folder may be written."));
        return false;
    }
    return true;
}
