#pragma once

#include "common/controls/named.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

// The plain controls of the forms built in code, made with their parent and object name in
// one call.
inline QPushButton *NamedButton(QWidget *Parent, const char *Name, const QString &Caption)
{
    return Named(new QPushButton(Caption, Parent), Name);
}

inline QCheckBox *NamedCheck(QWidget *Parent, const char *Name, const QString &Caption)
{
    return Named(new QCheckBox(Caption, Parent), Name);
}

inline QLineEdit *NamedEdit(QWidget *Parent, const char *Name)
{
    return Named(new QLineEdit(Parent), Name);
}
