#include "common/testkit/click_visible.h"

#include <gtest/gtest.h>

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
