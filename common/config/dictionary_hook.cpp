#include "common/config/dictionary_hook.h"

#include "common/config/guarded_ini.h"

#include <exception>

namespace {
TDictionaryOpener &Opener()
{
    static TDictionaryOpener opener;
    return opener;
}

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
    Opener() = std::move(opener);
}

void OpenSystemDictionary(TMultiLang *Translator, TExtInifile &Ini, const QString &Language)
{
    if (!Translator || !Opener()) return;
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
