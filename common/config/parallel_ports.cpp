/*
 * Reads the port table from the system ini anew on each call through Entries, so both public
 * functions follow later changes to the section and share one filter. Without an ini the table is
 * empty, which leaves the default device and no bases.
 */
#include "common/config/parallel_ports.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"

#include <QStringList>

namespace {
const QString kParallelPorts = QStringLiteral("ParallelPorts");

// A key of the section as an address: hexadecimal, with or without "0x".
bool ParseBase(const QString &key, uint16_t &base)
{
    bool ok = false;
    const uint value = key.trimmed().toUInt(&ok, 16);
    // Tested before the narrowing: "10378" would otherwise be cut to 0x378.
    if (!ok || value > 0xFFFF) return false;
    base = uint16_t(value);
    return true;
}

// The section's entries as (base, device), entries without a device left out.
QList<QPair<uint16_t, QString>> Entries()
{
    QList<QPair<uint16_t, QString>> entries;
    const TExtInifile *ini = GeneralData().SysIni;
    if (!ini) return entries;
    QStringList keys;
    ini->ReadSection(kParallelPorts, keys);
    for (const QString &key : keys) {
        uint16_t base = 0;
        if (!ParseBase(key, base)) continue;
        const QString device = ini->ReadString(kParallelPorts, key, QString()).trimmed();
        if (!device.isEmpty()) entries.append({base, device});
    }
    return entries;
}
} // namespace

QString LptDevicePath(uint16_t Base)
{
    // The first entry wins when "378" and "0x378" are both listed.
    for (const auto &entry : Entries())
        if (entry.first == Base) return entry.second;
    return QString::fromLatin1(DefaultLptDevice);
}

QList<uint16_t> ConfiguredLptBases()
{
    QList<uint16_t> bases;
    // Two spellings of one address give a single base.
    for (const auto &entry : Entries())
        if (!bases.contains(entry.first)) bases.append(entry.first);
    return bases;
}
