#pragma once

#include <QImage>
#include <QWidget>

// A picture control: shows its picture at its own size, or stretched, in proportion, centred.
class TImage : public QWidget
{
    Q_OBJECT

public:
    explicit TImage(QWidget *Owner = nullptr);

    const QImage &Picture() const { return m_picture; }
    // A null image clears the picture.
    void SetPicture(const QImage &Value);
    bool Center() const { return m_center; }
    void SetCenter(bool Value);
    // Large pictures shrink to fit, in proportion, without Stretch too.
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool Value);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool Value);

    // Where the picture lands in the client area.
    QRect DestRect() const;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage m_picture;
    bool m_center = false;
    bool m_proportional = false;
    bool m_stretch = false;
};
