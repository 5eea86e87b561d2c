/*
 * Keeps the stimulation computer's version in the program ini, and does nothing when none is open.
 */
#include "common/stimdevs/stim_version.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "platform/delphi/format.h"

void ClearStimVersion()
{
    if (TExtInifile *ini = GeneralData().ProgIni) ini->WriteString(StimVersionSection, StimVersionKey, QString());
}

void WriteStimVersion(int Version)
{
    // Padded with zeros: 26 is stored as "001A".
    if (TExtInifile *ini = GeneralData().ProgIni)
        ini->WriteString(StimVersionSection, StimVersionKey, IntToHex(Version, 4));
}
