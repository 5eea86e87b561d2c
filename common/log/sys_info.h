#pragma once

#include <QStringList>

// A description of the machine for the log: kernel, distribution, processor, memory and disks.
QStringList GetSystemInfoText();
