/*
 * Builds ordinary Qt widgets in one expression. Each control is created under the given parent,
 * which then owns and deletes it, and Named sets its object name before the pointer is returned.
 */
#include "common/controls/named_controls.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

QPushButton *NamedButton(QWidget *Parent, QAnyStringView Name, const QString &Caption)
{
    return Named(new QPushButton(Caption, Parent), Name);
}

QCheckBox *NamedCheck(QWidget *Parent, QAnyStringView Name, const QString &Caption)
{
    return Named(new QCheckBox(Caption, Parent), Name);
}

QLabel *NamedLabel(QWidget *Parent, QAnyStringView Name, const QString &Text)
{
    return Named(new QLabel(Text, Parent), Name);
}

QLabel *CaptionLabel(QWidget *Parent, const QString &Text)
{
    return new QLabel(Text, Parent);
}

QLineEdit *NamedEdit(QWidget *Parent, QAnyStringView Name, const QString &Text)
{
    return Named(new QLineEdit(Text, Parent), Name);
}

QComboBox *NamedCombo(QWidget *Parent, QAnyStringView Name, const QStringList &Items)
{
    auto *box = Named(new QComboBox(Parent), Name);
    box->addItems(Items);
    return box;
}

QWidget *NamedPage(QTabWidget *Tabs, QAnyStringView Name, const QString &Caption, int Index)
{
    auto *page = Named(new QWidget(Tabs), Name);
    // insertTab appends when Index is out of range, so the default of -1 puts the page last; the
    // tab widget owns the page from here on.
    Tabs->insertTab(Index, page, Caption);
    return page;
}

QAction *NamedAction(QMenu *Menu, QAnyStringView Name, const QString &Caption)
{
    // addAction makes the action a child of the menu, which deletes it with itself.
    return Named(Menu->addAction(Caption), Name);
}

void AddWidgets(QBoxLayout *Layout, std::initializer_list<QWidget *> Widgets)
{
    for (QWidget *w : Widgets)
        Layout->addWidget(w);
}
