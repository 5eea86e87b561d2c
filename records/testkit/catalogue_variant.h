#pragma once

#include "platform/db/field_defs.h"

#include <QString>

#include <functional>

// A table of the catalogue's structure as `change` alters it (an older or foreign version),
// in place of any table file of that name in the folder. Indexes over a removed field go too.
void CreateCatalogueVariant(const QString &folder, const QString &name,
                            const std::function<void(TFieldDefs &)> &change);
// The change that declares another table version (the default of "TableVersion").
std::function<void(TFieldDefs &)> TableVersion(const QString &version);
