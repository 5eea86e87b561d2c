#pragma once

#include <QWidget>

// Keeps a widget disabled while a programming runs, however it ends.
class TScopedDisable
{
public:
    explicit TScopedDisable(QWidget *Widget) : m_widget(Widget) { m_widget->setEnabled(false); }
    ~TScopedDisable() { m_widget->setEnabled(true); }
    TScopedDisable(const TScopedDisable &) = delete;
    TScopedDisable &operator=(const TScopedDisable &) = delete;

private:
    QWidget *m_widget;
};
