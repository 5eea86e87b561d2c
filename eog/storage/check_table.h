#pragma once

#include <QString>

// Sets up a check table in a patient database made by another program: registers the check
// type with its table in the database ini's [Tables] and copies the table's empty prototype
// files into the prototype folder and the working folder, never over an existing file. The
// working folder ("redivedi") and the ini ("redivedi.ini") of DbDir are found whatever their
// case; a prototype folder that is missing or empty is left to the database module, which
// builds it whole. ErrorText is empty on success and says what is missing otherwise.
void CreateTableFromPrototype(const QString &ProtoDir, const QString &DbDir, const QString &TableName,
                              const QString &CheckType, QString &ErrorText);

// The prototype of a catalogue table in ProtoDir, made from the catalogue when it is missing
// and the folder can be written; true when it is there afterwards.
bool EnsurePrototypeTable(const QString &ProtoDir, const QString &TableName);
