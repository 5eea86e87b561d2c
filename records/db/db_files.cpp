/*
 * Looks a name up in a folder, exact spelling first, then ignoring case in name order; without a
 * match the exact path comes back, existing or not.
 */
#include "records/db/db_files.h"

#include <QDir>
#include <QFileInfo>

QString FindNameNoCase(const QString &Folder, const QString &Name)
{
    const QDir folder(Folder);
    const QString exact = folder.filePath(Name);
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(Name, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
    return exact;
}
