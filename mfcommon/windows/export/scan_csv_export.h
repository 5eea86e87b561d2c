#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

namespace mfwindows {

class TScanExportRecord;

// The cell separator of the export: ";" where numbers carry a decimal comma, else ",".
QChar ExportSeparator(QChar DecimalSign);
// The segments an export writes: all of them, but 60 of the dartboard field's 61.
int ExportedSegmentCount(int SegmentCount, uint16_t StimDevice);
// "Sum", "Ring 1" .. "Ring 6", "Quadrant 1" .. "Quadrant 4", "env1", "env2", "Group 1" ..
// "Group 8" for groups 1..21; empty for any other.
QString ExportGroupName(int Group);
// The significant digits of exported values from the program ini's number: 3..7, else 3.
int ExportDigits(int Stored);

struct TScanCsvOptions
{
    QChar Separator = QLatin1Char(',');
    int Digits = 3;
    QString Copyright;     // the program's copyright text, heading of line 1
    QString Version;       // the program's full version
    QString ElectrodeType; // the program ini's text of the recording's electrode type
};

// Writes one CSV file of a scan record: patient, examination, stimulation, derivation and
// analysis headers, the values of the groups and segments (with z-scores where the record
// compares with normals) and the group and segment curves of one channel and data source.
// Numbers take the process-wide decimal separator: the caller holds the one it chose.
class TScanCsvWriter
{
public:
    TScanCsvWriter(TScanExportRecord &Record, const TScanCsvOptions &Options);

    // Channel list entry ChannelIndex and data source SourceIndex (from 0). The record's
    // analysis kind and data source are set back afterwards. Raises EInOutError when a line
    // does not reach Out.
    void Write(QIODevice &Out, int ChannelIndex, int SourceIndex);

    std::function<void(const QString &)> OnStatus;
    std::function<void(int)> OnProgress;

private:
    void WriteFile(QIODevice &Out, int ChannelIndex, int SourceIndex);
    void Line(QIODevice &Out, const QString &Text);
    QString Text(const QString &Value) const;
    QString Value(double Number) const;
    QString Heading(const QString &Title) const;
    void Status(const QString &Text);
    void Progress(int Percent);

    TScanExportRecord &FRecord;
    TScanCsvOptions FOptions;
};

} // namespace mfwindows
