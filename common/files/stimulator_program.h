#pragma once

#include <QByteArray>
#include <QString>

// The stimulator program for the stimulation computer is written at every start, never run
// here: Folder is created with its parents and Program written to FileName in it, replacing a
// file that is there (mode 0644). False when anything failed; the caller stays silent.
[[nodiscard]] bool WriteStimulatorProgramFile(const QString &Folder, const QString &FileName,
                                              const QByteArray &Program);

// The stimulator program that travels inside the programs (our own Lorvex, stripped), empty in
// a target that does not link the resource library stimulator_resource.
[[nodiscard]] QByteArray StimulatorProgramResource();
// The stimulator program's file name inside the folder Stim, as the stimulation computer
// expects it.
inline QString StimulatorProgramName()
{
    return QStringLiteral("Lorvex.exe");
}
