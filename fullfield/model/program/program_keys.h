#pragma once

#include <QString>

// Section names and key builders of the program file, shared by its reader and its writer.
namespace ProgramKeys {
inline const QString kProgram = QStringLiteral("_Program");
inline const QString kCommon = QStringLiteral("Common");
inline const QString kDevice = QStringLiteral("Device");
inline const QString kAutomat = QStringLiteral("Automat");
inline const QString kVA = QStringLiteral("VA");
inline constexpr int kRefLength = 3; // reference point identifiers of group values

// Name followed by the number, such as "Step3" or "PCol_12".
inline QString Key(const char *Name, int N)
{
    return QLatin1String(Name) + QString::number(N);
}
} // namespace ProgramKeys
