#pragma once

#include "platform/db/data_source.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/field.h"
#include "platform/db/field_defs.h"
#include "platform/db/locate.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet &)>;

// A cursor over rows, as the data-set components of the original runtime behave: a current
// row with Bof and Eof, navigation, the edit buffer of Append, Insert and Edit until Post or
// Cancel, the events, calculated fields and Locate. TTable and TQuery supply the rows.
//
// Navigation posts a modified edit and cancels an unmodified one first; Edit on an empty data
// set inserts; Close discards an edit. An event handler that raises stops the operation
// (BeforePost and BeforeDelete keep the row as it was).
class TDataSet : public TDatabaseClient
{
public:
    TDataSet();
    ~TDataSet() override;
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void SetActive(bool active);
    TDataSetState State() const { return m_state; }
    // "Table "PATIENTS.DB"" or "Query on alias "REDIVEDI"", the start of error texts.
    virtual QString Context() const = 0;

    // Fields of the open data set: the data fields of the rows, then the calculated fields.
    // They are made at Open and freed at Close.
    int FieldCount() const { return int(m_fields.size()); }
    TField *Fields(int index) const;
    // By name, case-insensitively; nullptr when there is none.
    TField *FindField(const QString &name) const;
    // Raises EDatabaseError naming the table and the field when there is none.
    TField *FieldByName(const QString &name) const;
    QStringList FieldNames() const;

    // Calculated fields, defined before Open; OnCalcFields gives them their values whenever a
    // row is read, and with AutoCalcFields also after every change in the edit buffer.
    void AddCalculatedField(const TFieldDef &def);
    void ClearCalculatedFields();
    bool AutoCalcFields = true;

    void First();
    void Last();
    void Next();
    void Prior();
    // Moves up to `distance` rows; returns how many it moved.
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty();
    // A row is current (or being inserted); cheaper than IsEmpty, which counts the rows.
    bool HasCurrentRow() const;
    int RecordCount();
    // Position of the current row from 1; 0 when there is none.
    int RecNo();
    void SetRecNo(int recNo);

    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    bool CanModify() const;
    void CheckBrowseMode();
    // Reads the rows again and stays on the current row when it is still there.
    void Refresh();

    // Goes to the first row, in the current order, whose fields ("Name;CName;BDate") match
    // the values; false (and the cursor stays) when none does.
    bool Locate(const QString &fieldNames, const QVariantList &values, TLocateOptions options = {});

    // While controls are disabled neither grids nor detail tables follow the cursor; the
    // last EnableControls tells them to catch up. Calls nest.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    TDataSetNotifyEvent AfterOpen;
    TDataSetNotifyEvent AfterInsert;
    TDataSetNotifyEvent BeforePost;
    TDataSetNotifyEvent AfterPost;
    TDataSetNotifyEvent BeforeDelete;
    TDataSetNotifyEvent AfterDelete;
    TDataSetNotifyEvent AfterScroll;
    TDataSetNotifyEvent OnCalcFields;

    // For grids: the values (data and calculated) of the stored row at `position` (from 0),
    // without moving the cursor; the current row comes from the edit buffer.
    std::vector<QVariant> RowValues(int position);
    const std::vector<QVariant> &CurrentValues() const { return m_buffer; }

    // Used by TField.
    QVariant FieldValue(int index) const;
    void SetFieldValue(TField &field, const QVariant &value);
    void FieldLayoutChanged();

    // Used by TDataSource.
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);

protected:
    // The rows, as the subclass keeps them. A row has a key (a rowid, an index) that stays
    // with it while positions move.
    virtual TFieldDefs InternalOpen() = 0; // the data fields
    virtual void InternalClose() = 0;
    virtual int InternalRowCount() = 0;
    virtual qint64 InternalKeyAt(int position) = 0;
    virtual int InternalPositionOf(qint64 key) = 0; // -1 when the row is not among them
    // Fills the data fields; false when the row is gone.
    virtual bool InternalLoadRow(qint64 key, std::vector<QVariant> &values) = 0;
    virtual bool InternalCanModify() const { return false; }
    // A new row's values before AfterInsert: defaults, the master's values.
    virtual void InternalInitRecord(std::vector<QVariant> &values);
    // Writes the edit buffer; returns the key of the row written.
    virtual qint64 InternalPost(bool inserting, qint64 key, const std::vector<QVariant> &values,
                                const std::vector<bool> &changed);
    virtual void InternalDelete(qint64 key, int position);
    virtual void InternalRefresh() {}
    // Finds the first row that matches; the default walks the rows.
    virtual bool InternalLocate(const std::vector<TField *> &fields, const QVariantList &wanted, TLocateOptions options,
                                qint64 &key);

    void TransactionRolledBack() override;

    // The rows changed under the cursor (order, range, filter): with `toFirst` the cursor goes
    // to the first row, else it stays on the current row when that is still there.
    void RowsChanged(bool toFirst);
    // Makes the row with that key current, as a successful Locate does.
    void MoveToKey(qint64 key);
    void DataEvent(TDataEvent event);
    void CheckActive() const;
    [[noreturn]] void Fail(const QString &cause) const;
    int DataFieldCount() const { return m_dataFieldCount; }

private:
    void EnsurePosition();
    void LoadCurrent();
    void CalcFields();
    void SetEmptyPosition();
    // The first row, or the empty position when there is none.
    void PositionAtFirst();
    void ScrollDone();
    void DoInsert();

    TDataSetState m_state = TDataSetState::dsInactive;
    std::vector<std::unique_ptr<TField>> m_fields;
    int m_dataFieldCount = 0;
    TFieldDefs m_calcDefs;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_changed;
    bool m_modified = false;

    int m_pos = -1; // -1: no current row
    qint64 m_key = 0;
    bool m_posKnown = true;
    bool m_bof = true;
    bool m_eof = true;
    // Where the cursor stood before an insert, for Cancel.
    int m_savedPos = -1;
    qint64 m_savedKey = 0;
    bool m_savedHadRow = false;

    int m_disableCount = 0;
    bool m_eventPending = false;
    std::vector<TDataSource *> m_sources;
};
