#pragma once

#include <QList>
#include <QString>
#include <array>
#include <cstdint>

// The stimulation modes of the Ganzfeld, the mode tables the windows pass, and the command
// sequences each mode is programmed with, as functions over the tables.

enum TG380Mode : int {
    g380LedFlash = 0,
    g380XenonFlash = 1,
    g380Flicker = 2,
    g380FullColour = 3,
    g380Multiflash = 4,
    g380LILS = 5,
    g380Pupillometry = 6,
    g380Multistep = 7,
};
// "LED Flash" and the others.
QString G380ModeName(int Mode);

struct TG380FlickerSettings
{
    int Frequency = 0;
    // The first must be positive before a flicker can be started.
    std::array<int, 6> Values{};
    std::array<QString, 6> Texts;
};

// [0] form (2: two programs, else one program, 1 "O" and 0 "F" timing), [1] time, [2..8] the
// "M=" values, [9..15] the first program, [16..22] a third set (only its ultraviolet entry
// counts), [23..29] the second program; each set in colour order W, G, O, K, B, R, U.
struct TG380FullColourTable
{
    std::array<int, 30> Values{};
};

struct TG380LILSSettings
{
    uint32_t FlashWord = 0; // for the colour
    int Intensity = 0;
    int Duration = 0;
    int Flag = 0; // non-zero: "R=M", else "R=N"
};

struct TG380MultiflashEntry
{
    bool Enabled = false;
    uint32_t FlashWord = 0;
    uint32_t Interval = 0;
};
struct TG380MultiflashTable
{
    std::array<TG380MultiflashEntry, 10> Entries{};
};

struct TG380MultistepStep
{
    char Letter = 'W';
    uint32_t Intensity = 0;
    uint32_t Code = 0;  // 0..3
    uint32_t Value = 0; // sent first
};
struct TG380MultistepTable
{
    int StepCount = 0; // up to 10
    std::array<TG380MultistepStep, 10> Steps{};
};

// What of the device the command texts depend on.
struct TG380Traits
{
    bool OldModel = false;
    bool NoColourFilter = false;
    bool HalogenBackground = false;
    bool RoyalBlue = false;
    int Variant = 0;
    int ColourCount = 6; // 7 with ultraviolet LEDs
    int FlashOnTime = 100;
};

// How a command's reply counts: it must be "OK"; it is ignored; or a reply other than "OK"
// ends the list of entries it belongs to (the next command outside the list follows).
enum class TG380ReplyRule { Required, Ignored, EndsList };

struct TG380Command
{
    QString Text;
    TG380ReplyRule Rule = TG380ReplyRule::Required;
};
using TG380Sequence = QList<TG380Command>;

// The flash word with step 0, background-lamp command 0, background-lamp colour 0 and LED
// background colour 0 taken as 1, and on old models LED background level 0 as 1.
uint32_t NormaliseFlashWord(uint32_t FlashWord, bool OldModel);
// The flash command of a flash word ("X=B,3", "I=K,5").
QString FlashWordCommand(uint32_t FlashWord, const TG380Traits &Traits);

// The commands after "Z" and "V=": of each mode.
TG380Sequence FlickerSequence(const TG380FlickerSettings &Settings);
TG380Sequence FullColourSequence(const TG380FullColourTable &Table, const TG380Traits &Traits);
TG380Sequence LILSSequence(const TG380LILSSettings &Settings, const TG380Traits &Traits);
TG380Sequence MultistepSequence(const TG380MultistepTable &Table);
// The backgrounds of ProgramWord, then its flash command.
TG380Sequence FlashSequence(uint32_t ProgramWord, const TG380Traits &Traits);
// The backgrounds of ProgramWord, then the enabled entries and the start.
TG380Sequence MultiflashSequence(uint32_t ProgramWord, const TG380MultiflashTable &Table, const TG380Traits &Traits);
