#pragma once

// Single values of the registry store, written and read as a test sets them up and checks them.

#include "platform/registry/registry.h"

#include <QString>

// Writes the value, creating the key; a failure fails the test.
void WriteRegValue(TRegistryRoot root, const QString &key, const QString &name, const QString &value);
// Removes the key with everything below it; an existing key that stays fails the test.
void DeleteRegKey(TRegistryRoot root, const QString &key);
// The value, or fallback when the key or the value is missing.
QString RegValue(TRegistryRoot root, const QString &key, const QString &name,
                 const QString &fallback = QStringLiteral("<missing>"));
