#include "common/help/help_names.h"

#include "common/files/path_names.h"

#include <QDir>
#include <QFileInfo>

QString ExistingNameIn(const QString &Folder, const QString &Name)
{
    const QString folder = IncludeBackslash(NormalizeSlashes(Folder));
    // An empty folder would stand for the working folder.
    if (folder.isEmpty() || QFileInfo::exists(folder + Name)) return folder + Name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(Name, Qt::CaseInsensitive) == 0) return folder + entry;
    return folder + Name;
}

QString ExistingPathIn(const QString &Root, const QStringList &Parts)
{
    QString path = NormalizeSlashes(Root);
    for (const QString &part : Parts)
        path = ExistingNameIn(path, part);
    return path;
}
