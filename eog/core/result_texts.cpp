/*
 * Builds the texts of the FO and SO result tables for one eye. EOGResultCellText picks the eye's
 * result and the row, and the helpers turn volts into amplitudes and block numbers into minutes
 * and seconds. Rows outside a table give an empty text.
 */
#include "eog/core/result_texts.h"

#include "common/convert/si_text.h"
#include "eog/record/eog_data.h"
#include "platform/delphi/format.h"

namespace {
QString Amplitude(const TEOGData &Record, int Digits, double Volts)
{
    return FormatVoltsPerDegree(Digits, Record.ShowVoltagePerDegree, Record.Viewangle, Volts);
}

// A block's end in seconds from the start; a program without blocks per minute has none.
int BlockSeconds(const TEOGData &Record, int Index)
{
    // Multiplying first keeps the part of a minute: at 3 blocks a minute, block 4 ends at 80 s.
    return Record.BlocksPerMinute > 0 ? Index * 60 / Record.BlocksPerMinute : 0;
}

QString TroughTime(const TEOGData &Record, int Index)
{
    return EOGMinutesText(BlockSeconds(Record, Index));
}

QString PeakTime(const TEOGData &Record, int Index)
{
    if (Index < 1) return TroughTime(Record, Index);
    // With 10 dark minutes, 5 of light adaptation and 3 blocks a minute, block 36 ends at 720 s,
    // so t is 420 s. The text is 7'0'' (17'0''), the second time having the dark time added back.
    const int t = (Record.GetLAdapt() - Record.DarkTime) * 60 + BlockSeconds(Record, Index);
    return EOGMinutesText(t) + QStringLiteral(" (") + EOGMinutesText(t + Record.DarkTime * 60) + QLatin1Char(')');
}
} // namespace

QString EOGMinutesText(int Seconds)
{
    return QString::number(Seconds / 60) + QLatin1Char('\'') + QString::number(Seconds % 60) + QStringLiteral("''");
}

QString EOGResultCellText(const TEOGData &Record, TEOGResultTable Table, int Row, TEOGEye Eye)
{
    const TEOGResult &r = Eye == TEOGEye::Left ? Record.ResultLeft : Record.ResultRight;
    if (Table == TEOGResultTable::FO) {
        switch (Row) {
        case 1: return Amplitude(Record, 2, r.FOMax);
        case 2: return Amplitude(Record, 2, r.FOMin);
        case 3: return FloatToStrF(TEOGData::GetFORatio(r), TFloatFormat::ffGeneral, 4, 0);
        default: return {};
        }
    }
    switch (Row) {
    case 1: return Amplitude(Record, 1, r.Trough);
    case 2: return TroughTime(Record, r.TroughIndex);
    case 3: return Amplitude(Record, 1, r.Peak);
    case 4: return PeakTime(Record, r.PeakIndex);
    // A ratio of exactly 0 leaves the cell blank.
    case 5: return r.ArdenRatio == 0 ? QString() : FloatToStrF(r.ArdenRatio, TFloatFormat::ffGeneral, 2, 0);
    default: return {};
    }
}
