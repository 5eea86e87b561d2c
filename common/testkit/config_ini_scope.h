#pragma once

// One of the configuration's ini files (GeneralData().SysIni or ProgIni) on a file of the
// test's own for one scope; the one set before comes back at its end.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TScopedConfigIni
{
public:
    using TSlot = TExtInifile *TGeneralData::*;

    // The file as it stands (a missing file stays missing until something is written).
    TScopedConfigIni(TSlot slot, const QString &path);
    // The file written with text first.
    TScopedConfigIni(TSlot slot, const QString &path, const QByteArray &text);
    ~TScopedConfigIni();
    TScopedConfigIni(const TScopedConfigIni &) = delete;
    TScopedConfigIni &operator=(const TScopedConfigIni &) = delete;

    TExtInifile &Ini() const { return *m_ini; }
    TExtInifile *operator->() const { return m_ini.get(); }

private:
    TSlot m_slot;
    TExtInifile *m_saved;
    std::unique_ptr<TExtInifile> m_ini;
};
