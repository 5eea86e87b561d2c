#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// A running program's forms, made in its order and freed in reverse when it goes.
class TProgramForms
{
public:
    virtual ~TProgramForms() = default;
    // The start-up asked to end the program: the message loop is left out.
    [[nodiscard]] virtual bool Terminated() const = 0;
};

// What sets one program apart from the others at start: one row a program, read by its
// start-up window (TStartupForm) and by the shared main block (RunProgram).
struct TProgramIdentity
{
    QString Name;             // application name, "Vantrel"
    QString Title = {};       // the application's display name while the program runs, "DAVIdidi"
    QString StartTitle = {};  // the display name while the start-up window starts, when it differs
    QString IniBaseName = {}; // program ini base name, "davididi"
    QString ModuleName = {};  // "RURI"
    uint32_t DevMask = 0;
    int MaxChannels = 6;
    // The change log the maker's name opens: the text box's caption and the resource.
    QString ChangelogTitle = {};
    QString ChangelogResource = {};
    // The program's forms on the command line after the program name.
    std::function<std::unique_ptr<TProgramForms>(const QStringList &Arguments)> MakeForms = {};
};

// The rows of the four programs, without their forms: the program's main block adds them.
const TProgramIdentity &VantrelIdentity();
const TProgramIdentity &MosquelIdentity();
const TProgramIdentity &PervaneIdentity();
const TProgramIdentity &OcumbraIdentity();
