#pragma once

#include <QString>

// The number forms of the CSV exports. Each writes the process-wide decimal separator,
// which is the CSV decimal sign while the export's file is open.

// Exponent forms: d.ddd with 4, 3 or 6 significant digits and at least 4, 3 or no padded
// exponent digits ("1.953E-0003", "1.95E-003", "1.00000E-3").
QString CsvExponent4(double Value);
QString CsvExponent3(double Value);
QString CsvExponent6(double Value);
// The print base's short form: general format with 3 significant digits.
QString CsvShort(float Value);
// General format with 15 significant digits of the stored single, widened as the original
// runtime widened it.
QString CsvGeneral(float Value);
// Pattern forms.
QString CsvUpTo3Decimals(double Value); // "0.###"
QString CsvUpTo1Decimal(double Value);  // "0.#"
QString Csv2Decimals(double Value);     // "#0.00"
QString Csv1Decimal(double Value);      // "#0.0"
