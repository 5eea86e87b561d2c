/*
 * Takes a set analyser as the sign that registration has run and then skips both formats, while
 * the converter instance and the Boolean texts are requested on every call.
 */
#include "perimetry/calcfiles/file_access_registration.h"

#include "mfcommon/display/calc/calc_library.h"
#include "perimetry/calcfiles/data_converter.h"
#include "perimetry/calcfiles/file_access_ostrel.h"

void RegisterPerimetryFileAccess()
{
    TFileAccessManager &Manager = FileAccessManager();
    if (!Manager.Analyzer()) {
        Manager.SetAnalyzer(new TFileAnalyzerOstrel);
        Manager.RegisterFormat(new TFAOstrelCSVGrouped);
        Manager.RegisterFormat(new TFAOstrelCSVSimple);
    }
    TBaseSingleton::Instance<TDataConverterOstrel>();
    InitBooleanTexts();
}
