/*
 * Shows a scaled copy of a picture file in a label and turns mouse events into callbacks. The
 * press handler sets m_pressed and the release handler consumes it, so OnClick needs both events.
 * The picture stays unscaled in m_picture.
 */
#include "imaging/controls/shot_thumbnail.h"

#include "common/images/graph_ops.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>

TShotThumbnail::TShotThumbnail(QWidget *Parent) : QLabel(Parent)
{
    setAlignment(Qt::AlignCenter);
}

bool TShotThumbnail::LoadPicture(const QString &File)
{
    // The path is kept even when loading fails, so File() still names the wanted picture.
    m_file = File;
    QImage picture;
    const bool loaded = LoadPictureFile(picture, File);
    m_picture = loaded ? picture : QImage();
    if (m_picture.isNull())
        setPixmap(QPixmap());
    else
        setPixmap(QPixmap::fromImage(m_picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return loaded;
}

void TShotThumbnail::mousePressEvent(QMouseEvent *Event)
{
    m_pressed = Event->button() == Qt::LeftButton;
    if (OnMouseDown) OnMouseDown(this, Event->button());
    Event->accept();
}

void TShotThumbnail::mouseReleaseEvent(QMouseEvent *Event)
{
    // A click is a left press and release over the thumbnail.
    const bool click = m_pressed && Event->button() == Qt::LeftButton && rect().contains(Event->pos());
    m_pressed = false;
    Event->accept();
    // Called last, when the press state is already reset and the event accepted.
    if (click && OnClick) OnClick(this);
}

void TShotThumbnail::contextMenuEvent(QContextMenuEvent *Event)
{
    if (m_popup) m_popup->popup(Event->globalPos());
    Event->accept();
}
