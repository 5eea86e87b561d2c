#pragma once

#include <QString>
#include <QStringList>

// The program and arguments that edit FileName with the user's editor: Visual, else Editor
// (each a program with its own arguments, as the variables VISUAL and EDITOR hold them), then
// the file name as one argument of its own. Empty when neither names a program.
QStringList EditorCommand(const QString &Visual, const QString &Editor, const QString &FileName);
