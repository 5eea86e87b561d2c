#pragma once

#include "platform/db/field_defs.h"
#include "platform/delphi/datetime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class TDataSet;

enum class TFieldKind { fkData, fkCalculated };

// One field of an open data set: reads and writes the data set's current row. Field objects
// live from Open to Close of their data set.
class TField
{
public:
    TField(TDataSet *dataSet, int index, const TFieldDef &def, TFieldKind kind);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    int Index() const { return m_index; }
    const QString &FieldName() const { return m_def.Name; }
    TFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    TFieldKind FieldKind() const { return m_kind; }
    bool Calculated() const { return m_kind == TFieldKind::fkCalculated; }
    bool Required() const { return m_def.Required; }
    const QVariant &DefaultValue() const { return m_def.Default; }

    // Auto-increment fields are read-only until told otherwise.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Shown in grids and dialogs: the label (the name when none is set), the width in
    // characters, and whether grids show the field at all.
    QString DisplayLabel() const;
    void SetDisplayLabel(const QString &label);
    int DisplayWidth() const;
    void SetDisplayWidth(int width);
    bool Visible() const { return !m_def.Hidden; }
    void SetVisible(bool visible);

    bool IsNull() const;
    void Clear();
    // The value as stored in memory (see field_value.h); assigning converts to the kind.
    QVariant Value() const;
    void SetValue(const QVariant &value);

    // The runtime's conversions: null reads as "", 0, 0.0, 0 (date) or false; floats as
    // FloatToStr, dates as DateToStr, date-times as DateTimeToStr, booleans "True"/"False".
    // A conversion that fails raises EDatabaseError naming the table and the field.
    QString AsString() const;
    void SetAsString(const QString &value);
    int AsInteger() const;
    void SetAsInteger(int value);
    double AsFloat() const;
    void SetAsFloat(double value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    // BLOB bytes; a text field gives its UTF-8 bytes.
    QByteArray AsBlob() const;
    void SetAsBlob(const QByteArray &value);

    // The text a grid shows: as AsString, but memos and BLOBs show "(Memo)" and "(Blob)",
    // in capitals when they hold something.
    QString DisplayText() const;
    // The same for a value of this field's kind (a row that is not the current one).
    QString DisplayTextOf(const QVariant &value) const;

    // "Table "PATIENTS.DB", field "Name"" for error texts.
    QString Context() const;

private:
    TDataSet *m_dataSet;
    int m_index;
    TFieldDef m_def;
    TFieldKind m_kind;
    bool m_readOnly;
};
