#pragma once

#include <QString>

// The names of the processing steps 0..11 of the scan record, shown in the processing text,
// and their descriptions, used as hints. Steps 3 and 4 are named after the mains frequency
// and its double; an unknown step gives an empty text.
QString ProcessingShortName(int Step);
QString ProcessingDescription(int Step);
// Names steps 3 and 4 after Hz ("50Hz", "100Hz" for 50); GUI thread only.
void SetMainsProcessingNames(double Hz);
