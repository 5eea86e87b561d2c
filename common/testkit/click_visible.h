#pragma once

#include <QPoint>

#include <optional>

class QComboBox;
class QString;
class QWidget;

// A journey (a program's end-to-end test) starts from the demo as delivered: it makes its
// installation as tools/make_demo.sh does, or with the same code; it drives only the controls a
// user can see, with the functions below and keys; and it injects nothing the program must
// produce itself (device codes, stimulator kinds, settings the acquisition writes): where a
// simulated device needs a value, the demo's own configuration gives it. The numbers it checks
// come from an independent reference (a python script reading the stored row with sqlite3, as
// eog/tests/eog_reference.py does), not from the program's own routines.

// Clicks Widget at At (its own coordinates; the centre when not given) only when a user could:
// the widget is visible and enabled, the point lies inside it, and the window finds the widget
// or one of its children there (nothing covers it). Otherwise the test fails with the widget's
// objectName and nothing is clicked. As a user's click does, it makes the widget's window the
// active one first (unless a modal dialog blocks it), so focus changes reach its controls.
bool ClickVisible(QWidget *Widget, std::optional<QPoint> At = std::nullopt);

// Takes entry Index of Box as a user does: clicks the box (as ClickVisible), moves to the
// entry with the keys in the list that drops down and takes it with Return. Fails the test
// when the box cannot be clicked, has no such entry or the list does not close.
bool ChooseVisible(QComboBox *Box, int Index);

// Triggers the action named Name in Menu (a menu or a menu bar, searched with its submenus) only
// when a user could: the action and the menus leading to it are visible and enabled, and a menu
// bar is shown. Otherwise the test fails naming the action and nothing is triggered.
bool TriggerAction(QWidget *Menu, const QString &Name);
