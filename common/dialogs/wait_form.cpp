/*
 * Shows a fixed-size notice around work that keeps the event loop busy. The owner constructs it,
 * calls ShowNow before the work and destroys it afterwards, since the window does not close
 * itself.
 */
#include "common/dialogs/wait_form.h"

#include "common/translate/translate.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

TfmWait::TfmWait(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("fmWait"));
    setWindowTitle(QStringLiteral("Please Wait!"));
    lbWait = new QLabel(QStringLiteral("Please Wait!"), this);
    lbWait->setObjectName(QStringLiteral("lbWait"));
    lbWait->setAlignment(Qt::AlignCenter);
    QFont font = lbWait->font();
    // Integer arithmetic, so 9 points become 13.
    font.setPointSize(font.pointSize() * 3 / 2);
    font.setBold(true);
    lbWait->setFont(font);
    lbWait->setMinimumSize(240, 60);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbWait);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    InitForm(this);
}

TfmWait::~TfmWait()
{
    UnregisterForm(this);
}

void TfmWait::ShowNow()
{
    show();
    raise();
    // Lets the window paint, while clicks and keys stay queued and cannot start another action in
    // the middle of the caller's step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// QDialog sends both Esc and a close request here, so the empty body blocks both.
void TfmWait::reject()
{
    // The step it waits for ends it, not the operator.
}
