#pragma once

#include <QString>

// The operating system's name for the about boxes and the logs.

// The system's name, " Build " and the kernel version.
QString GetWindowsVersionText();
// Always false: no program path depends on that Windows version here.
bool IsWindows8();
// Always true: the NT-platform paths of the programs are the ones taken.
bool IsWinNT();
