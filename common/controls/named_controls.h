#pragma once

#include "common/controls/named.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;

// The plain controls of the forms built in code, made with their parent and object name in
// one call. The texts are set as given: a form that translates them passes the translation.
QPushButton *NamedButton(QWidget *Parent, QAnyStringView Name, const QString &Caption);
QCheckBox *NamedCheck(QWidget *Parent, QAnyStringView Name, const QString &Caption);
QLabel *NamedLabel(QWidget *Parent, QAnyStringView Name, const QString &Text = QString());
// A label that only captions the control beside it; nothing reaches it by name.
QLabel *CaptionLabel(QWidget *Parent, const QString &Text);
QLineEdit *NamedEdit(QWidget *Parent, QAnyStringView Name, const QString &Text = QString());
QComboBox *NamedCombo(QWidget *Parent, QAnyStringView Name, const QStringList &Items = QStringList());

// A page of the tabs under Caption, appended or, with Index, inserted before that tab.
QWidget *NamedPage(QTabWidget *Tabs, QAnyStringView Name, const QString &Caption, int Index = -1);

QAction *NamedAction(QMenu *Menu, QAnyStringView Name, const QString &Caption);

// The widgets one after the other, as addWidget without stretch or alignment places them.
void AddWidgets(QBoxLayout *Layout, std::initializer_list<QWidget *> Widgets);
