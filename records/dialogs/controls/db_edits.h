#pragma once

#include "records/dialogs/controls/field_data_link.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

class TDataSource;

// Data-aware line edit: shows one field of the current row; typing puts the data set into
// edit state and leaving the edit writes the text and posts. A text field limits the input to
// its size unless a smaller maximum is set.
class TDBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TDBEdit(QWidget *Parent = nullptr);
    void SetDataSource(TDataSource *Source);
    void SetDataField(const QString &FieldName);
    // At most Length characters (0: the field's size).
    void SetMaxTextLength(int Length);
    // Writes a pending change now; false when the field refused it.
    bool UpdateRecord();
    TFieldDataLink &DataLink() { return m_link; }

protected:
    void focusOutEvent(QFocusEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void DataChange();
    TFieldDataLink m_link;
    int m_maxLength = 0;
    bool m_changed = false;
};

// Data-aware memo: as TDBEdit, over several lines.
class TDBMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TDBMemo(QWidget *Parent = nullptr);
    void SetDataSource(TDataSource *Source);
    void SetDataField(const QString &FieldName);
    bool UpdateRecord();
    TFieldDataLink &DataLink() { return m_link; }

protected:
    void focusOutEvent(QFocusEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void DataChange();
    TFieldDataLink m_link;
    bool m_changed = false;
    bool m_showing = false;
};

// Data-aware combo box with a list of values to pick (the text may also be typed).
class TDBComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TDBComboBox(QWidget *Parent = nullptr);
    void SetDataSource(TDataSource *Source);
    void SetDataField(const QString &FieldName);
    bool UpdateRecord();
    TFieldDataLink &DataLink() { return m_link; }

protected:
    void focusOutEvent(QFocusEvent *Event) override;

private:
    void DataChange();
    void Typed();
    TFieldDataLink m_link;
    bool m_changed = false;
    bool m_showing = false;
};

// A plain line edit of a patient entry that takes no more than the field Field of the patient
// table holds, named Name.
QLineEdit *PatientFieldEdit(QWidget *Parent, const char *Name, const char *Field);
