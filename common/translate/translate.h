#pragma once

#include <QString>

// Every text shown to the user passes through these. Until the dictionary is loaded they
// return the text unchanged.
QString TranslateText(const QString &text);
// A format string, looked up with its specifiers standing as %A, %B, ...
QString TranslateFormat(const QString &format);
