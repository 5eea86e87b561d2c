#pragma once

#include "platform/delphi/datetime.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;
class TCustomIniFile;
class TDataSet;
class TXmlElement;
struct TPrintHeader;

// Versions of the tables and rows this program works with.
inline constexpr const char *ReqPatTableVersion = "1.6";
inline constexpr const char *ReqExamTableVersion = "1.6";
inline constexpr const char *DefCheckTableVersion = "1.6";
inline constexpr const char *PatientRowVersion = "3.0";
inline constexpr const char *ExamRowVersion = "3.0";
inline constexpr const char *DefDataVersion = "3.0";

// The characters of the breed kept with a patient.
inline constexpr int BreedLength = 30;

// The patient as one unit, copied as a whole. Multi-line texts hold their lines joined by
// "\n" in memory, whatever line ends the table row carries.
struct TPatient
{
    QString Name;        // family name (animal name in veterinary mode)
    QString CName;       // first name (owner name in veterinary mode)
    TDateTime BDate = 0; // 1.0 or less: not set
    QString FirstCheck;  // date of the first examination as text
    QString Notice;      // shown as the patient diagnosis
    QString PatKey;      // ID number
    QString Assurance;
    QString Sex;       // "M", "F", "C" (male castrated), "S" (female spayed), " " not given
    int32_t PatNo = 0; // key of the patient row; 0 or less: not stored
    QString Breed;     // veterinary mode; kept as a line of Notice in the table
};

// The family and first name as the patient table stores them, cut to its field widths: what a
// search for a stored patient and a comparison with a stored row must use.
QString PatientNameAsStored(const QString &Name);
QString PatientCNameAsStored(const QString &CName);

// The examination record every program keeps in memory: one patient, one examination header,
// the patient parameters of the examination, and the virtual operations through which each
// program's record stores and loads its own examination data. The owner frees it.
//
// The constructor ends by calling Clear. A base constructor does not reach an override, so
// every derived record calls its own Clear at the end of its own constructor.
//
// The row operations never raise: a failure keeps its text in LastError (with the operation's
// prefix), cancels the data set where it was editing, logs and returns false.
class TSIROdata : public QObject
{
public:
    explicit TSIROdata(QObject *AOwner = nullptr);
    ~TSIROdata() override;

    TPatient SavedPatient; // the patient as the database last saw it
    QString PatientVersion;
    QString ExamVersion;
    QString DataVersion;       // the record class's own data format
    QString CheckTableVersion; // the check-table version the record class requires
    QString LastError;
    int32_t CheckNo = 0; // key of the examination row; 0 = none
    bool Stored = false; // the examination came from or went to the database
    QString CheckType;   // "RURI", "SCAN", "EOG" ...; selects the check table
    QString CheckClass;  // "ERG", "VEP" ...
    QString ExamSystem;  // "Eye", "Visual System" ...
    TPatient Patient;
    TDateTime CreationDate = 0;
    TDateTime ChangeDate = 0;
    QString Clinic;
    QString Address;
    QString Operator;
    QString OperatorShort;
    QString Comment;
    QString Diagnosis;
    QStringList Pictures; // full paths of the loaded examination's pictures
    // The folder in which an imaging frame saved the pictures of a new examination; they are
    // attached when it is first stored.
    QString ImageFolder;
    bool Modified = false;
    int32_t CheckIndex = -1; // step of the check row last loaded or stored; -1 = none

    // Set by Clear; cleared by the record classes when data are recorded, and when an
    // examination is loaded.
    bool Empty = true;
    // The examination is the one of the database: set by a successful load or store.
    bool Loaded = false;
    TDateTime LoadTime = 0; // of the last successful load; 0 = none

    // The patient parameters: four lists of the same length, index i of each belonging to one
    // parameter. Display modes: 0 hidden, 1 read-only, 2 editable and asked for after a
    // patient is loaded or stored, 3 editable. Names are compared case-insensitively.
    QStringList ParamNames;
    QList<uint8_t> ParamModes;
    QStringList ParamValues;
    QStringList ParamDefaults;

    virtual void ReadPatParams(const TCustomIniFile &Ini);
    virtual void Clear();
    // A new examination header.
    virtual void ClearExamData();
    // The examination protocol and data for the XML export; the base positions the stream at 0
    // and writes nothing.
    virtual void WriteProtocolStream(QIODevice &Stream);
    virtual void WriteDataStream(QIODevice &Stream);
    // A short code of the examination, printed in the header when not empty.
    virtual QString GetExamCode();
    // The record's examination data from or into the current row of the check table.
    [[nodiscard]] virtual bool ReadCheck(TDataSet &Checks);
    [[nodiscard]] virtual bool WriteCheck(TDataSet &Checks);
    // The stored text summary of the check row, as the lines of the examination grid's memo.
    virtual bool ShowCheckInfo(TDataSet &Patients, TDataSet &Checks, QStringList &MemoLines);
    virtual bool HasCheckInfo(TDataSet &Patients, TDataSet &Checks, QStringList &MemoLines);
    [[nodiscard]] virtual bool TransferCheck(TDataSet &Source, TDataSet &Dest, int NewCheckNo, TDataSet &Reference);

    QString GetPatTableVersion() const { return QString::fromLatin1(ReqPatTableVersion); }
    QString GetExamTableVersion() const { return QString::fromLatin1(ReqExamTableVersion); }
    QString GetCheckTableVersion() const { return CheckTableVersion; }
    QString GetCheckType() const { return CheckType; }
    int GetPatNo() const { return Patient.PatNo; }

    // Cancels the pending edit or insert of DataSet (when given), keeps Text and logs it.
    void SetLastError(TDataSet *DataSet, const QString &Text);
    QString TakeLastError();

    void ClearPatient();
    bool IsPatientEmpty() const;
    // The other record's patient, counted as unchanged.
    void AssignPatient(const TSIROdata &Other);

    [[nodiscard]] bool LoadPatient(TDataSet &Table);
    [[nodiscard]] bool WritePatient(TDataSet &DataSet);
    bool PatientChanged() const;
    // Writes the patient when it changed, after asking; a No restores the saved patient,
    // which is then written all the same.
    [[nodiscard]] bool UpdatePatient(TDataSet &Table);
    [[nodiscard]] bool LoadExam(TDataSet &DataSet);
    [[nodiscard]] bool StoreExam(TDataSet &Table);

    // Copies the current row of Source into Dest (in edit state, not posted) field by field
    // along Reference, a row of the destination's structure: a field that Source lacks takes
    // Reference's value. Auto-increment and calculated fields are never copied.
    [[nodiscard]] bool CopyRowFields(TDataSet &Source, TDataSet &Dest, TDataSet &Reference);
    [[nodiscard]] bool TransferPatient(TDataSet &Source, TDataSet &Dest, int &NewPatNo, TDataSet &Reference);
    [[nodiscard]] bool TransferExam(TDataSet &Source, TDataSet &Dest, int &NewCheckNo, int PatNo, TDataSet &Reference);

    QString GetPatientName(bool Veterinary) const;
    QString GetPatientLine(bool WithBirthDate, bool WithAge, bool Veterinary) const;
    void FillPrintHeader(TPrintHeader &Header, bool Veterinary) const;
    // The file name of printouts and exports after the system configuration's mask. Anonymous:
    // the names and identifiers masked as an anonymous printout masks them, the birth date as
    // its year alone.
    QString BuildPrintFileName(bool Anonymous = false) const;

    void ClearPatParams();
    void SetPatParam(const QString &Name, const QString &Value, uint8_t Mode);
    void SetPatParamValue(const QString &Name, const QString &Value);
    uint8_t GetPatParamMode(const QString &Name) const;
    QString GetPatParamValue(const QString &Name) const;
    QString GetPatParamDefault(const QString &Name) const;
    void ResetPatParamValues();
    int CountEditablePatParams() const;
    int CountVisiblePatParams() const;
    void WritePatParamsToIni(TCustomIniFile &Ini) const;
    void WritePatParamsToXml(TXmlElement &Node) const;

private:
    int IndexOfPatParam(const QString &Name) const;
    void AlignPatParamLists();
};
