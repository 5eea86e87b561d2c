#pragma once

#include "platform/delphi/tcolor.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class TExtInifile;

// A warning that stays in front of every window without taking the focus. It is kept inside
// the screen's available geometry while dragged. Where the windowing system places windows
// itself (Wayland) its position cannot be set; Left, Top and Size are still read and written.
class TfmFrontNotify : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDefaultSize = 28;
    static constexpr int kDefaultPos = 100;

    explicit TfmFrontNotify(QWidget *Parent = nullptr);
    ~TfmFrontNotify() override;

    // Position from the ini (section FrontNotifier) moved onto the screen; the ini's path is
    // remembered for the position written on destruction.
    void LoadPosition(TExtInifile &Ini);
    void ShowNotify(const QString &Caption, const QString &Text, TExtInifile *Ini, TColor Color);

    QLabel *lbText;

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;

private:
    // The top-left corner that keeps the window whole on its screen.
    QPoint InsideScreen(QPoint TopLeft) const;
    QString m_iniPath;
    QPoint m_dragOffset;
    std::optional<QPoint> m_requestedPos;
};

// Creates the warning window on first use and shows it without activating it.
void ShowFrontNotify(const QString &Caption, const QString &Text, TExtInifile *Ini, TColor Color);
// Hides and frees the warning window.
void HideFrontNotify();
// The window while it exists, else nullptr.
TfmFrontNotify *FrontNotify();
