#pragma once

#include "common/config/hardware_kinds.h"

#include <QString>
#include <cstdint>

struct TGeneralData;

// The measurement hardware as the system configuration describes it, and the conversions
// between volts and A/D counts.

// MeasureHW/ADU 0..3; a negative value is derived from the older MeasureHW/Board ("KPCI"
// or "1" the PCI board, "ZQ-USB 2C", "ZQ LX" or "2" the USB data logger) and stored; other
// values give the simulation.
TAduKind ReadMeasureHardwareKind();

// Steps of the start-up on the open system configuration.
// Range, counts and scale of the A/D unit for data.AduKind.
void ReadAduScaling(TGeneralData &data);
// The connector board (read only with the PCI board) and, on the "KB40-C2", its BNC inputs.
void ReadConnectorBoard(TGeneralData &data);
// MeasureHW/AmplType when present, else 1 for the older MeasureHW/SMD_Ampl.
void ReadAmplifierType(TGeneralData &data);

// Number 1..3 of the first BNC input of that kind on the "KB40-C2" board, 0 when none.
int FindBncInput(uint8_t Kind);

// The one-line hardware description of the start window.
QString GetSystemDescription();

// Volts to counts and back with the configured scale; 409.6 counts per volt without a
// system configuration.
int SignalToAdcCounts(float Volts);
float AdcCountsToSignal(int Counts);

// The device at Index of the stimulator list exists and is the monitor (device id 1).
bool IsMonitorStimulator(int Index);
// Code is a stimulus code of the monitor's pattern table.
bool IsMonitorStimType(int Code);
// Dartboard reversal, on, off and movie (6, 7, 8, 80).
bool IsDartboardStimType(int Code);
