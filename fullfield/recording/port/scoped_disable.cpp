/*
 * Ties a widget's enabled state to a scope, enabling it at the end.
 */
#include "fullfield/recording/port/scoped_disable.h"

#include <QWidget>

TScopedDisable::TScopedDisable(QWidget *Widget) : m_widget(Widget)
{
    m_widget->setEnabled(false);
}

TScopedDisable::~TScopedDisable()
{
    m_widget->setEnabled(true);
}
