#pragma once

#include <QLatin1String>
#include <QObject>

// A new control handed back with its object name set, so that forms built in code name every
// control in one expression (tests, the translation and the context help find it by name).
template <class T> T *Named(T *Widget, const char *Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}
