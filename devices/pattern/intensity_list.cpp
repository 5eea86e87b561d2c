/*
 * Keeps named colour sets in identifier order and carries them between memory and an XML intensity
 * file. Loading either reads that file entry by entry or, when it is missing, fills the list from
 * the ini contrast file and saves the result under the intensity file's name. Both ways go through
 * TIntensityList::Add, which places each entry and refuses an identifier held already. Failed
 * reads and writes are logged; only a failed read also fills the caller's Error.
 */
#include "devices/pattern/intensity_list.h"

#include "common/files/path_names.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/xml/xml_document.h"
#include "devices/pattern/contrast.h"
#include "platform/delphi/format.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr TColor kDefaultFixColor = 255;

const QString kRootName = QStringLiteral("Intensities");
const QString kColsName = QStringLiteral("cols");

// Add and IndexOf must share this comparison: the binary search relies on the list being sorted by
// it, and it makes "abc" and "ABC" the same identifier.
int CompareIds(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive);
}

void Report(QString *Error, const QString &Text)
{
    WriteDebugLine(kLogDevice, Text);
    if (Error) *Error = Text;
}
} // namespace

bool TIntensityList::Add(const TColorEntry &Entry)
{
    // Binary search as the sorted string list did; the first entry of an identifier stays.
    qsizetype lo = 0, hi = m_entries.size();
    // The identifier's place stays within lo..hi until both meet at the insertion point. With A,
    // C, E and a new D: mid 1 (C) gives lo = 2, mid 2 (E) gives hi = 2, so D goes in at 2.
    // Changing an Id through At() would break the order this needs.
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int c = CompareIds(m_entries[mid].Id, Entry.Id);
        if (c == 0) return false;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    m_entries.insert(lo, Entry);
    return true;
}

int TIntensityList::IndexOf(const QString &Id) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (CompareIds(m_entries[i].Id, Id) == 0) return int(i);
    return -1;
}

void TIntensityList::Delete(int Index)
{
    if (Index >= 0 && Index < m_entries.size()) m_entries.removeAt(Index);
}

QString ContrastEntryName(int Contrast)
{
    // Two digits at least, so 5 gives "Contrast 05" and sorts before "Contrast 10". Text order
    // equals number order only up to 99: "Contrast 100" comes before "Contrast 11".
    return Format(QStringLiteral("Contrast %2.2d"), {Contrast});
}

QString ChangeFileExt(const QString &FileName, const QString &Ext)
{
    // A dot counts only after the last separator of either kind: "a.b/file" becomes
    // "a.b/file.ini", not "a.ini".
    const qsizetype slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? FileName.left(dot) : FileName) + Ext;
}

void ConvertContrastFile(TIntensityList &List, const QString &IniFile)
{
    TContrast contrast;
    contrast.LoadFromFile(IniFile);
    for (const QString &item : contrast.Items()) {
        const int c = item.toInt();
        // Must come before the values are read, as they are asked for without naming a contrast.
        contrast.SetContrast(c);
        TColorEntry entry;
        entry.Id = ContrastEntryName(c);
        entry.Contrast = c;
        entry.OnColor = GrayPaletteColor(contrast.OnValue());
        entry.OffColor = GrayPaletteColor(contrast.OffValue());
        entry.BgColor = GrayPaletteColor(contrast.MeanBack());
        entry.FixColor = kDefaultFixColor;
        List.Add(entry);
    }
}

TIntensityList LoadIntensityList(const QString &FileName, QString *Error)
{
    if (Error) Error->clear();
    TIntensityList list;
    // No name: no file to convert into either (".ini" would land in the working folder).
    if (FileName.trimmed().isEmpty()) return list;
    // Found whatever the case of its name, as files carried over from Windows may have it.
    const QFileInfo info(NormalizeSlashes(FileName));
    const QString file = FileName.contains(QLatin1Char('/')) || FileName.contains(QLatin1Char('\\'))
                             ? ExistingNameIn(info.path(), info.fileName())
                             : FileName;
    if (!QFileInfo(file).isFile()) {
        // The converted list is returned even if saving it fails; that failure is logged but
        // leaves Error empty.
        ConvertContrastFile(list, ChangeFileExt(file, QStringLiteral(".ini")));
        (void)SaveIntensityList(file, list);
        return list;
    }

    TXmlDocument doc(kRootName);
    if (!doc.LoadFromFile(file)) {
        Report(Error, QStringLiteral("Intensity file ") + file + QStringLiteral(" not read: ") + doc.LastError());
        return list;
    }
    // Searches at any depth and uses the first match only; a document without one gives an empty
    // list and no error.
    const QDomNodeList found = doc.DomDocument().elementsByTagName(kColsName);
    if (found.isEmpty()) return list;
    const TXmlElement cols(&doc, found.item(0).toElement());
    for (int i = 0; i < cols.ChildCount(); ++i) {
        const TXmlElement node = cols.Child(i);
        TColorEntry entry;
        entry.Id = node.ReadText(QStringLiteral("id"));
        if (entry.Id.isEmpty()) continue;
        entry.Contrast = int(node.ReadInteger(QStringLiteral("ct"), -1));
        entry.OnColor = TColor(node.ReadInteger(QStringLiteral("on"), clWhite));
        entry.OffColor = TColor(node.ReadInteger(QStringLiteral("of"), 0));
        entry.BgColor = TColor(node.ReadInteger(QStringLiteral("bg"), GrayPaletteColor(128)));
        entry.FixColor = TColor(node.ReadInteger(QStringLiteral("fx"), kDefaultFixColor));
        list.Add(entry);
    }
    return list;
}

bool SaveIntensityList(const QString &FileName, const TIntensityList &List)
{
    TXmlDocument doc(kRootName);
    doc.SetReadable(true);
    TXmlElement cols = doc.Root().AddChild(kColsName);
    int n = 0;
    for (const TColorEntry &entry : List) {
        // The number is only the position in the list and shifts when entries are added or
        // deleted; loading goes by "id" and ignores these element names.
        TXmlElement node = cols.AddChild(QStringLiteral("C") + QString::number(++n));
        node.WriteText(QStringLiteral("id"), entry.Id);
        node.WriteInteger(QStringLiteral("ct"), entry.Contrast);
        node.WriteInteger(QStringLiteral("on"), entry.OnColor);
        node.WriteInteger(QStringLiteral("of"), entry.OffColor);
        node.WriteInteger(QStringLiteral("bg"), entry.BgColor);
        node.WriteInteger(QStringLiteral("fx"), entry.FixColor);
    }
    if (doc.SaveToFile(FileName)) return true;
    WriteDebugLine(kLogDevice, QStringLiteral("Intensity file ") + FileName + QStringLiteral(" not written"));
    return false;
}
