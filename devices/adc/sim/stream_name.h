#pragma once

#include <QString>

// The stream file of a demonstration step is named from the step name. The name is reduced to
// one safe file-name component first, so that no name ("../x", "a/b", "/etc/x") ever leads
// outside the folder Demos.
QString SafeStreamFileName(const QString &StepName);

// GetDemoFilePath of the reduced name: the program folder, "Demos/", the name and ".zqd".
QString GetDemoStreamFilePath(const QString &StepName);
