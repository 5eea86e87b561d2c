#pragma once

#include <QString>

// What sets one program apart from the others at start.
struct TProgramIdentity
{
    QString Name;        // "Vantrel"
    QString Title;       // application title, "DAVIdidi"
    QString IniBaseName; // program ini base name, "davididi"
    QString ModuleName;  // "RURI"
};

// The shared main block: starts the application, opens the program ini and shows the start window.
int RunProgram(int argc, char **argv, const TProgramIdentity &identity);
