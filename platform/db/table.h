#pragma once

#include "platform/db/dataset.h"
#include "platform/db/field_defs.h"
#include "platform/db/locate.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class TDatabase;
class TDbStatement;
class TSession;

// One table file of an alias folder ("PATIENTS.DB" on "REDIVEDI"), as a cursor: the rows in
// the order of an index or a field list, narrowed by a range, an equality filter and the
// current row of a master table. Opening a table whose file is missing fails and makes no
// file; CreateTable makes it.
class TTable : public TDataSet
{
public:
    // nullptr: the program's Session().
    explicit TTable(TSession *session = nullptr);
    ~TTable() override;

    const QString &DatabaseName() const { return m_alias; }
    void SetDatabaseName(const QString &alias);
    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &tableName);
    // A read-only table refuses Append, Edit, Delete and the table operations below.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    QString Context() const override;

    // The order: a named index (empty name: the primary index, else the order of input), or a
    // field list "PatNo;CreationDate" without any index. Setting one clears the other; an open
    // table stays on its current row.
    const QString &IndexName() const { return m_indexName; }
    void SetIndexName(const QString &indexName);
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &fieldNames);
    // The fields of the current order.
    QStringList IndexFields() const;

    // Master-detail: the table shows the rows whose first index fields (or, without an order,
    // the fields of the master's names) equal MasterFields of the master's current row, and
    // follows the master as it moves. A new row takes the master's values. Without an open
    // master every row shows; on a master without a current row, or inserting one, none. The
    // detail fields want an index, as they did in the original tables.
    void SetMasterSource(TDataSource *source);
    TDataSource *MasterSource() const;
    const QString &MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString &fieldNames);

    // Equality terms on fields; they apply while Filtered is set. loCaseInsensitive in the
    // options compares texts folded.
    const TFilterTerms &Filter() const { return m_filter; }
    void SetFilter(const TFilterTerms &terms);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    TLocateOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TLocateOptions options);

    // The rows whose first index fields lie between the two keys (inclusive, in index order).
    void SetRange(const QVariantList &startKey, const QVariantList &endKey);
    void CancelRange();
    bool RangeActive() const { return m_rangeActive; }
    // The row whose first index fields equal the key; false (and the cursor stays) when none.
    bool FindKey(const QVariantList &key);
    // The first row at or after the key in index order; the last row when there is none.
    void FindNearest(const QVariantList &key);

    // The definitions CreateTable builds from; the open table's own after Open.
    TFieldDefs &FieldDefs() { return m_fieldDefs; }
    // Likewise for the indexes (the primary index has an empty name and ixPrimary).
    TIndexDefs &IndexDefs() { return m_indexDefs; }
    // Reads the indexes of the file (the table may be closed).
    void UpdateIndexDefs();
    QStringList GetIndexNames();
    void AddIndex(const QString &name, const QString &fields, TIndexOptions options = {});

    // The file exists in the alias folder (found case-insensitively).
    bool Exists() const;
    // Makes the table file from FieldDefs and IndexDefs. Refuses a file that exists: an
    // existing table is never replaced. A failure leaves no file behind.
    void CreateTable();
    // Removes every row; auto-increment numbers are not used again.
    void EmptyTable();
    // The declared default of the field "TableVersion"; "0" when the table has no such field.
    QString TableVersion();
    // The highest number the table's auto-increment field ever issued (rows deleted since
    // count too); 0 when it issued none or the table has no such field.
    qint64 AutoIncHighWater();
    // Makes the auto-increment field continue above Value; a higher mark stays as it is.
    void RaiseAutoIncHighWater(qint64 Value);
    // Writes reach the disk at each post (synchronous=FULL); kept for the callers.
    void FlushBuffers() {}
    // Path of the table file; empty when it does not exist.
    QString TableFilePath() const;
    // The connection of the alias, for transactions across its tables (TDbTransaction).
    std::shared_ptr<TDatabase> Database();

protected:
    TFieldDefs InternalOpen() override;
    void InternalClose() override;
    int InternalRowCount() override;
    qint64 InternalKeyAt(int position) override;
    int InternalPositionOf(qint64 key) override;
    bool InternalLoadRow(qint64 key, std::vector<QVariant> &values) override;
    bool InternalCanModify() const override;
    void InternalInitRecord(std::vector<QVariant> &values) override;
    qint64 InternalPost(bool inserting, qint64 key, const std::vector<QVariant> &values,
                        const std::vector<bool> &changed) override;
    void InternalDelete(qint64 key, int position) override;
    void InternalRefresh() override { m_rowsValid = false; }
    bool InternalLocate(const std::vector<TField *> &fields, const QVariantList &wanted, TLocateOptions options,
                        qint64 &key) override;

private:
    class TMasterLink;
    class TFileScope;
    enum class TMasterState { NoMaster, NoRow, Values };
    struct TOrderField
    {
        QString Name;
        bool NoCase = false;
        bool Descending = false;
    };

    TSession &SessionRef() const;
    void CheckClosed(const QString &what) const;
    void CheckWritable(const QString &what) const;
    int DefIndex(const QString &name) const;
    const TFieldDef &DefByName(const QString &name) const;
    std::vector<TOrderField> CurrentOrder() const;
    QString OrderSql() const;
    QString WhereSql(QVariantList &binds) const;
    QStringList DetailLinkFields() const;
    void ReadMasterValues(TMasterState &state, QVariantList &values) const;
    void MasterChanged();
    void EnsureRows();
    void UpdateFoldColumnsOnOpen();
    QString FoldColumnSql(int defIndex) const;
    void CursorChanged(bool toFirst);

    TSession *m_session;
    QString m_alias;
    QString m_tableName;
    bool m_readOnly = false;

    QString m_indexName;
    QString m_indexFieldNames;
    std::unique_ptr<TMasterLink> m_masterLink;
    QString m_masterFields;
    TMasterState m_masterState = TMasterState::NoMaster;
    QVariantList m_masterValues;
    TFilterTerms m_filter;
    bool m_filtered = false;
    TLocateOptions m_filterOptions;
    bool m_rangeActive = false;
    QVariantList m_rangeStart;
    QVariantList m_rangeEnd;

    TFieldDefs m_fieldDefs;
    TIndexDefs m_indexDefs;

    // While open.
    std::shared_ptr<TDatabase> m_db;
    QString m_schema;
    QString m_qualified; // "schema"."table"
    TFieldDefs m_fileDefs;
    QStringList m_primaryKey;
    QStringList m_foldColumns; // per field of m_fileDefs; empty where it has none
    std::unique_ptr<TDbStatement> m_loadStatement;
    std::vector<qint64> m_rows;
    bool m_rowsValid = false;
    QHash<qint64, int> m_rowPositions;
    bool m_positionsValid = false;
};
