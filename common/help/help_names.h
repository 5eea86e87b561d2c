#pragma once

#include "common/files/path_names.h"

#include <QString>
#include <QStringList>

// Help files, help folders and include.ini came over from a file system that ignores case:
// an existing entry is found whatever the case of its name (ExistingNameIn), a new one gets
// the system's spelling.

// Root followed by Parts, each part found by ExistingNameIn in the folder before it.
QString ExistingPathIn(const QString &Root, const QStringList &Parts);
