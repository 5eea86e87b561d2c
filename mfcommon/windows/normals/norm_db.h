#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QDomElement;
class TCombSet;
class TTable;

namespace mfwindows {

// Value-type codes of the normals database (field ValType).
inline constexpr int kValTypeAmplB = 1; // P1 amplitude
inline constexpr int kValTypeAmplA = 2; // N1 amplitude
inline constexpr int kValTypeAmplC = 3; // N2 amplitude
inline constexpr int kValTypeLatA = 10;
inline constexpr int kValTypeLatB = 11;
inline constexpr int kValTypeLatC = 12;
inline constexpr int kValTypeScalar = 20;
inline constexpr int kValTypeDft0 = 30;
inline constexpr int kValTypeDft1 = 31;
inline constexpr int kValTypeDft2 = 32;

// The export name of a value-type code ("AMPLB", "LATA", ...); empty for an unknown code.
QString ValTypeName(int ValType);
// The value-type code the analysis window compares an analysis kind with; -1 (no row) for a
// kind without normals.
int ValTypeOfKind(int Kind);

inline constexpr int kNormSegments = 241;
inline constexpr int kNormValDefs = 4; // 1 mean, 2 minimum, 3 maximum, 4 standard deviation

// The conditions of the next selection, filled by the caller.
struct TNormSelection
{
    bool UseViewAngle = false;
    bool UseDistortion = false;
    bool UseSex = false;
    bool UseAge = false;
    int32_t Res = 0;      // segment count of the recording
    int32_t StimType = 0; // mode code word
    int32_t StimDev = 0;  // stimulus device code
    float ViewAngle = 0;  // degrees
    float Distortion = 0;
    int32_t ValType = 0;
    int32_t Chan = 0; // channel 1 counts as the right eye when EyeText names no eye
    QString EyeText;  // "OD", "OS" or empty
    QChar Sex = u'-'; // first letter in capitals, "-" when unknown
    int32_t Age = 0;  // years
};

// One normal set of the export document: the four vectors of one stimulus condition.
class TNormal
{
public:
    TNormal() = default;

    // New zero-filled vectors of n values (none for 0); nothing when n is the depth already.
    void SetDepth(int n);
    // The set as the element nmgrp + "_" + ident under Parent, reused when it exists.
    void WriteToXml(QDomElement &Parent) const;

    int32_t depth = 0;
    QString nmgrp, ident, descr, vunit, sex;
    int32_t agemin = 0, agemax = 0;
    // Used when depth is 0.
    float vmin = 0, vmax = 0, vmean = 0, vsdev = 0;
    std::vector<float> Min, Max, Mean, StdDev;
};

// The normals table of the patient database: selects the normal set that fits a recording and
// keeps its four vectors, empties the table and exports it. Failures to open leave it inactive
// without a message; a selection then finds nothing.
class TNormDB : public QObject
{
public:
    explicit TNormDB(QObject *Owner = nullptr);
    ~TNormDB() override;

    const QString &DataBase() const { return m_dataBase; }
    void SetDataBase(const QString &Value);
    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &Value);
    bool Active() const;
    void SetActive(bool Value);
    TTable &TblObject() const { return *m_table; }

    // Loads the set of Selection; the result is also kept in ValsValid. SegScale divides every
    // value read.
    bool SelectNormals();
    // MinVals, MaxVals of value definition k 1..4; 0 for any other k.
    float GetMinVal(int k) const;
    float GetMaxVal(int k) const;
    // Mean of value definition k over the segments 1..n of Members; 0 for a bad k or when no
    // segment counts.
    float GetSetMean(int k, const TCombSet &Members, int n) const;
    // Removes every row; the table file stays. False (logged) on an error.
    bool EmptyNDB();
    // The whole table as the "ZQDBEXP-N" document. Raises Exception on a failure of the table
    // or the file, after closing the table.
    void SaveToFile(const QString &FileName);

    bool ValsValid = false;
    // Per value definition 1..4 at index k - 1.
    std::array<float, kNormValDefs> MinVals{};
    std::array<float, kNormValDefs> MaxVals{};
    // Divisor of segment s at index s - 1.
    std::array<float, kNormSegments> SegScale{};
    // Value definition k at index k - 1, segment s at index s - 1.
    std::array<std::vector<float>, kNormValDefs> Vals;
    TNormSelection Selection;

private:
    void Reopen();

    QString m_dataBase = QStringLiteral("REDIVEDI");
    QString m_tableName = QStringLiteral("normals.db");
    std::unique_ptr<TTable> m_table;
};

} // namespace mfwindows
