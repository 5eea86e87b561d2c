#pragma once

#include <QString>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QListWidget;
class QObject;
class QRadioButton;

// Selection in radio groups and combo boxes. A radio group is a QButtonGroup of radio
// buttons; its item index is a button's place in buttons() (the order they were added),
// -1 for none. Nil controls are ignored.

// The index of the checked button, -1 when none is checked.
int GetRadioGroupIndex(const QButtonGroup *Group);

// Set the index without running any handler: the signals of the group, its buttons and the
// combo are blocked meanwhile. A negative index means none, one beyond the last item the last.
void SetRadioGroupIndexQuiet(QButtonGroup *Group, int Index);
void SetComboIndexQuiet(QComboBox *Combo, int Index);

// Select the item equal (case-sensitive) to the translated Text, else item 0 when there are
// items. The handlers run as for any change.
void SelectRadioItemByText(QButtonGroup *Group, const QString &Text);
void SelectComboItemByText(QComboBox *Combo, const QString &Text);

// The radio button below Owner whose caption equals Caption (case-sensitive), searched from
// the last created to the first; nil when none.
QRadioButton *FindRadioButtonByCaption(const QObject *Owner, const QString &Caption);
// Disables every radio button of the group whose caption is empty.
void DisableEmptyRadioButtons(QButtonGroup *Group);

// -1 for an empty list, else the index of Text (ignoring case, as string lists compare),
// 0 when Text is not in the list.
int IndexOfTextOrZero(const QString &Text, const QStringList &List);
// The index of the first selected item, -1 when none.
int FirstSelectedIndex(const QListWidget *ListBox);
// Index limited to 0 .. Count-1; -1 when there is nothing to index.
int ClampIndex(int Index, int Count);
