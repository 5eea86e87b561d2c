#pragma once

#include <QString>

// Reads of the program ini of the running program; the default when it is not open.
bool ProgBool(const QString &Section, const QString &Key, bool Default);
int ProgInteger(const QString &Section, const QString &Key, int Default);
QString ProgString(const QString &Section, const QString &Key, const QString &Default);
// Writes into the program ini when it is open.
void WriteProgBool(const QString &Section, const QString &Key, bool Value);
void WriteProgInteger(const QString &Section, const QString &Key, int Value);
