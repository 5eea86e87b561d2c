#pragma once

#include "platform/delphi/datetime.h"

#include <QString>

#include <array>
#include <cstdint>

class TTable;

// One check table of a whole-database operation of the batch module: the table component,
// its file name and check type, and two numbers the batch module keeps per table (-1: none).
struct TCheckTable
{
    TTable *Table = nullptr;
    QString TableName;
    QString CheckType;
    int32_t CheckNo = -1;
    int32_t CheckIdx = -1;
};

constexpr int kCheckArraySize = 11;
using TCheckArray = std::array<TCheckTable, kCheckArraySize>;

// Process states.
constexpr int32_t psClosed = 0;
constexpr int32_t psOpen = 1;
constexpr int32_t psPositioned = 8; // open and standing on the current patient and examination

// One set of open tables of one database and one check type, shared by the database and the
// batch module. The tables belong to the module that set the record up.
struct TDBProcess
{
    int32_t State = psClosed;
    QString CheckType; // at most 10 characters, upper case
    QString Alias;
    TTable *Patients = nullptr;
    TTable *Examins = nullptr;
    TTable *Checks = nullptr;
    QString PatVersion;
    QString ExamVersion;
    QString CheckVersion;
    QString CheckTableName;
    TDateTime Now = 0; // time stamp of the current operation, written to LastCheck
    int32_t PatNo = -1;
    int32_t CheckNo = -1;
    int32_t CheckIdx = -1;
    int32_t CheckTableCount = 0;
    TCheckArray CheckTables;

    // The check type as the record stores it: upper case, cut to 10 characters.
    void SetCheckType(const QString &Type) { CheckType = Type.toUpper().left(10); }
};
