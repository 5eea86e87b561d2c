#pragma once

#include <QString>

// A name the operator typed that becomes an ini section or key: ";", "=", "[", "]" and control
// characters, which would end or split a line of the file, become "_".
QString SafeIniName(const QString &Name);
