/*
 * Free functions through which the program reaches one shared TMultiLang, held as a plain pointer
 * that SetTranslator replaces without deleting the previous object. Until a translator is set,
 * texts come back untranslated and form calls have no effect.
 */
#include "common/translate/translate.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/multi_lang.h"

#include <QWidget>

namespace {

// The static lives inside the function, so it is initialised on first use, whatever order other
// globals are constructed in.
TMultiLang *&GlobalTranslator()
{
    static TMultiLang *translator = nullptr;
    return translator;
}
} // namespace

void SetTranslator(TMultiLang *translator)
{
    GlobalTranslator() = translator;
}

TMultiLang *Translator()
{
    return GlobalTranslator();
}

QString TranslateText(const QString &text)
{
    if (TMultiLang *translator = Translator()) return translator->TranslateString(text);
    return text;
}

QString TranslateFormat(const QString &format, std::initializer_list<TVarRec> args)
{
    if (TMultiLang *translator = Translator()) return translator->FormatTranslate(format, args);
    // The arguments are still filled in without a translator, so the caller gets finished text
    // either way.
    return Format(format, args);
}

QString TranslateFormat(const QString &format)
{
    if (TMultiLang *translator = Translator()) return translator->TranslateFormatString(format);
    return format;
}

void RegisterForm(QWidget *form)
{
    if (TMultiLang *translator = Translator()) translator->Register(form);
}

void TranslateForm(QWidget *form)
{
    RegisterForm(form);
}

void InitForm(QWidget *form)
{
    if (!form) return;
    RegisterForm(form);
    // Only the family changes; size and style stay as the form had them.
    QFont font = form->font();
    font.setFamily(QStringLiteral("Tahoma"));
    form->setFont(font);
}

void UnregisterForm(QWidget *form)
{
    if (TMultiLang *translator = Translator()) translator->UnregisterForm(form);
}

void LogTranslation(const QString &text)
{
    WriteDebugLine(kLogTranslation, text);
}
