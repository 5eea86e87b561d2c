#pragma once

class QWidget;

// Keeps a widget disabled while a programming runs, however it ends.
class TScopedDisable
{
public:
    explicit TScopedDisable(QWidget *Widget);
    ~TScopedDisable();
    TScopedDisable(const TScopedDisable &) = delete;
    TScopedDisable &operator=(const TScopedDisable &) = delete;

private:
    QWidget *m_widget;
};
