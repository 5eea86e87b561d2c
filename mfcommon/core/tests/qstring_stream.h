#pragma once

#include <QString>

#include <ostream>

// Texts in the notes of failed expectations.
inline std::ostream &operator<<(std::ostream &Stream, const QString &Text)
{
    return Stream << Text.toStdString();
}
