#pragma once

#include <QImage>
#include <QWidget>

// A picture control: shows its picture at its own size, or stretched, in proportion, centred.
class TImage : public QWidget
{
    Q_OBJECT

public:
    explicit TImage(QWidget *Owner = nullptr);

    const QImage &Picture() const { return m_Picture; }
    // A null image clears the picture.
    void SetPicture(const QImage &Value);
    bool Center() const { return m_Center; }
    void SetCenter(bool Value);
    // Large pictures shrink to fit, in proportion, without Stretch too.
    bool Proportional() const { return m_Proportional; }
    void SetProportional(bool Value);
    bool Stretch() const { return m_Stretch; }
    void SetStretch(bool Value);

    // Where the picture lands in the client area.
    QRect DestRect() const;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage m_Picture;
    bool m_Center = false;
    bool m_Proportional = false;
    bool m_Stretch = false;
};
