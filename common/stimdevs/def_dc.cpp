/*
 * Looks up known stimulators by 1-based row or by type code.
 */
#include "common/stimdevs/def_dc.h"

const TDefDC *DefDCRow(int Row)
{
    if (Row < 1 || Row > DefDCCount) return nullptr;
    return &DefDCTable[size_t(Row - 1)];
}

QString GetStimTypeName(int Code)
{
    // Type codes repeat: 23 gives "Ganzfeld G370 HF", the first match.
    for (const TDefDC &row : DefDCTable)
        if (row.TypeCode == Code) return QString::fromLatin1(row.Name);
    return QStringLiteral("ST_") + QString::number(Code);
}
