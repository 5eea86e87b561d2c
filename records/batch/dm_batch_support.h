#pragma once

#include "platform/db/table.h"

#include <QString>

// Small texts the batch module's log lines share.

// The line break inside a logged database message.
inline const QString kCR = QStringLiteral("\r");

inline QString Quoted(const QString &Text)
{
    return QStringLiteral("\"") + Text + QStringLiteral("\"");
}

// The alias a table belongs to; empty without a table.
inline QString AliasOf(const TTable *Table)
{
    return Table ? Table->DatabaseName() : QString();
}
