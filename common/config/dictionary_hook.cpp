/*
 * Opens the dictionary through a replaceable opener, first in the wanted language and then in
 * English. The first failure is dropped silently here; only a failure of the English attempt is
 * logged, and neither reaches the caller.
 */
#include "common/config/dictionary_hook.h"

#include "common/config/guarded_ini.h"
#include "common/translate/multi_lang.h"

#include <exception>

namespace {
void OpenDictionary(TMultiLang &Translator, TExtInifile &Ini, const QString &Language)
{
    Translator.OpenDictionary(&Ini, Language);
}

TDictionaryOpener &Opener()
{
    static TDictionaryOpener opener = OpenDictionary;
    return opener;
}

// Rethrowing is the way to get at the text of a held exception of unknown type.
QString ExceptionText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
} // namespace

void SetDictionaryOpener(TDictionaryOpener opener)
{
    // Calling an empty std::function would throw, so an empty opener is replaced by the default.
    Opener() = opener ? std::move(opener) : TDictionaryOpener(OpenDictionary);
}

void OpenSystemDictionary(TMultiLang *Translator, TExtInifile &Ini, const QString &Language)
{
    if (!Translator) return;
    try {
        Opener()(*Translator, Ini, Language);
        return;
    } catch (...) {
    }
    try {
        Opener()(*Translator, Ini, QStringLiteral("English"));
    } catch (...) {
        LogStartupError(QStringLiteral("INIT: Dictionary could not be opened, texts stay untranslated: ") +
                        ExceptionText(std::current_exception()));
    }
}
