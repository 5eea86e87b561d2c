#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class TTestSet;

// The programs of a program folder as the program selector lists them: the folder itself and
// the sub-folders its include.ini names, each folder's program files sorted by name ignoring
// case, and the favourite buttons the programs claim.
constexpr int kFavoriteButtons = 30;
// Longest relative name a program list keeps.
constexpr int kMaxProgramNameLength = 100;

struct TProgramEntry
{
    QString RelName;   // relative to the scanned folder, "sub/name.rpp" for an included sub-folder
    QString ShortName; // Common/ShortName
    int Favorite = 0;  // Common/Favorite as read; non-numbers count as 0
    bool HasButton = false;
    QString Line; // the line of the program list
};

struct TProgramFolder
{
    QString Folder; // with trailing "/"
    bool UseSubdirs = false;
    QList<TProgramEntry> Programs;
    // The 1-based list position of the program on button n at index n - 1; 0 for none.
    std::array<int, kFavoriteButtons> Buttons{};
    int HighestFavorite = 0; // of the buttons taken

    QStringList Lines() const;
    QStringList RelNames() const;
};

// Reads the folder's program files; a file without ShortName is not listed.
TProgramFolder ReadProgramFolder(const QString &Folder);

// The list line of a program: " 05 Name" on a favourite button, four blanks before the name
// otherwise.
QString ProgramLine(const QString &ShortName, int Button);
// The favourite number a list line carries (its characters 2 and 3); 0 when blank.
int FavoriteOfLine(const QString &Line);
// Characters 4 to 23 of a list line, shown in the favourite dialog's caption.
QString NameOfLine(const QString &Line);

// The index in the relative names of a program named on the command line: ".rpp" is appended
// when the argument lacks it, and names compare ignoring case; -1 when none matches.
int FindCommandLineProgram(const QStringList &RelNames, const QString &Argument);

// The line of a step in the step lists: number, short name and description modifier.
QString StepListLine(int Number, const TTestSet &Step);
// A program file name without ".rpp" and what follows it (case ignored).
QString ProgramBaseName(const QString &FileName);
