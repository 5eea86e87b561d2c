#include "common/testkit/click_visible.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <QWindow>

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

// A user's click activates the window it lands in. Offscreen nothing else does: a dialog shown
// over its owner counts as active (QWidget::activateWindow then does nothing) while the owner
// keeps the focus, so the dialog's edits never see the focus leave them. A window that a modal
// dialog blocks is left as it is.
void ActivateWindowOf(QWidget &Widget)
{
    QWidget *window = Widget.window();
    if (QApplication::activeWindow() == window) return;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != window) return;
    if (!window->windowHandle()) return;
    window->windowHandle()->requestActivate();
    (void)QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 10000);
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
    ActivateWindowOf(*Widget);
    QTest::mouseClick(Widget, Qt::LeftButton, Qt::NoModifier, point);
    return true;
}

bool ChooseVisible(QComboBox *Box, int Index)
{
    if (!Box || Index < 0 || Index >= Box->count()) {
        ADD_FAILURE() << (Box ? qPrintable(Box->objectName()) : "no box") << " has no entry " << Index;
        return false;
    }
    // An editable box is a text field: a user clicks into it and opens its list with Alt+Down.
    if (!ClickVisible(Box)) return false;
    if (Box->isEditable() && Box->lineEdit()) QTest::keyClick(Box->lineEdit(), Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView *view = Box->view();
    if (!QTest::qWaitForWindowExposed(view->window())) {
        ADD_FAILURE() << qPrintable(Box->objectName()) << " does not drop down";
        return false;
    }
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < Index; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    if (view->window()->isVisible()) {
        ADD_FAILURE() << qPrintable(Box->objectName()) << "'s list stays open";
        Box->hidePopup();
        return false;
    }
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
