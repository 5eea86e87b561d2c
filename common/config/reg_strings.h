#pragma once

#include "platform/registry/registry.h"

#include <QString>

// String values of the registry store, each call with a registry object of its own that is
// closed again whatever happens. Keys that cannot be opened give the default.

// The result starts as Default. With Create the key is opened for writing (created when
// missing), the value is read when it exists, and Default is written when the result is then
// empty. Without Create the key is opened read-only.
QString ReadRegString(TRegistryRoot Root, const QString &Key, const QString &Name, const QString &Default, bool Create);
QString ReadRegStringHKCU(const QString &Key, const QString &Name, const QString &Default, bool Create);
QString ReadRegStringHKLM(const QString &Key, const QString &Name, const QString &Default, bool Create);

// Opens the key (created when missing) and writes the value; false when the key could not be
// opened or the value not written.
[[nodiscard]] bool WriteRegString(TRegistryRoot Root, const QString &Key, const QString &Name, const QString &Value);
[[nodiscard]] bool WriteRegStringHKCU(const QString &Key, const QString &Name, const QString &Value);
[[nodiscard]] bool WriteRegStringHKLM(const QString &Key, const QString &Name, const QString &Value);
