#pragma once

#include "common/images/image_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <functional>

// A transparent drawing surface whose owner paints it and hears its mouse presses.
class TPaintBox : public QWidget
{
public:
    explicit TPaintBox(QWidget *Owner = nullptr) : QWidget(Owner) { setAttribute(Qt::WA_TranslucentBackground); }

    std::function<void(QPainter &)> OnPaint;
    std::function<void(Qt::MouseButton, int, int)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter canvas(this);
        if (OnPaint) OnPaint(canvas);
    }
    void mousePressEvent(QMouseEvent *Event) override
    {
        const QPoint p = Event->position().toPoint();
        if (OnMouseDown) OnMouseDown(Event->button(), p.x(), p.y());
    }
};

// A picture control that reports presses, for the shot thumbnails.
class TPressImage : public TImage
{
public:
    explicit TPressImage(QWidget *Owner = nullptr) : TImage(Owner) {}

    std::function<void(Qt::MouseButton, QPoint)> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent *Event) override
    {
        if (OnMouseDown) OnMouseDown(Event->button(), Event->globalPosition().toPoint());
    }
};
