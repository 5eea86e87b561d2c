/*
 * Shows a small window whose button or Esc makes it invisible, which is what a waiting caller
 * looks for.
 */
#include "common/dialogs/pause_form.h"

#include "common/translate/translate.h"
#include "platform/ui/message_dialogs.h"

#include <QPushButton>
#include <QVBoxLayout>

TfmPause::TfmPause(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fmPause"));
    setWindowTitle(QStringLiteral("Program paused...."));

    Button1 = new QPushButton(QStringLiteral("Continue [ESC]"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumSize(200, 40);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Button1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &TfmPause::Button1Click);

    InitForm(this);
}

TfmPause::~TfmPause()
{
    UnregisterForm(this);
}

// Esc arrives here; done() hides the window and sets mrOk in place of QDialog's Rejected.
void TfmPause::reject()
{
    done(mrOk);
}

// Hiding alone sets no result, so callers go by visibility.
void TfmPause::Button1Click()
{
    hide();
}
