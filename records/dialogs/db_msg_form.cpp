/*
 * Keeps a small fixed-size window on screen whose text the caller replaces while its work runs.
 */
#include "records/dialogs/db_msg_form.h"

#include "common/dialogs/form_placement.h"
#include "common/translate/translate.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

TfmDBMsg::TfmDBMsg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmDBMsg"));
    setWindowTitle(QStringLiteral("Information"));
    // CustomizeWindowHint with the title alone leaves out the system menu and the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lbMsg = new QLabel(this);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    lbMsg->setAlignment(Qt::AlignCenter);
    lbMsg->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbMsg);
    setFixedSize(420, 120);
    InitForm(this);
}

TfmDBMsg::~TfmDBMsg()
{
    UnregisterForm(this);
}

void TfmDBMsg::ShowMessage(const QString &Text)
{
    lbMsg->setText(Text);
    show();
    CenterOnScreen(this);
    // Mouse and key events are held back, not dropped; they arrive once events are processed
    // without this flag.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmDBMsg::HideMessage()
{
    hide();
}
