/*
 * Resolves a path one part at a time, each within the folder found before.
 */
#include "common/help/help_names.h"

#include "common/files/path_names.h"

QString ExistingPathIn(const QString &Root, const QStringList &Parts)
{
    QString path = NormalizeSlashes(Root);
    for (const QString &part : Parts)
        path = ExistingNameIn(path, part);
    return path;
}
