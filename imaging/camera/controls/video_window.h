#pragma once

#include "imaging/camera/colour_control.h"

#include <QImage>
#include <QWidget>

// The video window of the camera frame: the last frame letter-boxed on black, with the colour
// control applied as each frame arrives.
class TVideoWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TVideoWindow(QWidget *Parent = nullptr);

    void ShowFrame(const QImage &Frame);
    void Clear();
    // The frame as painted, after the colour control.
    const QImage &Frame() const { return m_frame; }

    TColourSettings ColourControl;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage m_frame;
};
