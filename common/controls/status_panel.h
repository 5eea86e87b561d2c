#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

// One panel of the main window's status bar: it keeps its text and leaves the painting to its
// owner, so that the dark-room and stimulator colours are decided in one place.
class TStatusPanel : public QWidget
{
    Q_OBJECT

public:
    using TDrawEvent = std::function<void(QPainter &Canvas, int Index, const QRect &Rect)>;

    TStatusPanel(int Index, QWidget *Parent = nullptr);

    int Index() const { return m_index; }
    QString Text() const { return m_text; }
    void SetText(const QString &Text);
    void SetOnDraw(TDrawEvent Handler) { m_onDraw = std::move(Handler); }
    void SetOnDblClick(std::function<void()> Handler) { m_onDblClick = std::move(Handler); }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;

private:
    int m_index;
    QString m_text;
    TDrawEvent m_onDraw;
    std::function<void()> m_onDblClick;
};
