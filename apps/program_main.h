#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// Where a program creates its amplifier control form among its long-lived forms.
enum class TAmplFormPlace { None, AfterDatabase };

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
};

// The shared main block: starts the application, loads the system configuration, shows the
// start window and runs the message loop unless the start-up asked to terminate.
int RunProgram(int argc, char **argv, const TProgramIdentity &identity);
