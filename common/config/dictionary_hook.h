#pragma once

#include <QString>
#include <functional>

class TExtInifile;
class TMultiLang;

// Opens the translator's dictionary for a language; raises on failure.
using TDictionaryOpener = std::function<void(TMultiLang &Translator, TExtInifile &Ini, const QString &Language)>;

// The routine that opens the dictionary: TMultiLang::OpenDictionary unless another is set
// (tests); an empty function restores it.
void SetDictionaryOpener(TDictionaryOpener opener);

// The dictionary in Language, in "English" when that fails. When that fails as well the
// failure is logged and the program goes on untranslated. Nothing happens without a translator.
void OpenSystemDictionary(TMultiLang *Translator, TExtInifile &Ini, const QString &Language);
