#pragma once

#include "platform/delphi/format.h"

#include <QString>
#include <initializer_list>

class QWidget;
class TMultiLang;

// The program's one translator, set by the system start-up and cleared when it is destroyed.
// Without one every routine here leaves texts unchanged.
void SetTranslator(TMultiLang *translator);
TMultiLang *Translator();

// Every text shown to the user passes through these.
QString TranslateText(const QString &text);
// Format(format, args) with the format looked up with its specifiers standing as %A, %B, ...
QString TranslateFormat(const QString &format, std::initializer_list<TVarRec> args);
// The format string itself translated, for a later Format with the same arguments.
QString TranslateFormat(const QString &format);

// Every form registers at creation (and is translated then) and unregisters at destruction.
void InitForm(QWidget *form);
void UnregisterForm(QWidget *form);
// Registration alone, without the form settings of InitForm.
void RegisterForm(QWidget *form);
void TranslateForm(QWidget *form);

// Logs on the translations level.
void LogTranslation(const QString &text);
