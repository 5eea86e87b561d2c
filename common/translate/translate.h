#pragma once

#include <QString>

class QWidget;

// Every text shown to the user passes through these. Until the dictionary is loaded they
// return the text unchanged.
QString TranslateText(const QString &text);
// A format string, looked up with its specifiers standing as %A, %B, ...
QString TranslateFormat(const QString &format);
// Every form registers at creation (and is translated then) and unregisters at destruction.
void InitForm(QWidget *form);
void UnregisterForm(QWidget *form);
