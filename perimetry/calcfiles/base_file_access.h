#pragma once

#include "mfcommon/display/calc/base_object.h"
#include "mfcommon/display/calc/calc_types.h"
#include "mfcommon/display/calc/singleton.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// What a file format keeps of a group beyond the common fields.
struct TGroupPrivate
{
    virtual ~TGroupPrivate() = default;
};

// One group of curves of a file; the sample distances are in the file's time unit.
struct TGroupData
{
    QString Name;
    int32_t CurveCount = 0;
    TStringArray CurveNames;
    std::vector<uint16_t> SampleCounts;
    TDblVector SampleDists;
    std::shared_ptr<TGroupPrivate> Private;
};

// Recognises the layout of a file.
class TCustomFileAnalyzer : public TBaseObject
{
public:
    QString ClassName() const override { return QStringLiteral("TCustomFileAnalyzer"); }
    // Sets FormatName, empty when no layout is recognised.
    virtual void AnalyzeFile(const QString &FileName) = 0;
    const QString &FormatName() const { return m_formatName; }

protected:
    QString m_formatName;
};

// Reads the groups of one file and writes groups into files of its formats. Every error is an
// EBaseException.
class TCustomFileAccess : public TBaseObject
{
public:
    QString ClassName() const override { return QStringLiteral("TCustomFileAccess"); }

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &Value) { m_fileName = Value; }
    // The names of the formats served.
    const QStringList &Formats() const { return m_formats; }
    bool Loaded() const { return m_loaded; }
    // The lines before the first group, written first when a file is made.
    const TStringArray &FileHeader() const { return m_fileHeader; }
    void SetFileHeader(const TStringArray &Lines) { m_fileHeader = Lines; }

    // erNotInitialized before a file was read.
    int GetGroupCount() const;
    int GetCurveCount(int GroupIdx) const;
    const TGroupData &GetGroup(int GroupIdx) const;
    // Not loaded: erNotInitialized; a group or curve outside the file: erInvalidParameter with
    // "AGroupIdx, " or "AColIdx, " and the index.
    void CheckIndex(bool CheckGroup, int GroupIdx, int CurveIdx, bool CheckCurve) const;

    virtual void ClearGroups();
    virtual TDblVector GetCurve(int GroupIdx, int CurveIdx) = 0;
    virtual TMultipleDblVectors GetGroupCurves(int GroupIdx) = 0;
    // Reads the file named by the object; false when no name is set or the file does not
    // exist. A file that cannot be read raises and leaves the object unloaded.
    virtual bool ReadFile() = 0;
    virtual void WriteGroup(const QString &FileName, const TMultipleDblVectors &Curves, bool Append,
                            const TGroupData &Group) = 0;

protected:
    void AddFormat(const QString &Name) { m_formats << Name; }

    QString m_fileName;
    QStringList m_formats;
    TStringArray m_fileHeader;
    std::vector<TGroupData> m_groups;
    bool m_loaded = false;
};

// The analyser and the formats of the program, owned.
class TFileAccessManager : public TBaseSingleton
{
public:
    static QString StaticClassName() { return QStringLiteral("TFileAccessManager"); }
    QString ClassName() const override { return StaticClassName(); }
    void InitInstance() override;
    void DoneInstance() override;

    // Take ownership; none raises erInvalidParameter. A new analyser replaces the old one.
    void SetAnalyzer(TCustomFileAnalyzer *Analyzer);
    void RegisterFormat(TCustomFileAccess *Format);
    TCustomFileAnalyzer *Analyzer() const { return m_analyzer.get(); }
    int FormatCount() const { return int(m_formats.size()); }
    TCustomFileAccess *Format(int Index) const { return m_formats.at(size_t(Index)).get(); }

private:
    friend class TBaseSingleton;
    TFileAccessManager() = default;
    ~TFileAccessManager() override = default;

    std::unique_ptr<TCustomFileAnalyzer> m_analyzer;
    std::vector<std::unique_ptr<TCustomFileAccess>> m_formats;
};

TFileAccessManager &FileAccessManager();
