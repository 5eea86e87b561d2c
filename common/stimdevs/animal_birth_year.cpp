#include "common/stimdevs/animal_birth_year.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"

bool UseAnimalBirthYear()
{
    const TGeneralData &gd = GeneralData();
    if (!gd.SysIni) return true;
    const QString controls = QStringLiteral("Controls");
    // The year key is only read (and so only added) in veterinary mode.
    if (!gd.ProgIni || !gd.ProgIni->ReadBool(controls, QStringLiteral("Animals"), false)) return false;
    return gd.SysIni->ReadOrAddBool(controls, QStringLiteral("AnimalYearBDate"), true);
}
