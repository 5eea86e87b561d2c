#pragma once

#include <QString>

#include <ostream>

// Texts in failure messages as readable quoted text rather than bytes.
void PrintTo(const QString &text, std::ostream *os);
