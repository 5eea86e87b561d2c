#pragma once

#include "perimetry/calcfiles/base_file_access.h"

// The layouts of the system's semicolon-separated curve exports.
extern const QString FormatCsvGrouped; // "csv grouped"
extern const QString FormatCsvSimple;  // "csv simple"

// Tells the two layouts by the first line that names one of them.
class TFileAnalyzerOstrel : public TCustomFileAnalyzer
{
public:
    QString ClassName() const override { return QStringLiteral("TFileAnalyzerOstrel"); }
    // A missing file raises erFileNotFound with its name.
    void AnalyzeFile(const QString &FileName) override;
};

// What a group of these layouts keeps: the index and time columns before the first curve, and
// the group's own lines around its samples.
struct TOstrelGroupInfo : TGroupPrivate
{
    int LeadingColumns = 0;
    TStringArray HeaderLines;
    TStringArray FooterLines;
};

// The part both layouts share: reading the samples of a curve and checking a group to write.
class TFACustomOstrel : public TCustomFileAccess
{
public:
    TFACustomOstrel();
    QString ClassName() const override { return QStringLiteral("TFACustomOstrel"); }
    TMultipleDblVectors GetGroupCurves(int GroupIdx) override;
    bool ReadFile() override;

protected:
    // The group blocks of the lines; raises on a broken block.
    virtual void ParseLines(const QStringList &Lines) = 0;
    // The index of the first sample line of group GroupIdx, Lines.size() when there is none.
    virtual qsizetype FirstSampleLine(const QStringList &Lines, int GroupIdx) const = 0;
    TDblVector ReadSamples(int GroupIdx, int CurveIdx);
    static void CheckGroupToWrite(const TMultipleDblVectors &Curves, const TGroupData &Group);
    static int LargestSampleCount(const TGroupData &Group);
    static double SampleAt(const TMultipleDblVectors &Curves, const TGroupData &Group, size_t Curve, int Sample);
    static const TOstrelGroupInfo *InfoOf(const TGroupData &Group);
};

// "csv grouped": a file header, then per group a block of header lines with the sample count,
// distance and column names, the sample lines and an optional footer.
class TFAOstrelCSVGrouped : public TFACustomOstrel
{
public:
    QString ClassName() const override { return QStringLiteral("TFAOstrelCSVGrouped"); }
    TDblVector GetCurve(int GroupIdx, int CurveIdx) override;
    // Append with an existing file adds the group under the next number; otherwise the file is
    // made anew with the object's file header.
    void WriteGroup(const QString &FileName, const TMultipleDblVectors &Curves, bool Append,
                    const TGroupData &Group) override;

protected:
    void ParseLines(const QStringList &Lines) override;
    qsizetype FirstSampleLine(const QStringList &Lines, int GroupIdx) const override;
};

// "csv simple": per group a line with the sample count, curve count and distance, a line of
// column names and the sample lines; the file ends with "END OF FILE".
class TFAOstrelCSVSimple : public TFACustomOstrel
{
public:
    TFAOstrelCSVSimple();
    QString ClassName() const override { return QStringLiteral("TFAOstrelCSVSimple"); }
    TDblVector GetCurve(int GroupIdx, int CurveIdx) override;
    // The file is always made anew.
    void WriteGroup(const QString &FileName, const TMultipleDblVectors &Curves, bool Append,
                    const TGroupData &Group) override;

protected:
    void ParseLines(const QStringList &Lines) override;
    qsizetype FirstSampleLine(const QStringList &Lines, int GroupIdx) const override;
};
