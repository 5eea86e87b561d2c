#pragma once

#include "devices/amplifier/ampl_ctrl.h"

#include <QString>

class TCustomIniFile;

// Channel tables as examination steps store them: keys are the name followed by the channel
// number 1..8, in section "Amplifier" when Section is empty.

// Bit n-1 set for each active channel among the first Count.
int AmplChannelMask(const TAmplChannels &Channels, int Count);
// Right/left codes do not count.
bool AmplChannelsDiffer(const TAmplChannels &A, const TAmplChannels &B, int Count);
void SetDefaultAmplChannels(TAmplChannels &Channels, float Range, float LPass, float HPass);
void ReadAmplChannel(int N, const TCustomIniFile &Ini, const QString &Section, float Range, float LPass, float HPass,
                     TAmplChannels &Channels);
void ReadAmplChannels(const TCustomIniFile &Ini, const QString &Section, TAmplChannels &Channels, float Range,
                      float LPass, float HPass);
void WriteAmplChannel(int N, TCustomIniFile &Ini, const QString &Section, const TAmplChannels &Channels);
void WriteAmplChannels(TCustomIniFile &Ini, const QString &Section, const TAmplChannels &Channels);
