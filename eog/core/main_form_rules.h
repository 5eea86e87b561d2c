#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TEOGData;

// What the EOG main window shows of a record and of its settings, as functions of their
// inputs, so the texts and numbers are tested without the window.

// The caption: program name, "standard " in Easy mode, the version and the patient.
[[nodiscard]] QString EOGCaption(bool EasyMode, const QString &ShortVersion, const QString &Name,
                                 const QString &FirstName);

// The text of lbCurrProg for the record's program file and short name, and what edProgId
// shows then (empty for the two standard programs and for none).
struct TCurrentProgramText
{
    QString Caption; // untranslated for the fixed texts
    QString ProgId;
    bool Translated = false; // Caption is one of the fixed texts
};
// An examination loaded from the database (Loaded) keeps no program file nor short name, only
// the program's settings: it names them as its own program rather than "none".
[[nodiscard]] TCurrentProgramText CurrentProgramText(const QString &ProtocolFile, const QString &Short,
                                                     bool Loaded = false);

// The seconds an examination of the record takes: FO cycles with their break, SO phases
// without the first break.
[[nodiscard]] double ExaminationSeconds(const TEOGData &Record);

// The items of cbC1Map and cbC2Map: "Off", then "C1".."Cn".
[[nodiscard]] QStringList ChannelMapItems(int ChannelCount);

// The byte written to the G370 for a background and fixation code.
[[nodiscard]] uint8_t G370Value(uint8_t Code);

// The dim-up seconds of the program ini, kept within 0..9.
[[nodiscard]] int ClampSlowDim(int Value);

// The camera entry pre-selected at start: the configured one when it is 1..20.
[[nodiscard]] int CameraPreselection(int AutoStartIRCam);

// The range (volts) a group of traces is scaled to: the smallest round value (1, 1.2, 1.5, 2,
// 2.5, 3, 4, 5, 6 or 8 times a power of ten) that holds the largest magnitude they show, so
// the signal fills the plot; the amplifier's range while they show nothing.
[[nodiscard]] float FittedRange(float DisplayRange, float Largest);

// The sizes of the traces for the ranges (volts) of the live traces and of the result plots
// and their zoom factors.
struct TTraceScale
{
    float SignalMin = 0, SignalMax = 0, SignalStep = 0; // BioR, BioL
    float ResultMin = 0, ResultMax = 0, ResultStep = 0; // the four result plots
    float PhaseOffset = 0;                              // channels 2 and 3 of the result plots
    float PhaseHeight = 0;                              // the phase lines' height (dark negative)
};
[[nodiscard]] TTraceScale TraceScale(float SignalRange, float ResultRange, float SignalZoom, float ResultZoom);

// The SO phase line, one value per block 1..BlockCount: -Height up to the last dark block,
// +Height from the first light block (DarkBlocks + 1) on.
[[nodiscard]] std::vector<float> SOPhaseLine(int BlockCount, int DarkBlocks, float Height);
// The FO phase line, one value per tick 1..Count: cycles of TicksPerCycle ticks alternating,
// the first dark (negative). Ticks past Cycles x TicksPerCycle keep no value (the vector is
// shorter then).
[[nodiscard]] std::vector<float> FOPhaseLine(int Count, int Cycles, int TicksPerCycle, float Height);

// The samples of one acquisition per channel for SamplesPerTick analysed samples.
[[nodiscard]] int BlockLengthFor(int SamplesPerTick);
