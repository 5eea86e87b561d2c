/*
 * Passes single settings to and from the program ini that the general data points to. The pointer
 * is fetched anew at each call, so an ini opened or closed in between takes effect at once. While
 * it is null, reads return the caller's default and writes are dropped without any sign to the
 * caller.
 */
#include "fullfield/recording/core/prog_settings.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"

bool ProgBool(const QString &Section, const QString &Key, bool Default)
{
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini ? ini->ReadBool(Section, Key, Default) : Default;
}

int ProgInteger(const QString &Section, const QString &Key, int Default)
{
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini ? ini->ReadInteger(Section, Key, Default) : Default;
}

QString ProgString(const QString &Section, const QString &Key, const QString &Default)
{
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini ? ini->ReadString(Section, Key, Default) : Default;
}

void WriteProgBool(const QString &Section, const QString &Key, bool Value)
{
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteBool(Section, Key, Value);
}

void WriteProgInteger(const QString &Section, const QString &Key, int Value)
{
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteInteger(Section, Key, Value);
}
