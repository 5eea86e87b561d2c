/*
 * Builds an empty "MediaObjects" document whose date-times keep three second decimals.
 */
#include "common/xml/mm_objects.h"

TMMObjects::TMMObjects(QObject *Owner) : TXmlDocument(QStringLiteral("MediaObjects"), Owner)
{
    SetSecondDecimals(3);
}
