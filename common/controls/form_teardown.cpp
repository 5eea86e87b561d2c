/*
 * Cuts the signals that reach a form; findChildren searches recursively, so controls nested in
 * panels are covered too.
 */
#include "common/controls/form_teardown.h"

#include <QApplication>
#include <QWidget>

void DisconnectControlsFrom(QWidget &Form)
{
    QObject::disconnect(qApp, &QApplication::focusChanged, &Form, nullptr);
    for (QObject *child : Form.findChildren<QObject *>())
        QObject::disconnect(child, nullptr, &Form, nullptr);
}
