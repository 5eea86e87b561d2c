#pragma once

#include <QFrame>
#include <QLabel>

// A label that always paints its background, so it stays opaque over any parent.
class TOpqLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TOpqLabel(QWidget *Owner = nullptr);
};

// A raised panel that paints its own background instead of showing the parent's.
class TOpqPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TOpqPanel(QWidget *Owner = nullptr);
};
