#pragma once

#include <QImage>
#include <QLabel>
#include <QString>

#include <functional>

class QMenu;

// One thumbnail of the Images tab: a picture file shown scaled into the label, keeping its
// proportions. It keeps the file's path and the picture as loaded, reports a press of any
// button and a click, and opens its popup menu (when it has one) on a right click.
class TShotThumbnail : public QLabel
{
    Q_OBJECT

public:
    explicit TShotThumbnail(QWidget *Parent = nullptr);

    int Tag() const { return m_tag; }
    void SetTag(int Tag) { m_tag = Tag; }
    const QString &File() const { return m_file; }
    const QImage &Picture() const { return m_picture; }
    // Loads the file; a file that does not load leaves the thumbnail empty (false).
    bool LoadPicture(const QString &File);
    // Null: no popup menu.
    void SetPopupMenu(QMenu *Menu) { m_popup = Menu; }
    QMenu *PopupMenu() const { return m_popup; }

    std::function<void(TShotThumbnail *Sender, Qt::MouseButton Button)> OnMouseDown;
    std::function<void(TShotThumbnail *Sender)> OnClick;

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;

private:
    int m_tag = 0;
    QString m_file;
    QImage m_picture;
    QMenu *m_popup = nullptr;
    bool m_pressed = false;
};
