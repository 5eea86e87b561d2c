/*
 * Keeps one process-wide title; an empty but non-null title counts as set, since only isNull()
 * selects the fallback.
 */
#include "platform/ui/app_title.h"

#include <QCoreApplication>

namespace {

QString &StoredTitle()
{
    static QString title;
    return title;
}

} // namespace

void SetApplicationTitle(const QString &Title)
{
    StoredTitle() = Title;
}

QString ApplicationTitle()
{
    return StoredTitle().isNull() ? QCoreApplication::applicationName() : StoredTitle();
}
