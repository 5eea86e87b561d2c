#pragma once

#include <QString>

// The names of the scan record's analysis kinds 0..19 and processing steps 0..11, and of the
// stimulus kinds and resolutions, as the windows, printouts, normals and exports show them.
// An index outside a table gives an empty text.

// "Amplitude P1" .. "off".
QString AnalysisKindName(int Kind);
// "Amp.P1" .. "none".
QString AnalysisKindShortName(int Kind);
// The display unit with area-normalised output ("nV/deg²" for amplitudes) or without it ("µV");
// empty for kinds without a unit.
QString AnalysisKindUnit(int Kind, bool Normalized);

// Short names of the processing steps, shown in the processing text; steps 3 and 4 are named
// after the mains frequency and its double.
QString ProcessingShortName(int Step);
// Descriptions of the processing steps, used as hints.
QString ProcessingDescription(int Step);
// Names steps 3 and 4 after Hz ("50Hz", "100Hz" for 50); GUI thread only.
void SetMainsProcessingNames(double Hz);

// "Pattern reversal", "Pattern On", "Pattern Off", "Flash" for 0..3.
QString StimulusKindName(int Kind);
// "1 Seg" .. "241 Segs" for the resolution indices 0..6.
QString ResolutionName(int Resolution);
