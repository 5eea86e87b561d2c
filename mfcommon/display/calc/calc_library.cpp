/*
 * Builds the library's shared objects in a scope object's constructor and finalises the singletons
 * in its destructor, so their lifetime follows that one object.
 */
#include "mfcommon/display/calc/calc_library.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "mfcommon/display/calc/calculations.h"
#include "mfcommon/display/calc/fourier_analysis.h"
#include "platform/delphi/format.h"

void InitBooleanTexts()
{
    // Texts that are already set win, so a program with its own must set them before the scope
    // object is built.
    if (BoolTextsAssigned()) return;
    SetBoolTexts({QStringLiteral("true"), QStringLiteral("wahr"), QStringLiteral("ja")},
                 {QStringLiteral("false"), QStringLiteral("falsch"), QStringLiteral("nein")});
}

TCalculationLibraryScope::TCalculationLibraryScope()
{
    InitBooleanTexts();
    CalculationManager();
    FourierAnalysis();
}

TCalculationLibraryScope::~TCalculationLibraryScope()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program
    // through std::terminate.
    try {
        FinalizeSingletons();
    } catch (const std::exception &e) {
        // The program ends anyway; the reason stays in the log.
        WriteDebugLine(kLogInternal,
                       QStringLiteral("Finalising the calculation library: ") + QString::fromUtf8(e.what()));
    }
}
