#pragma once

#include <QPoint>

#include <optional>

class QWidget;

// Clicks Widget at At (its own coordinates; the centre when not given) only when a user could:
// the widget is visible and enabled, the point lies inside it, and the window finds the widget
// or one of its children there (nothing covers it). Otherwise the test fails with the widget's
// objectName and nothing is clicked.
bool ClickVisible(QWidget *Widget, std::optional<QPoint> At = std::nullopt);
