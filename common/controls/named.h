#pragma once

#include <QAnyStringView>
#include <QObject>

// A new control handed back with its object name set, so that forms built in code name every
// control in one expression (tests, the translation and the context help find it by name).
template <class T> T *Named(T *Widget, QAnyStringView Name)
{
    Widget->setObjectName(Name);
    return Widget;
}
