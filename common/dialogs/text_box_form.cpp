/*
 * Builds a dialog in code, with a memo above a centred button, and runs it modally for one call.
 * ShowTextBox creates it, fills it and waits until the button or the window's own closing ends it.
 * InitForm in the constructor and UnregisterForm in the destructor form a pair.
 */
#include "common/dialogs/text_box_form.h"

#include "common/dialogs/modal_runner.h"
#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmTextBox::TfmTextBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTextBox"));
    setWindowTitle(QStringLiteral("TextBox"));
    resize(560, 420);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Button1 = new QPushButton(QStringLiteral("Close"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);

    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addStretch();
    panelLayout->addWidget(Button1);
    panelLayout->addStretch();
    auto *layout = new QVBoxLayout(this);
    // The stretch factor gives the memo all the extra height; the button row keeps its own.
    layout->addWidget(Memo1, 1);
    layout->addWidget(Panel1);

    connect(Button1, &QPushButton::clicked, this, &TfmTextBox::Button1Click);

    InitForm(this);
}

TfmTextBox::~TfmTextBox()
{
    UnregisterForm(this);
}

void TfmTextBox::Button1Click()
{
    done(mrOk);
}

void ShowTextBox(const QString &Caption, const QString &Text)
{
    // Without an active window the parent is null and the dialog stands alone. Being on the stack,
    // it is destroyed before its parent could delete it.
    TfmTextBox form(QApplication::activeWindow());
    form.setWindowTitle(TranslateText(Caption));
    form.Memo1->setPlainText(Text);
    RunModal(form);
}
