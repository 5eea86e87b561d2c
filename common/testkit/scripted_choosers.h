#pragma once

#include "common/dialogs/color_chooser.h"
#include "common/files/file_chooser.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

// Answers the colour dialog from a script: the next colour of Answers, or Cancel when none is
// left. Records the colour each dialog opened at.
class TScriptedColorChooser : public TColorChooser
{
public:
    bool SelectColor(TColor &Color) override
    {
        Opened << Color;
        if (Answers.isEmpty()) return false;
        Color = Answers.takeFirst();
        return true;
    }

    QList<TColor> Answers;
    QList<TColor> Opened;

private:
    TScopedColorChooser m_scope{*this};
};

// Answers the open- and save-file dialogs from a script (empty: cancelled) and records the
// folder and filter each was opened with; the folder browser gives the next of FolderAnswers
// (none left: cancelled) and records its title and starting folder. The file selection
// answers with nothing checked. The font dialog records the font it opened at and answers
// FontAnswer when one is set.
class TScriptedFileChooser : public TFileChooser
{
public:
    QList<bool> SelectFiles(const QStringList &lines) override { return QList<bool>(lines.size(), false); }
    bool SelectFolder(const QString &title, QString &folder) override
    {
        FolderTitles << title;
        FolderStarts << folder;
        if (FolderAnswers.isEmpty()) return false;
        folder = FolderAnswers.takeFirst();
        return true;
    }
    QString SelectOpenFile(const QString &initialDir, const QString &qtFilter) override
    {
        OpenDir = initialDir;
        OpenFilter = qtFilter;
        return OpenAnswer;
    }
    QString SelectSaveFile(const QString &initialDir, const QString &qtFilter) override
    {
        SaveDir = initialDir;
        SaveFilter = qtFilter;
        return SaveAnswer;
    }
    QString SelectSaveFileTitled(const QString &title, const QString &initialDir, const QString &qtFilter) override
    {
        SaveTitle = title;
        return SelectSaveFile(initialDir, qtFilter);
    }
    QString SelectSaveFileWithFilter(const QString &initialDir, const QString &qtFilter, int &FilterIndex) override
    {
        FilterIndex = SaveFilterIndex;
        return SelectSaveFile(initialDir, qtFilter);
    }

    bool SelectFont(QFont &Font) override
    {
        FontOpened << Font;
        if (!HasFontAnswer) return false;
        Font = FontAnswer;
        return true;
    }

    QString OpenAnswer, SaveAnswer;
    bool HasFontAnswer = false;
    QFont FontAnswer;
    QList<QFont> FontOpened;
    int SaveFilterIndex = 1;
    QString OpenDir, OpenFilter, SaveDir, SaveFilter, SaveTitle;
    QStringList FolderAnswers;
    QStringList FolderTitles, FolderStarts;

private:
    TScopedFileChooser m_scope{*this};
};
