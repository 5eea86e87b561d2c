#pragma once

#include <QChar>
#include <QString>

// The stimulus codes and the texts that the step file, the step's protocol node and the
// stimulus description treat apart.
namespace StepCode {
constexpr int PatternReversal = 1;
constexpr int PatternFlash = 2;
constexpr int PatternOn = 3;
constexpr int PatternOff = 4;
constexpr int SequenceStim = 5;
constexpr int DartboardReversal = 6;
constexpr int DartboardOn = 7;
constexpr int DartboardOff = 8;
constexpr int DartboardFlash = 9;
constexpr int FlashGoggles = 10;
constexpr int GanzfeldIntensity = 20;
constexpr int MiniGanzfeld = 21;
constexpr int GanzfeldFlash = 22;
constexpr int HighFlashGanzfeld = 23;
constexpr int G380 = 26;
constexpr int Nidlux = 27;
constexpr int ExternalFirst = 40;
constexpr int ExternalOutput = 42;
constexpr int HandFlash = 45;
constexpr int HandPattern = 46;
constexpr int AcousticOld = 50;
constexpr int Acoustic = 51;
constexpr int SEP5 = 60;
constexpr int SEP100 = 61;
constexpr int DartboardMovie = 80;
constexpr int FocalSpot = 81;
constexpr int FreeSpot = 84;
constexpr int MiniGanzfeld2 = 100;
constexpr int GoggleEyeLevel = 101;
constexpr int Led = 102;
constexpr int GoggleEyeLevel2 = 103;
} // namespace StepCode

// The modes of the Ganzfeld G380 that carry settings of their own.
namespace G380StepMode {
constexpr int Program = 0;
constexpr int NegativeProgram = 1;
constexpr int Flicker = 2;
constexpr int FullColour = 3;
constexpr int MultiFlash = 4;
constexpr int LILS = 5;
constexpr int MultiStep = 7;
constexpr int Last = 7;
} // namespace G380StepMode

// Averaging modes of a step.
namespace StepAvgMode {
constexpr int Auto = 1;
constexpr int Offline = 2;
constexpr int Repeat = 3;
constexpr int Alternate = 4;
} // namespace StepAvgMode

// "OFFL", "REPT", "ALTE", or "AUTO" for any other mode.
inline QString AvgModeName(int Mode)
{
    switch (Mode) {
    case StepAvgMode::Offline: return QStringLiteral("OFFL");
    case StepAvgMode::Repeat: return QStringLiteral("REPT");
    case StepAvgMode::Alternate: return QStringLiteral("ALTE");
    default: return QStringLiteral("AUTO");
    }
}

// The fixation marks 1..6 as one character each; "-" stands for none.
inline constexpr char FixationTypeChars[] = "-ox*+PT";
constexpr int FixationTypeCount = 7;
