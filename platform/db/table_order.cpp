/*
 * Builds the WHERE and ORDER BY text of a table's queries from its index, range, filter and master
 * settings. The setters store their part and then have an open cursor refreshed through
 * CursorChanged; on a closed table the settings just wait. CurrentOrder is what OrderSql,
 * DetailLinkFields, the range in WhereSql and the key searches build on, so a new index also
 * changes which columns a range, a search key or the master's values apply to. MasterChanged keeps
 * a copy of the master's link values, and WhereSql works from that copy rather than from the
 * master itself.
 */
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/field_value.h"
#include "platform/db/sql_text.h"
#include "platform/db/table.h"
#include "platform/db/table_master_link.h"

// Order, ranges, filter and the master link of TTable: everything that decides which rows
// the cursor walks, and in which order.

void TTable::CursorChanged(bool toFirst)
{
    if (!Active()) return;
    // The rows are marked stale before RowsChanged runs, so it cannot work from rows selected
    // under the old order or conditions.
    m_rowsValid = false;
    RowsChanged(toFirst);
}

void TTable::SetIndexName(const QString &indexName)
{
    // An open table checks the name at once, before any member changes, so a refused name leaves
    // the old order in force. A closed table stores it unchecked, and CurrentOrder reports an
    // unknown name later. A blank name is accepted and selects the primary index.
    if (Active()) {
        CheckBrowseMode();
        bool known = indexName.trimmed().isEmpty();
        for (const TIndexDef &index : m_indexDefs)
            known = known || index.Name.compare(indexName.trimmed(), Qt::CaseInsensitive) == 0;
        if (!known) Fail(QStringLiteral("index \"%1\" not found").arg(indexName));
    }
    m_indexName = indexName.trimmed();
    // CurrentOrder prefers field names to an index name, so names left here would hide the index
    // just chosen.
    m_indexFieldNames.clear();
    CursorChanged(false);
}

void TTable::SetIndexFieldNames(const QString &fieldNames)
{
    if (Active()) {
        // The lookups run only for their check; the definitions they return are dropped.
        CheckBrowseMode();
        for (const QString &name : SplitFieldNames(fieldNames))
            DefByName(name);
    }
    m_indexFieldNames = fieldNames.trimmed();
    m_indexName.clear();
    CursorChanged(false);
}

// Resolves the order in steps: explicit field names first, then the named index, or the primary
// index when no name is set, and last the plain primary key fields. Without any of these the
// result is empty, and OrderSql then sorts by rowid alone.
std::vector<TTable::TOrderField> TTable::CurrentOrder() const
{
    std::vector<TOrderField> order;
    if (!m_indexFieldNames.isEmpty()) {
        // Explicit fields sort ascending and case-sensitively. With a database at hand each name
        // takes the spelling of its definition; without one it stays as given.
        for (const QString &name : SplitFieldNames(m_indexFieldNames))
            order.push_back(TOrderField{Active() || m_db ? DefByName(name).Name : name, false, false});
        return order;
    }
    const TIndexDef *index = nullptr;
    for (const TIndexDef &candidate : m_indexDefs) {
        const bool wanted = m_indexName.isEmpty() ? candidate.Options.testFlag(TIndexOption::ixPrimary)
                                                  : candidate.Name.compare(m_indexName, Qt::CaseInsensitive) == 0;
        if (wanted) {
            index = &candidate;
            break;
        }
    }
    // Only an index asked for by name is an error when missing; a table without a primary index
    // goes on with its key fields.
    if (!index) {
        if (!m_indexName.isEmpty()) Fail(QStringLiteral("index \"%1\" not found").arg(m_indexName));
        for (const QString &name : m_primaryKey)
            order.push_back(TOrderField{name, false, false});
        return order;
    }
    for (const QString &name : SplitFieldNames(index->Fields))
        order.push_back(TOrderField{name, index->Options.testFlag(TIndexOption::ixCaseInsensitive),
                                    index->Options.testFlag(TIndexOption::ixDescending)});
    return order;
}

QStringList TTable::IndexFields() const
{
    QStringList names;
    for (const TOrderField &field : CurrentOrder())
        names << field.Name;
    return names;
}

QString TTable::OrderSql() const
{
    QStringList terms;
    for (const TOrderField &field : CurrentOrder()) {
        QString term = QuoteIdentifier(field.Name);
        if (field.NoCase) term += QLatin1String(" COLLATE NOCASE");
        if (field.Descending) term += QLatin1String(" DESC");
        terms << term;
    }
    // The rowid breaks ties, so rows with equal keys keep one fixed sequence from query to query.
    // A descending, case-insensitive field gives its column with COLLATE NOCASE DESC, followed by
    // rowid.
    terms << QStringLiteral("rowid");
    return terms.join(QLatin1String(", "));
}

// Pairs master fields with detail columns by position, not by name: with two master fields and an
// order of three, the first two order fields are the link. If the order has fewer fields than the
// master list, the master's own names are looked up in the detail table instead.
QStringList TTable::DetailLinkFields() const
{
    const QStringList master = SplitFieldNames(m_masterFields);
    const QStringList order = IndexFields();
    if (order.size() >= master.size()) return order.mid(0, master.size());
    return master;
}

// Reports one of three states, which WhereSql treats differently: NoMaster adds no condition,
// NoRow selects nothing, and Values restricts the rows to those matching the master's row.
void TTable::ReadMasterValues(TMasterState &state, QVariantList &values) const
{
    values.clear();
    TDataSet *master = m_masterLink ? m_masterLink->DataSet() : nullptr;
    if (!master || !master->Active() || SplitFieldNames(m_masterFields).isEmpty()) {
        state = TMasterState::NoMaster;
        return;
    }
    // A row being inserted has no detail rows yet.
    if (!master->HasCurrentRow() || master->State() == TDataSetState::dsInsert) {
        state = TMasterState::NoRow;
        return;
    }
    for (const QString &name : SplitFieldNames(m_masterFields)) {
        const TField *field = master->FindField(name);
        // Fail must not return here, since the next line dereferences the field.
        if (!field) Fail(QStringLiteral("the master %1 has no field \"%2\"").arg(master->Context(), name));
        values << field->Value();
    }
    state = TMasterState::Values;
}

void TTable::MasterChanged()
{
    if (!Active()) return;
    TMasterState state = TMasterState::NoMaster;
    QVariantList values;
    ReadMasterValues(state, values);
    // Master events that leave the link values as they were end here, so the detail cursor keeps
    // its place. The browse-mode check comes after this test, so such an event does not touch an
    // edit in progress either.
    if (state == m_masterState && values == m_masterValues) return;
    CheckBrowseMode();
    m_masterState = state;
    m_masterValues = values;
    CursorChanged(true);
}

void TTable::SetMasterSource(TDataSource *source)
{
    // Only a direct loop is caught, where the source already shows this very table.
    if (source && source->DataSet() == this) Fail(QStringLiteral("a table cannot be its own master"));
    if (!source) {
        m_masterLink.reset();
    } else {
        // The link object is made once and then pointed at each new source. Dropping it for a null
        // source makes ReadMasterValues report NoMaster, which lifts the restriction.
        if (!m_masterLink) m_masterLink = std::make_unique<TMasterLink>(*this);
        m_masterLink->SetDataSource(source);
    }
    MasterChanged();
}

TDataSource *TTable::MasterSource() const
{
    return m_masterLink ? m_masterLink->DataSource() : nullptr;
}

void TTable::SetMasterFields(const QString &fieldNames)
{
    m_masterFields = fieldNames.trimmed();
    MasterChanged();
}

void TTable::SetFilter(const TFilterTerms &terms)
{
    if (Active()) {
        CheckBrowseMode();
        for (const TFilterTerm &term : terms)
            DefByName(term.Field);
    }
    m_filter = terms;
    // With filtering off the new terms are only stored, and the cursor stays where it is.
    if (m_filtered) CursorChanged(true);
}

void TTable::SetFiltered(bool filtered)
{
    if (filtered == m_filtered) return;
    if (Active()) {
        CheckBrowseMode();
        // Terms set while the table was closed have not been checked against its fields, so they
        // are checked before they take effect.
        if (filtered)
            for (const TFilterTerm &term : m_filter)
                DefByName(term.Field);
    }
    m_filtered = filtered;
    CursorChanged(true);
}

void TTable::SetFilterOptions(TLocateOptions options)
{
    if (Active()) CheckBrowseMode();
    // Case-insensitivity is the one option a filter keeps; the other locate options are dropped.
    m_filterOptions = options & TLocateOption::loCaseInsensitive;
    if (m_filtered) CursorChanged(true);
}

// Both ends are inclusive and cover the leading fields of the order, so two values on an order of
// three fields limit the first two. On a closed table the field count is left for WhereSql to
// check.
void TTable::SetRange(const QVariantList &startKey, const QVariantList &endKey)
{
    if (startKey.isEmpty() || startKey.size() != endKey.size())
        Fail(QStringLiteral("a range needs a start and an end key of the same fields"));
    if (Active()) {
        CheckBrowseMode();
        if (IndexFields().size() < startKey.size())
            Fail(QStringLiteral("a range on %1 fields, but the order has %2")
                     .arg(startKey.size())
                     .arg(IndexFields().size()));
    }
    m_rangeStart = startKey;
    m_rangeEnd = endKey;
    m_rangeActive = true;
    CursorChanged(true);
}

void TTable::CancelRange()
{
    if (!m_rangeActive) return;
    if (Active()) CheckBrowseMode();
    m_rangeActive = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    CursorChanged(true);
}

// Appends the values to binds in the order their placeholders appear in the text, because they are
// bound by position. Conditions are joined with AND, so master link, range and filter narrow each
// other.
QString TTable::WhereSql(QVariantList &binds) const
{
    QStringList terms;
    if (m_masterState == TMasterState::NoRow) {
        // A constant false condition gives an empty detail set while the query itself stays valid.
        terms << QStringLiteral("0");
    } else if (m_masterState == TMasterState::Values) {
        const QStringList detail = DetailLinkFields();
        for (int i = 0; i < detail.size() && i < m_masterValues.size(); ++i) {
            const TFieldDef &def = DefByName(detail[i]);
            terms << MatchSql(m_qualified, QuoteIdentifier(def.Name), def.DataType,
                              ToFieldValue(def.DataType, 0, m_masterValues[i], Context()), {}, binds);
        }
    }
    if (m_rangeActive) {
        const std::vector<TOrderField> order = CurrentOrder();
        const int count = int(m_rangeStart.size());
        // Checked again because the order may have become shorter since SetRange, or the table was
        // closed then.
        if (int(order.size()) < count)
            Fail(QStringLiteral("a range on %1 fields, but the order has %2").arg(count).arg(order.size()));
        QStringList columns;
        QVariantList low, high;
        bool equal = true;
        for (int i = 0; i < count; ++i) {
            const TFieldDef &def = DefByName(order[size_t(i)].Name);
            low << ToFieldValue(def.DataType, 0, m_rangeStart[i], Context());
            high << ToFieldValue(def.DataType, 0, m_rangeEnd[i], Context());
            // Equality is judged on the converted values, not on the variants the caller passed.
            equal = equal && low.back() == high.back();
            QString column = QuoteIdentifier(def.Name);
            // The comparison needs the collation of the order, or the range would not match the
            // stretch of rows the cursor walks.
            if (order[size_t(i)].NoCase) column += QLatin1String(" COLLATE NOCASE");
            columns << column;
        }
        if (equal) {
            for (int i = 0; i < count; ++i) {
                const TFieldDef &def = DefByName(order[size_t(i)].Name);
                // In SQL "= NULL" is never true, so a null key value needs IS NULL and takes no
                // bind.
                if (low[i].isNull())
                    terms << QStringLiteral("%1 IS NULL").arg(QuoteIdentifier(def.Name));
                else {
                    terms << columns[i] + QLatin1String(" = ?");
                    binds << low[i];
                }
            }
        } else {
            QStringList marks;
            for (int i = 0; i < count; ++i)
                marks << QStringLiteral("?");
            const QString left = count == 1 ? columns[0] : QLatin1Char('(') + columns.join(QLatin1String(", ")) + ')';
            const QString right = count == 1 ? marks[0] : QLatin1Char('(') + marks.join(QLatin1String(", ")) + ')';
            // Several fields compare as one row value, from left to right. A range from (1, 5) to
            // (2, 3) holds (1, 9) and (2, 0), but not (2, 4). All low values are bound before the
            // high ones, as the placeholders stand.
            terms << QStringLiteral("%1 >= %2 AND %1 <= %2").arg(left, right);
            binds << low << high;
        }
    }
    if (m_filtered) {
        for (const TFilterTerm &term : m_filter) {
            const TFieldDef &def = DefByName(term.Field);
            terms << MatchSql(m_qualified, QuoteIdentifier(def.Name), def.DataType,
                              ToFieldValue(def.DataType, 0, term.Value, Context()), m_filterOptions, binds,
                              FoldColumnSql(DefIndex(def.Name)));
        }
    }
    // An empty result can be appended straight after the table name; otherwise the text brings its
    // own leading blank.
    if (terms.isEmpty()) return QString();
    return QStringLiteral(" WHERE ") + terms.join(QLatin1String(" AND "));
}

// A short key matches on the leading order fields alone: one value for an order of three fields
// searches the first field.
bool TTable::FindKey(const QVariantList &key)
{
    CheckActive();
    const QStringList fields = IndexFields();
    if (key.isEmpty() || key.size() > fields.size())
        Fail(QStringLiteral("a key of %1 values for an order of %2 fields").arg(key.size()).arg(fields.size()));
    return Locate(fields.mid(0, key.size()).join(QLatin1Char(';')), key);
}

// Moves to the first row, in the current order, whose key is not below the given one, or to the
// last row if there is none. For the key (2, 5), rows (2, 7) and (3, 0) qualify and (2, 4) does
// not.
void TTable::FindNearest(const QVariantList &key)
{
    CheckActive();
    CheckBrowseMode();
    const std::vector<TOrderField> order = CurrentOrder();
    if (key.isEmpty() || key.size() > qsizetype(order.size()))
        Fail(QStringLiteral("a key of %1 values for an order of %2 fields").arg(key.size()).arg(order.size()));
    QVariantList binds;
    // Starting from the cursor's own conditions keeps the search among the rows it can reach.
    // Their binds come first, so the key values must be appended after them.
    QString where = WhereSql(binds);
    QStringList columns, marks;
    for (int i = 0; i < key.size(); ++i) {
        const TFieldDef &def = DefByName(order[size_t(i)].Name);
        QString column = QuoteIdentifier(def.Name);
        if (order[size_t(i)].NoCase) column += QLatin1String(" COLLATE NOCASE");
        columns << column;
        marks << QStringLiteral("?");
        binds << ToFieldValue(def.DataType, 0, key[i], Context());
    }
    where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    where +=
        key.size() == 1
            ? QStringLiteral("%1 >= ?").arg(columns[0])
            : QStringLiteral("(%1) >= (%2)").arg(columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    TDbStatement query(m_db->Connection(),
                       QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3 LIMIT 1").arg(m_qualified, where, OrderSql()),
                       Context() + QStringLiteral(", FindNearest"));
    // SQLite numbers its parameters from 1, the list from 0.
    for (int i = 0; i < binds.size(); ++i)
        query.Bind(i + 1, binds[i]);
    if (query.Step())
        MoveToKey(query.ColumnInt64(0));
    else
        Last();
}
