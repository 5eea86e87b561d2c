#include "common/translate/translate.h"

QString TranslateText(const QString &text)
{
    return text;
}

QString TranslateFormat(const QString &format)
{
    return format;
}

void InitForm(QWidget *)
{
}

void UnregisterForm(QWidget *)
{
}
