/*
 * Turns numbers into CSV cell text, each function fixing one format for the shared formatting
 * routines.
 */
#include "records/print/csv_numbers.h"

#include "platform/delphi/format.h"
#include "records/print/print_obj.h"

QString CsvExponent4(double Value)
{
    return FloatToStrF(Value, TFloatFormat::ffExponent, 4, 4);
}

QString CsvExponent3(double Value)
{
    return FloatToStrF(Value, TFloatFormat::ffExponent, 3, 3);
}

QString CsvExponent6(double Value)
{
    return FloatToStrF(Value, TFloatFormat::ffExponent, 6, 0);
}

QString CsvShort(float Value)
{
    return TPrintObj::FormatValue(Value);
}

QString CsvGeneral(float Value)
{
    // Widening shows the single's rounding: 0.1 comes out as 0.100000001490116.
    return FloatToStr(double(Value));
}

QString CsvUpTo3Decimals(double Value)
{
    // Optional places drop trailing zeros: 1.5 stays 1.5 and 2 stays 2, where Csv2Decimals writes
    // 1.50 and 2.00.
    return FormatFloat(QStringLiteral("0.###"), Value);
}

QString CsvUpTo1Decimal(double Value)
{
    return FormatFloat(QStringLiteral("0.#"), Value);
}

QString Csv2Decimals(double Value)
{
    return FormatFloat(QStringLiteral("#0.00"), Value);
}

QString Csv1Decimal(double Value)
{
    return FormatFloat(QStringLiteral("#0.0"), Value);
}
