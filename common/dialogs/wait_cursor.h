/*
 * Pushes an override cursor when constructed and pops it when destroyed, so nested scopes and
 * early returns stay balanced.
 */
#pragma once

#include <QCursor>
#include <QGuiApplication>

// The hourglass for one scope.
class TWaitCursor
{
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time.
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};
