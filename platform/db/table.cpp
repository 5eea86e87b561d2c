/*
 * Presents one table file as an editable data set. InternalOpen attaches the file, reads its
 * definitions and lists the rows. The list, m_rows, holds only rowids in the current order; values
 * are fetched row by row through m_loadStatement. Writes go straight to the file by rowid and mark
 * the list or its reverse map m_rowPositions as stale, and the next method that needs them
 * rebuilds them. Attach and AddClient on opening are matched by RemoveClient and Release on
 * closing.
 */
#include "platform/db/table.h"

#include "platform/db/table_master_link.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/field_value.h"
#include "platform/db/meta_table.h"
#include "platform/db/session.h"
#include "platform/db/sql_text.h"
#include "platform/db/transaction.h"

TTable::TTable(TSession *session) : m_session(session) {}

TTable::~TTable()
{
    m_masterLink.reset();
    // Called here because InternalClose of this class is out of reach once the base destructor
    // runs, and the file would stay attached.
    Close();
}

TSession &TTable::SessionRef() const
{
    return m_session ? *m_session : Session();
}

QString TTable::Context() const
{
    return QStringLiteral("Table \"%1\"").arg(m_tableName);
}

void TTable::CheckClosed(const QString &what) const
{
    if (Active()) Fail(QStringLiteral("%1 needs the table closed").arg(what));
}

void TTable::CheckWritable(const QString &what) const
{
    if (m_readOnly) Fail(QStringLiteral("%1: the table is read-only").arg(what));
    if (SessionRef().AliasReadOnly(m_alias))
        Fail(QStringLiteral("%1: the alias \"%2\" is read-only").arg(what, m_alias));
}

void TTable::SetDatabaseName(const QString &alias)
{
    CheckClosed(QStringLiteral("Changing the alias"));
    m_alias = alias;
}

void TTable::SetTableName(const QString &tableName)
{
    CheckClosed(QStringLiteral("Changing the table name"));
    m_tableName = tableName;
}

void TTable::SetReadOnly(bool readOnly)
{
    CheckClosed(QStringLiteral("Changing the read-only mode"));
    m_readOnly = readOnly;
}

std::shared_ptr<TDatabase> TTable::Database()
{
    // An open table stays with the connection it was opened on, even if the alias has been given
    // another folder since.
    if (m_db) return m_db;
    return SessionRef().OpenDatabase(m_alias);
}

QString TTable::TableFilePath() const
{
    if (m_db) return m_db->FindTableFile(m_tableName);
    return TDatabase::FindTableFileIn(SessionRef().GetAliasPath(m_alias), m_tableName);
}

bool TTable::Exists() const
{
    return !m_tableName.trimmed().isEmpty() && !TableFilePath().isEmpty();
}

// The index returned also fits m_foldColumns and the value vectors of a row, which follow the same
// field order. The result is -1 when no field matches.
int TTable::DefIndex(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (int i = 0; i < m_fileDefs.size(); ++i)
        if (m_fileDefs[i].Name.compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const TFieldDef &TTable::DefByName(const QString &name) const
{
    const int index = DefIndex(name);
    if (index < 0) Fail(QStringLiteral("field \"%1\" not found").arg(name));
    return m_fileDefs[index];
}

TFieldDefs TTable::InternalOpen()
{
    if (m_tableName.trimmed().isEmpty()) Fail(QStringLiteral("no table name given"));
    std::shared_ptr<TDatabase> db = SessionRef().OpenDatabase(m_alias);
    // Stands before the try: if attaching fails there is nothing to release.
    const QString schema = db->Attach(m_tableName);
    try {
        m_db = db;
        m_schema = schema;
        // The table inside the file goes by the schema's own name, so both parts are equal, as in
        // "patients"."patients".
        m_qualified = QuoteIdentifier(schema) + QLatin1Char('.') + QuoteIdentifier(schema);
        m_fileDefs = ReadFieldDefs(db->Connection(), schema, schema, m_primaryKey, Context());
        m_indexDefs = ReadIndexDefs(db->Connection(), schema, schema, m_primaryKey, Context());
        m_fieldDefs = m_fileDefs;
        // Needs the field and index definitions read above, and must come before FoldColumnsInFile
        // so that columns it adds are found there.
        UpdateFoldColumnsOnOpen();
        m_foldColumns = FoldColumnsInFile(db->Connection(), schema, schema, m_fileDefs);
        CurrentOrder(); // an unknown index or field fails here, not at the first move
        QStringList columns;
        for (const TFieldDef &def : m_fileDefs)
            columns << QuoteIdentifier(def.Name);
        // Columns are named one by one in the order of m_fileDefs, so result column i is field i
        // and the folded columns stay out. InternalLoadRow depends on this.
        m_loadStatement = std::make_unique<TDbStatement>(
            db->Connection(),
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columns.join(QLatin1String(", ")), m_qualified),
            Context());
        ReadMasterValues(m_masterState, m_masterValues);
        m_rowsValid = false;
        EnsureRows();
        // Comes last, so the catch block has no client to remove.
        db->AddClient(this);
    } catch (...) {
        // The statement is dropped before its schema is released. The local db still holds the
        // connection after m_db is reset, which makes the Release below possible.
        m_loadStatement.reset();
        m_db.reset();
        db->Release(schema);
        throw;
    }
    return m_fileDefs;
}

void TTable::UpdateFoldColumnsOnOpen()
{
    // Inside a running transaction the update is left out as well, since it needs one of its own
    // to commit.
    if (m_readOnly || SessionRef().AliasReadOnly(m_alias) || m_db->IsReadOnly(m_schema) || m_db->InTransaction())
        return;
    TDbConnection &connection = m_db->Connection();
    if (!FoldColumnsNeedUpdate(connection, m_schema, m_schema, m_fileDefs, m_indexDefs)) return;
    // Once for a file made before the folded columns, and whenever another program left blank
    // values; a file that cannot take it now (locked by another program, a full disk) is read
    // as it is, at once rather than after a wait.
    struct TNoWait
    {
        TDbConnection &Connection;
        // A destructor puts the normal timeout back even when an exception leaves the function;
        // the connection is shared with other tables of the alias.
        ~TNoWait() { Connection.SetBusyTimeout(kDbBusyTimeoutMs); }
    } noWait{connection};
    connection.SetBusyTimeout(0);
    try {
        TDbTransaction transaction(*m_db);
        UpdateFoldColumns(connection, m_schema, m_schema, m_fileDefs, m_indexDefs, Context());
        transaction.Commit();
    } catch (const EDatabaseError &) {
    }
}

// Returns the quoted name of the folded column, or an empty string when the field has none. The -1
// of DefIndex is accepted and also gives an empty string.
QString TTable::FoldColumnSql(int defIndex) const
{
    if (defIndex < 0 || defIndex >= m_foldColumns.size() || m_foldColumns[defIndex].isEmpty()) return QString();
    return QuoteIdentifier(m_foldColumns[defIndex]);
}

void TTable::InternalClose()
{
    m_loadStatement.reset();
    m_foldColumns.clear();
    m_rows.clear();
    m_rowPositions.clear();
    m_rowsValid = false;
    m_positionsValid = false;
    // m_db is null after a failed open or an earlier close, so nothing is released twice.
    if (m_db) {
        m_db->RemoveClient(this);
        m_db->Release(m_schema);
        m_db.reset();
    }
}

void TTable::EnsureRows()
{
    if (m_rowsValid) return;
    QVariantList binds;
    const QString where = WhereSql(binds);
    TDbStatement query(m_db->Connection(),
                       QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3").arg(m_qualified, where, OrderSql()),
                       Context());
    // WhereSql fills binds in the order of its question marks, which SQLite numbers from 1.
    for (int i = 0; i < binds.size(); ++i)
        query.Bind(i + 1, binds[i]);
    m_rows.clear();
    while (query.Step())
        m_rows.push_back(query.ColumnInt64(0));
    m_rowsValid = true;
    // The reverse map still describes the previous list.
    m_positionsValid = false;
}

int TTable::InternalRowCount()
{
    EnsureRows();
    return int(m_rows.size());
}

qint64 TTable::InternalKeyAt(int position)
{
    EnsureRows();
    return m_rows.at(size_t(position));
}

int TTable::InternalPositionOf(qint64 key)
{
    EnsureRows();
    // Built only when a position is asked for, then kept until the list changes. A key that is not
    // in the list, such as a row outside the current filter, gives -1.
    if (!m_positionsValid) {
        m_rowPositions.clear();
        m_rowPositions.reserve(qsizetype(m_rows.size()));
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_rowPositions.insert(m_rows[i], int(i));
        m_positionsValid = true;
    }
    return m_rowPositions.value(key, -1);
}

bool TTable::InternalLoadRow(qint64 key, std::vector<QVariant> &values)
{
    m_loadStatement->Reset();
    m_loadStatement->Bind(1, key);
    const bool found = m_loadStatement->Step();
    if (found)
        for (int i = 0; i < m_fileDefs.size(); ++i)
            values[size_t(i)] = FromStoredValue(m_fileDefs[i].DataType, m_loadStatement->Column(i));
    // Resetting at once ends the read. A statement left on its row would keep a read lock on the
    // file and get in the way of writers.
    m_loadStatement->Reset();
    return found;
}

bool TTable::InternalCanModify() const
{
    return !m_readOnly && m_db && !m_db->IsReadOnly(m_schema);
}

void TTable::InternalInitRecord(std::vector<QVariant> &values)
{
    TDataSet::InternalInitRecord(values);
    // A row added under a master row starts with the master's link values, paired with the detail
    // fields by position. An auto-increment field is left for SQLite to number.
    if (m_masterState != TMasterState::Values) return;
    const QStringList detail = DetailLinkFields();
    for (int i = 0; i < detail.size() && i < m_masterValues.size(); ++i) {
        const int index = DefIndex(detail[i]);
        if (index >= 0 && m_fileDefs[index].DataType != TFieldType::ftAutoInc)
            values[size_t(index)] = m_masterValues[i];
    }
}

qint64 TTable::InternalPost(bool inserting, qint64 key, const std::vector<QVariant> &values,
                            const std::vector<bool> &changed)
{
    if (!InternalCanModify()) Fail(QStringLiteral("the table is read-only"));
    QStringList columns;
    QVariantList binds;
    QStringList folds;
    QVariantList foldBinds;
    int autoIncIndex = -1;
    for (int i = 0; i < m_fileDefs.size(); ++i) {
        const size_t at = size_t(i);
        const bool autoInc = m_fileDefs[i].DataType == TFieldType::ftAutoInc;
        if (autoInc) autoIncIndex = i;
        // A new row gets every value it has and every one cleared on purpose; an auto-increment
        // field only a value someone gave it.
        const bool take = inserting ? (!values[at].isNull() || (changed[at] && !autoInc)) : changed[at];
        if (!take) continue;
        columns << QuoteIdentifier(m_fileDefs[i].Name);
        binds << values[at];
        // The folded value goes into the same statement as its field, because the trigger blanks
        // it when the field changes alone.
        const QString fold = FoldColumnSql(i);
        if (!fold.isEmpty()) {
            columns << fold;
            binds << FoldedValue(values[at]);
            folds << fold;
            foldBinds << binds.back();
        }
    }
    const QString context = Context() + (inserting ? QStringLiteral(", new row") : QStringLiteral(", row update"));
    if (inserting) {
        QString sql;
        // SQL allows no empty column list, so a row without any values needs this form; the
        // columns then take their declared defaults.
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_qualified);
        } else {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_qualified, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        TDbStatement insert(m_db->Connection(), sql, context);
        for (int i = 0; i < binds.size(); ++i)
            insert.Bind(i + 1, binds[i]);
        insert.Step();
        // Where the new row belongs in the current order is known only after reading the list
        // again.
        m_rowsValid = false;
        return m_db->Connection().LastInsertRowId();
    }
    if (columns.isEmpty()) return key;
    QStringList sets;
    for (const QString &column : columns)
        sets << column + QLatin1String(" = ?");
    TDbStatement update(
        m_db->Connection(),
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_qualified, sets.join(QLatin1String(", "))), context);
    for (int i = 0; i < binds.size(); ++i)
        update.Bind(i + 1, binds[i]);
    // The rowid's question mark follows those of the SET list: with two columns it is number 3.
    update.Bind(int(binds.size()) + 1, key);
    update.Step();
    // No row changed means the rowid is gone, for instance because another program deleted the row
    // after it was loaded.
    if (m_db->Connection().Changes() == 0) Fail(QStringLiteral("the row to update no longer exists"));
    m_rowsValid = false;
    // If the auto-increment field goes from 7 to 12, the row answers to 12 from here on. The
    // second update below and the caller both need the new key.
    qint64 updated = key;
    if (autoIncIndex >= 0 && changed[size_t(autoIncIndex)] && !values[size_t(autoIncIndex)].isNull())
        updated = values[size_t(autoIncIndex)].toLongLong(); // the key itself changed
    if (!folds.isEmpty()) {
        // A new text of the same folding ("müller" for "Müller") leaves the folded value as it
        // was, which the trigger takes for another program's change and blanks.
        QStringList restore, blank;
        for (const QString &fold : folds) {
            restore << QStringLiteral("%1 = coalesce(%1, ?)").arg(fold);
            blank << fold + QLatin1String(" IS NULL");
        }
        // The WHERE clause makes this touch the row only if a folded value was blanked, and
        // coalesce leaves those that are still filled. With two folded columns, the values are
        // parameters 1 and 2 and the rowid is 3.
        TDbStatement again(m_db->Connection(),
                           QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND (%3)")
                               .arg(m_qualified, restore.join(QLatin1String(", ")), blank.join(QLatin1String(" OR "))),
                           context);
        for (int i = 0; i < foldBinds.size(); ++i)
            again.Bind(i + 1, foldBinds[i]);
        again.Bind(int(foldBinds.size()) + 1, updated);
        again.Step();
    }
    return updated;
}

void TTable::InternalDelete(qint64 key, int position)
{
    if (!InternalCanModify()) Fail(QStringLiteral("the table is read-only"));
    TDbStatement remove(m_db->Connection(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_qualified),
                        Context() + QStringLiteral(", delete"));
    remove.Bind(1, key);
    remove.Step();
    // When the list is current and the position really holds this key, removing one entry saves
    // reading the whole list again. Later rows move up by one, so the reverse map is stale. In
    // other cases the list is read anew.
    if (m_rowsValid && position >= 0 && size_t(position) < m_rows.size() && m_rows[size_t(position)] == key) {
        m_rows.erase(m_rows.begin() + position);
        m_positionsValid = false;
    } else {
        m_rowsValid = false;
    }
}

bool TTable::InternalLocate(const std::vector<TField *> &fields, const QVariantList &wanted, TLocateOptions options,
                            qint64 &key)
{
    QVariantList binds;
    // Uses the same filter and order as EnsureRows, so the hit is the first match in the order the
    // rows are shown. The filter's values enter binds first and MatchSql adds its own after them,
    // which must match the order of the question marks. There must be one wanted value per field.
    QString where = WhereSql(binds);
    QStringList terms;
    for (size_t i = 0; i < fields.size(); ++i)
        terms << MatchSql(m_qualified, QuoteIdentifier(fields[i]->FieldName()), fields[i]->DataType(), wanted[int(i)],
                          options, binds, FoldColumnSql(DefIndex(fields[i]->FieldName())));
    where +=
        (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + terms.join(QLatin1String(" AND "));
    TDbStatement query(m_db->Connection(),
                       QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3 LIMIT 1").arg(m_qualified, where, OrderSql()),
                       Context() + QStringLiteral(", Locate"));
    for (int i = 0; i < binds.size(); ++i)
        query.Bind(i + 1, binds[i]);
    // Without a match, key is left as the caller set it.
    if (!query.Step()) return false;
    key = query.ColumnInt64(0);
    return true;
}
