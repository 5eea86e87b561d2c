#pragma once

#include <QString>
#include <QStringList>

// The screen is the platform's, fixed for a process: a test of a screen rule runs the program
// in a child process of its own test program on an offscreen screen of the size it needs. The
// child is the same test program with one test (the child test) chosen and the command line
// for the program in an environment variable; it prints what the program showed as lines
// "BOX: text" (a message box), "LOG: text" (a debug-log line) and "NAME: 0|1" (a flag).

// What a child printed.
struct TScreenChildResult
{
    QStringList Boxes;
    QStringList Log;
    QStringList Flags; // the names printed with 1

    [[nodiscard]] bool Flag(const QString &Name) const { return Flags.contains(Name); }
};

// Starts this test program with only ChildTest ("Suite.Child") on a Width x Height screen, with
// Arguments in ProbeVariable, waits for it (a generous minute) and reads what it printed. A
// child that fails or does not end fails the calling test.
[[nodiscard]] TScreenChildResult RunScreenChild(const char *ProbeVariable, const QString &ChildTest, int Width,
                                                int Height, const QStringList &Arguments);

// The child's side: true when this process runs as a child (ProbeVariable set), the program's
// command line in Arguments.
[[nodiscard]] bool IsScreenChild(const char *ProbeVariable, QStringList &Arguments);
// Prints the message boxes (line breaks as spaces), log lines and flags for the parent.
void PrintScreenBoxes(const QStringList &Boxes);
void PrintScreenLog(const QStringList &Lines);
void PrintScreenFlag(const char *Name, bool Value);
