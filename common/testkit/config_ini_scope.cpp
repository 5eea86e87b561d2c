/*
 * Points one configuration ini slot at a file object the scope owns; the destructor puts the
 * earlier pointer back before that object is destroyed, so the slot never dangles.
 */
#include "common/testkit/config_ini_scope.h"

#include "platform/testkit/files.h"

TScopedConfigIni::TScopedConfigIni(TSlot slot, const QString &path)
    : m_slot(slot), m_saved(GeneralData().*slot), m_ini(std::make_unique<TExtInifile>(path))
{
    GeneralData().*m_slot = m_ini.get();
}

TScopedConfigIni::TScopedConfigIni(TSlot slot, const QString &path, const QByteArray &text)
    : m_slot(slot), m_saved(GeneralData().*slot)
{
    WriteBytes(path, text);
    m_ini = std::make_unique<TExtInifile>(path);
    GeneralData().*m_slot = m_ini.get();
}

TScopedConfigIni::~TScopedConfigIni()
{
    GeneralData().*m_slot = m_saved;
}
