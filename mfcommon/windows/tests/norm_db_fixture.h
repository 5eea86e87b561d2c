#pragma once

// The normals table of a database opened by the database module in temporary operator
// folders, with rows written by the test.

#include "platform/db/table.h"
#include "records/testkit/open_db_fixture.h"

#include <QtEndian>

#include <vector>

namespace normtest {

// One row of normals.db.
struct TNormRow
{
    int Res = 7;
    int StimType = 0x1101;
    int StimDev = 0;
    double ViewAngle = 30;
    double Distortion = 4;
    QString Channel = QStringLiteral("OD");
    int ValDef = 1;
    int ValType = 1;
    QString ValUnit = QStringLiteral("V");
    QString Sex;
    int AgeLow = 0;
    int AgeHigh = 0;
    std::vector<float> Data;
};

inline QByteArray FloatBytes(const std::vector<float> &Values)
{
    QByteArray bytes(qsizetype(Values.size()) * 4, '\0');
    for (size_t i = 0; i < Values.size(); ++i)
        qToLittleEndian(Values[i], bytes.data() + 4 * i);
    return bytes;
}

class NormDbFixture : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("SCAN")));
    }

    // Appends the row; Data as given, or Blob when it is set.
    void AddRow(const TNormRow &Row, const QByteArray *Blob = nullptr)
    {
        TTable t;
        t.SetDatabaseName(QStringLiteral("REDIVEDI"));
        t.SetTableName(QStringLiteral("normals.db"));
        t.Open();
        t.Append();
        t.FieldByName(QStringLiteral("ID"))->SetAsString(QStringLiteral("test"));
        t.FieldByName(QStringLiteral("Res"))->SetAsInteger(Row.Res);
        t.FieldByName(QStringLiteral("StimType"))->SetAsInteger(Row.StimType);
        t.FieldByName(QStringLiteral("StimDev"))->SetAsInteger(Row.StimDev);
        t.FieldByName(QStringLiteral("ViewAngle"))->SetAsFloat(Row.ViewAngle);
        t.FieldByName(QStringLiteral("Distortion"))->SetAsFloat(Row.Distortion);
        t.FieldByName(QStringLiteral("Channel"))->SetAsString(Row.Channel);
        t.FieldByName(QStringLiteral("ValDef"))->SetAsInteger(Row.ValDef);
        t.FieldByName(QStringLiteral("ValType"))->SetAsInteger(Row.ValType);
        t.FieldByName(QStringLiteral("ValUnit"))->SetAsString(Row.ValUnit);
        t.FieldByName(QStringLiteral("Sex"))->SetAsString(Row.Sex);
        t.FieldByName(QStringLiteral("AgeLow"))->SetAsInteger(Row.AgeLow);
        t.FieldByName(QStringLiteral("AgeHigh"))->SetAsInteger(Row.AgeHigh);
        t.FieldByName(QStringLiteral("Data"))->SetAsBlob(Blob ? *Blob : FloatBytes(Row.Data));
        t.Post();
    }

    // The rows of value definitions 1..Count of one set: definition k holds Base + k per
    // segment, times the segment number.
    void AddSet(TNormRow Row, int Count, float Base)
    {
        for (int k = 1; k <= Count; ++k) {
            Row.ValDef = k;
            Row.Data = SetValues(Row.Res, Base + float(k));
            AddRow(Row);
        }
    }

    static std::vector<float> SetValues(int Res, float Value)
    {
        std::vector<float> v;
        for (int s = 1; s <= Res; ++s)
            v.push_back(Value * float(s));
        return v;
    }

    int RowCount()
    {
        TTable t;
        t.SetDatabaseName(QStringLiteral("REDIVEDI"));
        t.SetTableName(QStringLiteral("normals.db"));
        t.Open();
        return t.RecordCount();
    }
};

} // namespace normtest
