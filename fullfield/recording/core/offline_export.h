#pragma once

class QIODevice;
class TCheckPrint;
class TTestSet;

// The single-response exports of the offline averager: every used slot 1..UsedSlots of one
// step channel, whatever its inclusion. Numbers are exponent texts of four significant digits
// and four exponent digits with the process-wide decimal separator, which is the CSV decimal
// sign while a CSV file is open.

// The XML document, indented, with its declaration and comment; false when the device
// reported an error.
[[nodiscard]] bool WriteOfflineXml(QIODevice &Device, const TTestSet &Step, int Channel, int UsedSlots);
// The CSV lines into the open CSV file of Csv (";" stands for its separator). Raises
// EInOutError when a line does not reach the file.
void WriteOfflineCsv(TCheckPrint &Csv, const TTestSet &Step, int Channel, int UsedSlots);
