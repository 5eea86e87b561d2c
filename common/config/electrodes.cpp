#include "common/config/electrodes.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"

#include <algorithm>

namespace {
const QString kElectrodes = QStringLiteral("Electrodes");

bool LessNoCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// A sorted list that ignores duplicates, case ignored.
void AddSorted(QStringList &names, const QString &name)
{
    const auto at = std::lower_bound(names.begin(), names.end(), name, LessNoCase);
    if (at != names.end() && at->compare(name, Qt::CaseInsensitive) == 0) return;
    names.insert(at, name);
}

void AddNames(const TExtInifile *ini, const QString &prefix, QStringList &names)
{
    if (!ini) return;
    for (int n = 1;; ++n) {
        const QString name = ini->ReadString(kElectrodes, prefix + QString::number(n), QString());
        if (name.isEmpty()) return;
        AddSorted(names, name);
    }
}
// The multifocal programs ("SCAN", "SCAN-OPM").
bool KeepsProgramElectrodes(const QString &module)
{
    return module.section(QLatin1Char('-'), 0, 0) == QLatin1String("SCAN");
}
} // namespace

void GetElectrodeList(QStringList &List)
{
    const TGeneralData &g = GeneralData();
    QStringList names;
    AddNames(g.SysIni, QString(), names);
    const qsizetype count = names.size();
    AddNames(g.ProgIni, QStringLiteral("Type"), names);
    if (names.isEmpty()) names.append(QStringLiteral("DTL Thread"));
    if (names.size() != count && g.SysIni) {
        SaveElectrodeList(names);
        // The older names leave the program ini only once the system configuration holds them.
        // The multifocal acquisition window keeps its own list there, so theirs stays.
        if (g.ProgIni && !g.SysIni->ReadOnly() && !KeepsProgramElectrodes(g.ModuleName))
            g.ProgIni->EraseSection(kElectrodes);
    }
    List = names;
}

void SaveElectrodeList(const QStringList &List)
{
    TExtInifile *ini = GeneralData().SysIni;
    if (!ini) return;
    ini->EraseSection(kElectrodes);
    for (qsizetype i = 0; i < List.size(); ++i)
        ini->WriteString(kElectrodes, QString::number(i + 1), List[i]);
}
