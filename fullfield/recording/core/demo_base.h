#pragma once

#include <QString>

class TDM1;

// The content of the demo base folder that a newcomer opens: two patients, the first with an
// examination of a delivered program recorded in the A/D simulation, and a normal file of
// demonstration values.

// The name of the demo normal file, which says what its values are.
inline constexpr const char *kDemoNormalFileName = "Demo normal values - not for clinical use.csv";

// Adds each demo patient the database lacks; the first one added gets an examination of the
// program file ProgramFile, each step answered by the simulated eye. Patients already stored are
// left as they are, so a second run adds nothing. The count of patients added, or -1 when a
// write failed (the database module has told why).
int AddDemoPatients(TDM1 &Module, const QString &ProgramFile);

// Writes the demo normal file into Folder unless it is there; its path, empty when it could not
// be written.
QString WriteDemoNormalFile(const QString &Folder);
