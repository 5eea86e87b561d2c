#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// A number written with either "," or "." as decimal sign; 0 when it is no number.
double StrToFloatAnySep(const QString &Text);
// Lines split at CR, LF or CR LF; a final line break makes no empty line.
void TextToStrings(const QString &Text, QStringList &Lines);
void SplitToStrings(const QString &Text, QStringList &Lines, QChar Separator);
bool IsPrintableChar(QChar C);
