#include "fullfield/recording/port/port_form.h"

#include <QCloseEvent>
#include <QKeyEvent>

void TfmPort::closeEvent(QCloseEvent *Event)
{
    bool accept = false;
    FormClose(accept);
    if (accept)
        Event->accept();
    else
        Event->ignore();
}

void TfmPort::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    FormShow();
}

void TfmPort::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfmPort::keyPressEvent(QKeyEvent *Event)
{
    FormKeyDown(Event);
    if (!Event->isAccepted()) QMainWindow::keyPressEvent(Event);
}

void TfmPort::resizeEvent(QResizeEvent *Event)
{
    QMainWindow::resizeEvent(Event);
    FormResize();
}

void TfmPort::paintEvent(QPaintEvent *Event)
{
    if (FDarkRoomSwitching) return;
    QMainWindow::paintEvent(Event);
}

bool TfmPort::event(QEvent *Event)
{
    return QMainWindow::event(Event);
}

void TfmPort::FormClose(bool &Accept)
{
    Accept = false;
}

void TfmPort::FormShow() {}

void TfmPort::FormActivate() {}

void TfmPort::FormKeyDown(QKeyEvent *Event)
{
    Event->ignore();
}

void TfmPort::FormResize() {}

void TfmPort::HandleRecordingKey(QKeyEvent *) {}

bool TfmPort::AskSaveBeforeQuit()
{
    return true;
}

void TfmPort::CommitActiveEdit() {}
void TfmPort::ShowOperatorAndSteps() {}
void TfmPort::ModeBtnClick(QObject *) {}
void TfmPort::ApplyStartupVisibility() {}
void TfmPort::ApplyColourScheme() {}
void TfmPort::ShowDSPControls() {}
