#pragma once

#include <QString>
#include <cstdint>

class TMultiLang;

// Loads the system configuration into GeneralData() once at start, from the start window's
// creation: the base folder and the operator's folders, the program ini (beside the program)
// and diroduro.ini (in the base folder), the log mask, the measurement hardware, the
// stimulation computer, the mains frequency, the language and the stimulator list.
// MaxChannels limits the channel count; IniName is the program ini's base name ("davididi");
// Module the program's module ("RURI"); DevMask its stimulator-device filter mask.
void InitSystemConfig(int MaxChannels, const QString &IniName, const QString &Module, TMultiLang *Translator,
                      uint32_t DevMask);

// Frees the two ini objects and the stimulator list when the program ini is open; the
// translator stays.
void FreeSystemConfig();
