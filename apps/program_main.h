#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QMenuBar;
class QWidget;
class TDM1;
class TSIROdata;

// Where a program creates its amplifier control form among its long-lived forms.
enum class TAmplFormPlace { None, AfterDatabase };

// A program's working windows, made once the database forms exist and freed before them.
class TWorkingForms
{
public:
    virtual ~TWorkingForms() = default;
};

// What the working windows are made with: the database module, the start window and its menu.
struct TWorkingFormsContext
{
    TDM1 &DM1;
    QWidget &StartWindow;
    QMenuBar &MenuBar;
};

// What sets one program apart from the others at start.
struct TProgramIdentity
{
    QString Name;        // "Vantrel"
    QString Title;       // application title, "DAVIdidi"
    QString IniBaseName; // program ini base name, "davididi"
    QString ModuleName;  // "RURI"
    uint32_t DevMask;    // stimulator-device filter mask
    TAmplFormPlace AmplForm = TAmplFormPlace::None;
    // Runs once the system configuration is loaded, before the start window.
    std::function<void()> ConfigLoaded = {};
    // The program's record, made after the database forms; a plain examination record without.
    std::function<std::unique_ptr<TSIROdata>(TDM1 &)> MakeRecord = {};
    // The working windows over that record, made after it and freed before it. A terminate
    // request while they are made ends the program before its message loop.
    std::function<std::unique_ptr<TWorkingForms>(const TWorkingFormsContext &, TSIROdata &)> MakeWorkingForms = {};
};

// The shared main block: starts the application, loads the system configuration, shows the
// start window and runs the message loop unless the start-up asked to terminate.
int RunProgram(int argc, char **argv, const TProgramIdentity &identity);
