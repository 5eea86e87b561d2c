/*
 * Lists ini sections as filter names; clearing first empties Strings even without an ini.
 */
#include "mfcommon/display/filters/dsp_filter_names.h"

#include "common/dsp/dsp_filter_store.h"
#include "common/ini/ext_inifile.h"

void ReadDspFilterNames(QStringList &Strings)
{
    Strings.clear();
    const auto ini = OpenDspFilterIni();
    if (ini) ini->ReadSections(Strings);
}
