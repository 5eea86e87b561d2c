#pragma once

#include <QString>

// The stimulation computer's software version as the multifocal program last saw it, kept in
// the program ini for the configuration dump.
inline const QString StimVersionSection = QStringLiteral("Information");
inline const QString StimVersionKey = QStringLiteral("StimVersion");

// Empties the value (the acquisition window does so when it is created).
void ClearStimVersion();
// Four hexadecimal digits, as reported.
void WriteStimVersion(int Version);
