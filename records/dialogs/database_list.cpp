/*
 * Keeps the list of patient databases in an XML file, one Database element with Nick and Path for
 * each. Reading finds the current entry by comparing its folder with the folder in use; the
 * Current value that WriteDatabaseList stores is not consulted. GetCurrentDBNick relies on
 * ReadDatabaseList and its fallback entry.
 */
#include "records/dialogs/database_list.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "common/xml/xml_document.h"
#include "records/db/db_files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {
const QString kMainDatabase = QStringLiteral("Main Database");

// Makes two spellings of a folder comparable: "/data/../db/" becomes "/db". An empty name stays
// empty, because QDir would turn it into the working directory.
QString CleanFolder(const QString &Folder)
{
    return Folder.isEmpty() ? QString() : QDir::cleanPath(QDir(Folder).absolutePath());
}
} // namespace

QString DatabaseListFileName()
{
    return QDir(GeneralData().BasePath).filePath(QStringLiteral("databaselist.xml"));
}

bool IsDatabaseFolder(const QString &Folder)
{
    // A blank name would make QDir look in the working directory.
    if (Folder.trimmed().isEmpty()) return false;
    const QDir dir(Folder);
    if (!dir.exists()) return false;
    const QStringList inis = dir.entryList(QDir::Files);
    return std::any_of(inis.begin(), inis.end(), [](const QString &Name) {
        return Name.compare(QLatin1String("redivedi.ini"), Qt::CaseInsensitive) == 0;
    });
}

// A file that cannot be loaded is logged and then treated like a missing one, so the caller gets
// at least one entry. Current stays empty when entries were read but none of them has the folder
// in use.
void ReadDatabaseList(QStringList &Nicks, QStringList &Paths, QString &Current)
{
    Nicks.clear();
    Paths.clear();
    Current.clear();
    const QString inUse = CleanFolder(GeneralData().UserDBPath);
    const QString fileName = DatabaseListFileName();
    if (QFileInfo::exists(fileName)) {
        TXmlDocument doc(QStringLiteral("Databases"));
        if (!doc.LoadFromFile(fileName)) {
            WriteDebugLine(kLogDatabase,
                           QStringLiteral("ReadDatabaseList: ") + fileName + QStringLiteral(": ") + doc.LastError());
        } else {
            const TXmlElement root = doc.Root();
            for (int i = 0; i < root.ChildCount(); ++i) {
                const TXmlElement entry = root.Child(i);
                if (entry.Name() != QLatin1String("Database")) continue;
                const QString path = entry.ReadText(QStringLiteral("Path"));
                const QString nick = entry.ReadText(QStringLiteral("Nick"));
                if (nick.isEmpty() || !IsDatabaseFolder(path)) continue;
                Nicks << nick;
                Paths << path;
                // If several entries name the folder in use, the last one gives Current.
                if (CleanFolder(path) == inUse) Current = nick;
            }
        }
    }
    if (Nicks.isEmpty()) {
        Current = TranslateText(kMainDatabase);
        Nicks << Current;
        Paths << GeneralData().UserDBPath;
    }
}

bool WriteDatabaseList(const QStringList &Nicks, const QStringList &Paths, const QString &Current)
{
    // Sorts indexes and not the nicks themselves, so each nick keeps its path: for the nicks "b"
    // and "A" the order becomes 1, 0. Nicks that differ only in case stay in the order given.
    std::vector<int> order(Nicks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&Nicks](int a, int b) { return Nicks[a].compare(Nicks[b], Qt::CaseInsensitive) < 0; });
    TXmlDocument doc(QStringLiteral("Databases"));
    doc.SetReadable(true);
    QDomDocument &dom = doc.DomDocument();
    dom.insertBefore(dom.createComment(QStringLiteral("Ostrel, list of available databases")), dom.documentElement());
    TXmlElement root = doc.Root();
    for (int i : order) {
        TXmlElement entry = root.AddChild(QStringLiteral("Database"));
        entry.WriteText(QStringLiteral("Nick"), Nicks[i]);
        // A missing path is written as empty text, and ReadDatabaseList skips such an entry.
        entry.WriteText(QStringLiteral("Path"), Paths.value(i));
    }
    root.FindOrAddChild(QStringLiteral("Controls")).WriteText(QStringLiteral("Current"), Current);
    const bool saved = doc.SaveToFile(DatabaseListFileName());
    if (!saved)
        WriteDebugLine(kLogDatabase, QStringLiteral("WriteDatabaseList: cannot write ") + DatabaseListFileName());
    return saved;
}

void GetCurrentDBNick(QString &Nick)
{
    Nick.clear();
    if (!QFileInfo::exists(DatabaseListFileName())) return;
    QStringList nicks;
    QStringList paths;
    ReadDatabaseList(nicks, paths, Nick);
    // The fallback entry carries this same translated name, so a list without usable entries also
    // gives an empty nick.
    if (Nick == TranslateText(kMainDatabase)) Nick.clear();
}
