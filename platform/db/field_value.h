#pragma once

#include "platform/db/field_defs.h"

#include <QVariant>

// Values of fields in memory: qlonglong for the integer kinds (booleans 0 or 1), double for
// floats, dates and date-times, QString for strings and memos, QByteArray for BLOBs and bytes,
// a null QVariant for an empty field. As in the original tables, an empty text or byte string
// is an empty (null) field.

// `value` in the form a field of that kind holds: strings cut to `size` characters, bytes to
// `size` bytes, dates to the day, integers checked against the range of their kind. Texts are
// read as the runtime reads them (StrToInt, StrToFloat, StrToDate, StrToDateTime, "True" and
// "False"). Raises EDatabaseError, starting with `context`, for a value that does not convert.
QVariant ToFieldValue(TFieldType type, int size, const QVariant &value, const QString &context);

// A value read from SQLite in the form of its field's kind (a REAL column may hold an
// INTEGER value written by plain SQL, for instance).
QVariant FromStoredValue(TFieldType type, const QVariant &stored);
