/*
 * Turns two editor settings into an argument list, taking the second only when the first splits to
 * nothing.
 */
#include "fullfield/recording/core/editor_command.h"

#include <QProcess>

QStringList EditorCommand(const QString &Visual, const QString &Editor, const QString &FileName)
{
    QStringList command = QProcess::splitCommand(Visual.trimmed());
    if (command.isEmpty()) command = QProcess::splitCommand(Editor.trimmed());
    if (command.isEmpty()) return {};
    command << FileName;
    return command;
}
