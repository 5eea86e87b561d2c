/*
 * Reads the numbered electrode names from the ini file and falls back to four standard names,
 * which are written back so that the next call finds them.
 */
#include "mfcommon/windows/acquisition/core/electrode_types.h"

#include "common/ini/ext_inifile.h"

namespace mfwindows {

QString ElectrodeTypeKey(int Number)
{
    return QStringLiteral("Type") + QString::number(Number);
}

QStringList ReadElectrodeTypes(TExtInifile *Ini)
{
    const QString section = QStringLiteral("Electrodes");
    QStringList names;
    for (int i = 1; i <= kMaxElectrodeTypes && Ini; ++i) {
        const QString name = Ini->ReadString(section, ElectrodeTypeKey(i), QString());
        // The first gap ends the list, so a name stored behind an empty key is not read.
        if (name.isEmpty()) break;
        names << name;
    }
    if (!names.isEmpty()) return names;
    names = {QStringLiteral("Contact Lens"), QStringLiteral("Thread"), QStringLiteral("Other"),
             QStringLiteral("HK-loop")};
    // Without an ini file the standard names are still returned, just not stored.
    if (Ini)
        for (int i = 0; i < names.size(); ++i)
            Ini->WriteString(section, ElectrodeTypeKey(i + 1), names.at(i));
    return names;
}

} // namespace mfwindows
