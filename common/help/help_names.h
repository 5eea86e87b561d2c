#pragma once

#include <QString>
#include <QStringList>

// Help files, help folders and include.ini came over from a file system that ignores case:
// an existing entry is found whatever the case of its name, a new one gets the system's
// spelling.

// Folder, "/" and the name of the entry in Folder that equals Name ignoring case (the exact
// spelling first), or Name itself when there is none.
QString ExistingNameIn(const QString &Folder, const QString &Name);
// Root followed by Parts, each part found by ExistingNameIn in the folder before it.
QString ExistingPathIn(const QString &Root, const QStringList &Parts);
