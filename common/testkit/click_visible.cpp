#include "common/testkit/click_visible.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

namespace {
QString Refusal(const QWidget &Widget, const QPoint &At)
{
    if (!Widget.isVisible()) return QStringLiteral("is not visible");
    if (!Widget.isEnabled()) return QStringLiteral("is disabled");
    if (!Widget.rect().contains(At)) return QStringLiteral("does not hold the point");
    QWidget *window = Widget.window();
    QWidget *found = window->childAt(Widget.mapTo(window, At));
    if (found != &Widget && !Widget.isAncestorOf(found))
        return QStringLiteral("is covered by ") + (found ? found->objectName() : QStringLiteral("nothing"));
    return QString();
}

// The path of menu actions to the action named Name, the action last; empty when none is found.
QList<QAction *> PathTo(const QList<QAction *> &Actions, const QString &Name)
{
    for (QAction *action : Actions) {
        if (action->objectName() == Name) return {action};
        if (QMenu *sub = action->menu()) {
            QList<QAction *> path = PathTo(sub->actions(), Name);
            if (!path.isEmpty()) {
                path.prepend(action);
                return path;
            }
        }
    }
    return {};
}
} // namespace

bool ClickVisible(QWidget *Widget, std::optional<QPoint> At)
{
    if (!Widget) {
        ADD_FAILURE() << "no widget to click";
        return false;
    }
    const QPoint point = At.value_or(Widget->rect().center());
    const QString refusal = Refusal(*Widget, point);
    if (!refusal.isEmpty()) {
        ADD_FAILURE() << qPrintable(Widget->objectName()) << " cannot be clicked at (" << point.x() << ", " << point.y()
                      << "): " << qPrintable(refusal);
        return false;
    }
    QTest::mouseClick(Widget, Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

bool TriggerAction(QWidget *Menu, const QString &Name)
{
    if (!Menu) {
        ADD_FAILURE() << "no menu to trigger " << qPrintable(Name) << " in";
        return false;
    }
    const QList<QAction *> path = PathTo(Menu->actions(), Name);
    QString refusal;
    if (path.isEmpty())
        refusal = QStringLiteral("is not in ") + Menu->objectName();
    else if (qobject_cast<QMenuBar *>(Menu) && (!Menu->isVisible() || !Menu->isEnabled()))
        refusal = QStringLiteral("is in a menu bar that is not shown or disabled");
    for (QAction *action : path) {
        if (!refusal.isEmpty()) break;
        const QString which = action == path.last() ? QStringLiteral("it") : action->text();
        if (!action->isVisible())
            refusal = which + QStringLiteral(" is not visible");
        else if (!action->isEnabled())
            refusal = which + QStringLiteral(" is disabled");
    }
    if (!refusal.isEmpty()) {
        ADD_FAILURE() << qPrintable(Name) << " cannot be triggered: " << qPrintable(refusal);
        return false;
    }
    path.last()->trigger();
    return true;
}
