/*
 * Keeps a cursor over keyed rows and holds the current row in m_buffer, with data fields first and
 * calculated fields behind them. Subclasses supply and store rows through the Internal calls, by
 * position and by key. The cursor is the pair m_pos and m_key: after a post or a locate the key
 * leads and m_posKnown is false until EnsurePosition looks the position up. Moves first settle a
 * pending edit through CheckBrowseMode, then load the row, then tell the data sources and
 * AfterScroll. m_state decides which fields may be written and what Post, Cancel and Delete do.
 */
#include "platform/db/dataset.h"

#include "platform/db/db_error.h"
#include "platform/db/field_value.h"

#include <algorithm>

namespace {
// Restores the state after OnCalcFields, also when the handler raises.
class TStateGuard
{
public:
    // The old state is copied in the initialiser list, before the body overwrites it through the
    // reference.
    TStateGuard(TDataSetState &state, TDataSetState temporary) : m_state(state), m_saved(state) { m_state = temporary; }
    ~TStateGuard() { m_state = m_saved; }
    TStateGuard(const TStateGuard &) = delete;
    TStateGuard &operator=(const TStateGuard &) = delete;

private:
    TDataSetState &m_state;
    TDataSetState m_saved;
};
} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Subclasses close in their destructors; here only the data sources let go.
    const std::vector<TDataSource *> sources = m_sources;
    // The member list is emptied before the loop, which runs over the copy, so a source that
    // unregisters itself while being notified does not disturb the iteration.
    m_sources.clear();
    for (TDataSource *source : sources) {
        source->m_dataSet = nullptr;
        source->Notify(TDataEvent::deActiveChanged);
    }
}

// Does not return. InternalPost below relies on this: it has a result type but no return
// statement.
void TDataSet::Fail(const QString &cause) const
{
    throw EDatabaseError(Context() + QLatin1String(": ") + cause);
}

void TDataSet::CheckActive() const
{
    if (!Active()) Fail(QStringLiteral("the data set is not open"));
}

void TDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TDataSet::Open()
{
    if (Active()) return;
    // Stands outside the try block: when InternalOpen itself raises, InternalClose is not called
    // and the data set is still inactive. A failure after this point is undone in the catch block.
    const TFieldDefs dataDefs = InternalOpen();
    try {
        m_fields.clear();
        for (const TFieldDef &def : dataDefs)
            m_fields.push_back(std::make_unique<TField>(this, int(m_fields.size()), def, TFieldKind::fkData));
        // Marks the border between stored and calculated fields. Indexes below it are data fields,
        // the rest calculated; InternalInitRecord, CalcFields and Post depend on this order.
        m_dataFieldCount = int(m_fields.size());
        for (const TFieldDef &def : m_calcDefs) {
            // The comparison ignores case, and earlier calculated fields are already in m_fields,
            // so two calculated fields "Total" and "TOTAL" are refused as well.
            if (FindField(def.Name))
                Fail(QStringLiteral("the calculated field \"%1\" has the name of a field").arg(def.Name));
            m_fields.push_back(std::make_unique<TField>(this, int(m_fields.size()), def, TFieldKind::fkCalculated));
        }
        m_buffer.assign(m_fields.size(), QVariant());
        m_changed.assign(m_fields.size(), false);
        m_modified = false;
        // Set before LoadCurrent, because CalcFields saves the state it finds and puts it back
        // after the handler.
        m_state = TDataSetState::dsBrowse;
        m_posKnown = true;
        if (InternalRowCount() > 0) {
            m_pos = 0;
            m_key = InternalKeyAt(0);
            m_bof = true;
            m_eof = false;
        } else {
            SetEmptyPosition();
        }
        LoadCurrent();
    } catch (...) {
        m_state = TDataSetState::dsInactive;
        m_fields.clear();
        m_buffer.clear();
        InternalClose();
        throw;
    }
    DataEvent(TDataEvent::deActiveChanged);
    if (AfterOpen) AfterOpen(*this);
    if (AfterScroll) AfterScroll(*this);
}

// An edit or insert in progress is dropped, not posted. The fields are destroyed here, so TField
// pointers obtained earlier are invalid afterwards. The sources are told last, when the closed
// state is complete.
void TDataSet::Close()
{
    if (!Active()) return;
    m_state = TDataSetState::dsInactive;
    InternalClose();
    m_fields.clear();
    m_buffer.clear();
    m_changed.clear();
    m_dataFieldCount = 0;
    m_modified = false;
    m_pos = -1;
    m_bof = m_eof = true;
    DataEvent(TDataEvent::deActiveChanged);
}

TField *TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        Fail(QStringLiteral("field index %1 out of range (0 to %2)").arg(index).arg(FieldCount() - 1));
    return m_fields[size_t(index)].get();
}

// Ignores case and surrounding blanks and returns null when nothing matches. It does not check for
// an open data set, which lets Open use it while the field list is still being built.
TField *TDataSet::FindField(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (const auto &field : m_fields)
        if (field->FieldName().compare(wanted, Qt::CaseInsensitive) == 0) return field.get();
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    CheckActive();
    TField *field = FindField(name);
    if (!field) Fail(QStringLiteral("field \"%1\" not found").arg(name));
    return field;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto &field : m_fields)
        names << field->FieldName();
    return names;
}

// The definitions outlive Close and take effect at each following Open, until
// ClearCalculatedFields removes them.
void TDataSet::AddCalculatedField(const TFieldDef &def)
{
    if (Active()) Fail(QStringLiteral("calculated fields are defined before the data set opens"));
    m_calcDefs << def;
}

void TDataSet::ClearCalculatedFields()
{
    if (Active()) Fail(QStringLiteral("calculated fields are defined before the data set opens"));
    m_calcDefs.clear();
}

void TDataSet::PositionAtFirst()
{
    if (InternalRowCount() == 0) {
        SetEmptyPosition();
        return;
    }
    m_pos = 0;
    m_key = InternalKeyAt(0);
    m_posKnown = true;
    m_bof = true;
    m_eof = false;
}

// With no rows there is nothing to look up, so the position counts as known. Both end flags are
// set, which makes MoveBy return 0 at once in either direction.
void TDataSet::SetEmptyPosition()
{
    m_pos = -1;
    m_key = 0;
    m_posKnown = true;
    m_bof = m_eof = true;
}

void TDataSet::EnsurePosition()
{
    if (m_posKnown) return;
    // Set before the lookup, so that an OnCalcFields handler run by LoadCurrent below can ask for
    // RecNo without entering this search again.
    m_posKnown = true;
    const int found = InternalPositionOf(m_key);
    if (found >= 0) {
        m_pos = found;
        return;
    }
    // The row left the cursor (changed out of its range or deleted elsewhere).
    const int count = InternalRowCount();
    if (count == 0) {
        SetEmptyPosition();
    } else {
        // The old position serves as a hint: with m_pos 7 and 5 rows left, the cursor lands on
        // position 4, the new last row.
        m_pos = std::clamp(m_pos, 0, count - 1);
        m_key = InternalKeyAt(m_pos);
    }
    LoadCurrent();
}

// Fills the buffer from the row of m_key and clears the change marks, so unposted input is lost.
// On an empty data set the stored fields stay null, and the calculated fields are still worked
// out.
void TDataSet::LoadCurrent()
{
    std::fill(m_buffer.begin(), m_buffer.end(), QVariant());
    std::fill(m_changed.begin(), m_changed.end(), false);
    // A row can be current while its position is unknown, as after a post. The load needs the key
    // alone, so no position is looked up here.
    if (m_pos >= 0 || !m_posKnown) {
        // The row of the key is gone. The rows are read again and the cursor takes the row now at
        // the old position, or the last one if there are fewer.
        if (!InternalLoadRow(m_key, m_buffer)) {
            InternalRefresh();
            const int count = InternalRowCount();
            if (count == 0) {
                SetEmptyPosition();
            } else {
                m_pos = std::clamp(m_pos, 0, count - 1);
                m_key = InternalKeyAt(m_pos);
                m_posKnown = true;
                InternalLoadRow(m_key, m_buffer);
            }
        }
    }
    CalcFields();
}

void TDataSet::CalcFields()
{
    if (m_dataFieldCount == FieldCount()) return;
    // Old results are blanked first, so a calculated field the handler does not set is null
    // instead of keeping the value of another row.
    for (size_t i = size_t(m_dataFieldCount); i < m_buffer.size(); ++i)
        m_buffer[i] = QVariant();
    if (!OnCalcFields) return;
    TStateGuard guard(m_state, TDataSetState::dsCalcFields);
    OnCalcFields(*this);
}

void TDataSet::ScrollDone()
{
    DataEvent(TDataEvent::deDataSetScroll);
    if (AfterScroll) AfterScroll(*this);
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    PositionAtFirst();
    LoadCurrent();
    ScrollDone();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    const int count = InternalRowCount();
    if (count == 0) {
        SetEmptyPosition();
    } else {
        m_pos = count - 1;
        m_key = InternalKeyAt(m_pos);
        m_posKnown = true;
        m_bof = false;
        m_eof = true;
    }
    LoadCurrent();
    ScrollDone();
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    // The end flags are tested before the position is resolved, so a loop that has already reached
    // the end costs no lookup.
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof)) return 0;
    EnsurePosition();
    const int count = InternalRowCount();
    if (count == 0) {
        SetEmptyPosition();
        LoadCurrent();
        ScrollDone();
        return 0;
    }
    const int target = m_pos + distance;
    const int clamped = std::clamp(target, 0, count - 1);
    const int moved = clamped - m_pos;
    // A flag is set by trying to go past an end, not by standing on the last row. With 4 rows and
    // m_pos 1, MoveBy(2) lands on 3 with m_eof false; a further MoveBy(1) has target 4, moves 0
    // rows and sets m_eof. This is what lets a loop on Next handle the last row before it stops.
    m_bof = target < 0;
    m_eof = target > count - 1;
    if (moved != 0) {
        m_pos = clamped;
        m_key = InternalKeyAt(m_pos);
        LoadCurrent();
    }
    ScrollDone();
    return moved;
}

// A negative m_pos means no row only while the position is known. A row being inserted counts as
// current.
bool TDataSet::HasCurrentRow() const
{
    return Active() && (m_state == TDataSetState::dsInsert || m_pos >= 0 || !m_posKnown);
}

bool TDataSet::IsEmpty()
{
    CheckActive();
    return m_state != TDataSetState::dsInsert && InternalRowCount() == 0;
}

int TDataSet::RecordCount()
{
    CheckActive();
    return InternalRowCount();
}

// Counts from 1; an empty data set gives 0. May search for the position when a post or locate left
// it open.
int TDataSet::RecNo()
{
    CheckActive();
    EnsurePosition();
    return m_pos + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    const int count = InternalRowCount();
    if (count == 0) return;
    // Out of range numbers go to the nearest row: of 10 rows, 0 gives the first and 12 the last.
    // Both end flags are cleared, even on those rows.
    m_pos = std::clamp(recNo, 1, count) - 1;
    m_key = InternalKeyAt(m_pos);
    m_posKnown = true;
    m_bof = m_eof = false;
    LoadCurrent();
    ScrollDone();
}

bool TDataSet::CanModify() const
{
    return Active() && InternalCanModify();
}

void TDataSet::InternalInitRecord(std::vector<QVariant> &values)
{
    for (size_t i = 0; i < size_t(m_dataFieldCount); ++i)
        values[i] = m_fields[i]->DefaultValue();
}

qint64 TDataSet::InternalPost(bool, qint64, const std::vector<QVariant> &, const std::vector<bool> &)
{
    Fail(QStringLiteral("the data set cannot be modified"));
}

void TDataSet::InternalDelete(qint64, int)
{
    Fail(QStringLiteral("the data set cannot be modified"));
}

void TDataSet::DoInsert()
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify()) Fail(QStringLiteral("the data set cannot be modified"));
    // No EnsurePosition: after a post it would read all rows again, and appending row after
    // row would grow with the square of the rows.
    m_savedPos = m_pos;
    m_savedKey = m_key;
    m_savedHadRow = m_pos >= 0 || !m_posKnown;
    std::fill(m_buffer.begin(), m_buffer.end(), QVariant());
    std::fill(m_changed.begin(), m_changed.end(), false);
    // Defaults are filled in without setting m_changed or m_modified, so a new row in which
    // nothing was entered is cancelled, not posted, by CheckBrowseMode.
    InternalInitRecord(m_buffer);
    m_state = TDataSetState::dsInsert;
    m_modified = false;
    m_bof = m_eof = false;
    CalcFields();
    DataEvent(TDataEvent::deStateChanged);
    if (AfterInsert) AfterInsert(*this);
    if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Append()
{
    DoInsert();
}

void TDataSet::Insert()
{
    DoInsert();
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) return;
    if (!CanModify()) Fail(QStringLiteral("the data set cannot be modified"));
    if (!HasCurrentRow()) {
        DoInsert(); // as the runtime does on an empty data set
        return;
    }
    LoadCurrent();          // the row as it stands now, not as it was read
    if (!HasCurrentRow()) { // deleted meanwhile, and nothing left
        DoInsert();
        return;
    }
    m_state = TDataSetState::dsEdit;
    m_modified = false;
    DataEvent(TDataEvent::deStateChanged);
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert) return;
    // Runs before the check for required fields, so the handler can still fill them in. If it
    // raises, nothing has been stored and the data set stays in its edit or insert state.
    if (BeforePost) BeforePost(*this);
    for (int i = 0; i < m_dataFieldCount; ++i) {
        const TField &field = *m_fields[size_t(i)];
        // An auto-increment field may be null here even when it is required.
        if (field.Required() && field.DataType() != TFieldType::ftAutoInc && m_buffer[size_t(i)].isNull())
            throw EDatabaseError(field.Context() + QStringLiteral(": the field must have a value"));
    }
    const bool inserting = m_state == TDataSetState::dsInsert;
    // The state changes after this call, so a failed post leaves the row and its input open for
    // correction or Cancel. The returned key replaces m_key, since an insert has a new one.
    const qint64 key = InternalPost(inserting, m_key, m_buffer, m_changed);
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    m_key = key;
    m_posKnown = false; // found again when a position is needed
    // After an insert into an empty data set m_pos is still -1. RowsChanged would take that for
    // "no row" and go to the first row instead of looking up the key.
    if (m_pos < 0) m_pos = 0;
    m_bof = m_eof = false;
    LoadCurrent();
    DataEvent(TDataEvent::deDataSetChanged);
    if (AfterPost) AfterPost(*this);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit) {
        m_state = TDataSetState::dsBrowse;
        m_modified = false;
        LoadCurrent();
        DataEvent(TDataEvent::deDataSetChanged);
    } else if (m_state == TDataSetState::dsInsert) {
        m_state = TDataSetState::dsBrowse;
        m_modified = false;
        m_pos = m_savedPos;
        m_key = m_savedKey;
        // A former row is found again by its key, because its position may have been unknown when
        // the insert began. Without a former row the position is settled below.
        m_posKnown = !m_savedHadRow;
        if (InternalRowCount() == 0) {
            SetEmptyPosition();
        } else if (!m_savedHadRow) {
            m_pos = 0;
            m_key = InternalKeyAt(0);
        }
        LoadCurrent();
        DataEvent(TDataEvent::deDataSetChanged);
        if (AfterScroll) AfterScroll(*this);
    }
}

void TDataSet::Delete()
{
    CheckActive();
    // A row being inserted is not stored yet, so deleting it means cancelling; BeforeDelete and
    // AfterDelete do not run.
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (!HasCurrentRow()) Fail(QStringLiteral("cannot perform this operation on an empty data set"));
    if (!CanModify()) Fail(QStringLiteral("the data set cannot be modified"));
    if (BeforeDelete) BeforeDelete(*this);
    // The row deleted is the one the fields show, even when a post moved it out of the
    // cursor's rows; the cursor then stays where that row was.
    const int position = m_posKnown ? m_pos : InternalPositionOf(m_key);
    InternalDelete(m_key, position);
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    const int count = InternalRowCount();
    if (count == 0) {
        SetEmptyPosition();
    } else {
        // Deleting position 1 of 5 leaves the cursor at 1, on the row that followed. Deleting
        // position 4 of 5 gives count 4, so m_eof is set and m_pos becomes 3. When the row was
        // outside the cursor's rows, the last m_pos is used.
        const int at = position >= 0 ? position : std::max(m_pos, 0);
        m_bof = false;
        m_eof = at >= count; // the last row went: the cursor stands on the new last row
        m_pos = std::min(at, count - 1);
        m_key = InternalKeyAt(m_pos);
        m_posKnown = true;
    }
    LoadCurrent();
    DataEvent(TDataEvent::deDataSetChanged);
    if (AfterDelete) AfterDelete(*this);
    if (AfterScroll) AfterScroll(*this);
}

// Called before the cursor moves. Modified input is posted, so a move can raise the errors of Post
// and then does not take place; an untouched edit or insert is cancelled.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

// Brings the cursor back in line after the set of rows changed. A pending edit is dropped, so
// callers that want it kept must settle it first, as Refresh does. With toFirst false the current
// row is sought by its key, and AfterScroll does not run.
void TDataSet::RowsChanged(bool toFirst)
{
    if (!Active()) return;
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) {
        m_state = TDataSetState::dsBrowse;
        m_modified = false;
    }
    if (toFirst) {
        PositionAtFirst();
        LoadCurrent();
        DataEvent(TDataEvent::deDataSetChanged);
        if (AfterScroll) AfterScroll(*this);
        return;
    }
    if (m_pos < 0 && InternalRowCount() > 0) {
        m_pos = 0;
        m_key = InternalKeyAt(0);
        m_posKnown = true;
        m_bof = true;
        m_eof = false;
    } else if (m_pos >= 0) {
        m_posKnown = false;
        EnsurePosition();
    }
    if (InternalRowCount() == 0) SetEmptyPosition();
    LoadCurrent();
    DataEvent(TDataEvent::deDataSetChanged);
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    InternalRefresh();
    RowsChanged(false);
}

void TDataSet::TransactionRolledBack()
{
    if (!Active()) return;
    if (m_state == TDataSetState::dsBrowse) {
        InternalRefresh();
        RowsChanged(false);
    } else {
        // During an edit or insert the rows alone are read again; the buffer with the user's input
        // and the state stay.
        InternalRefresh();
    }
}

bool TDataSet::Locate(const QString &fieldNames, const QVariantList &values, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const QStringList names = SplitFieldNames(fieldNames);
    if (names.isEmpty()) Fail(QStringLiteral("Locate needs at least one field"));
    if (names.size() != values.size())
        Fail(QStringLiteral("Locate on %1 fields with %2 values").arg(names.size()).arg(values.size()));
    std::vector<TField *> fields;
    QVariantList wanted;
    for (int i = 0; i < names.size(); ++i) {
        TField *field = FieldByName(names[i]);
        if (field->Calculated())
            throw EDatabaseError(field->Context() + QStringLiteral(": Locate works on stored fields only"));
        fields.push_back(field);
        // Not cut to the field's size: a longer key must not match a shorter text.
        wanted << ToFieldValue(field->DataType(), 0, values[i], field->Context());
    }
    qint64 key = 0;
    // When nothing matches, the cursor and the loaded row stay where they were, though a pending
    // edit has already been posted or cancelled.
    if (!InternalLocate(fields, wanted, options, key)) return false;
    MoveToKey(key);
    return true;
}

void TDataSet::MoveToKey(qint64 key)
{
    m_key = key;
    m_posKnown = false;
    if (m_pos < 0) m_pos = 0;
    m_bof = m_eof = false;
    LoadCurrent();
    ScrollDone();
}

// Scans from the first row and stops at the first match, reading rows into a buffer of its own so
// the current row is undisturbed. OnCalcFields is not run on them, which is why Locate refuses
// calculated fields.
bool TDataSet::InternalLocate(const std::vector<TField *> &fields, const QVariantList &wanted, TLocateOptions options,
                              qint64 &key)
{
    std::vector<QVariant> row(m_fields.size());
    const int count = InternalRowCount();
    for (int position = 0; position < count; ++position) {
        const qint64 candidate = InternalKeyAt(position);
        if (!InternalLoadRow(candidate, row)) continue;
        bool matches = true;
        for (size_t i = 0; i < fields.size() && matches; ++i)
            matches = ValueMatches(fields[i]->DataType(), row[size_t(fields[i]->Index())], wanted[int(i)], options);
        if (matches) {
            key = candidate;
            return true;
        }
    }
    return false;
}

void TDataSet::DisableControls()
{
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    // A call without a matching DisableControls is ignored, so the count cannot go below zero.
    if (m_disableCount == 0) return;
    if (--m_disableCount == 0 && m_eventPending) {
        m_eventPending = false;
        DataEvent(TDataEvent::deDataSetChanged);
    }
}

void TDataSet::DataEvent(TDataEvent event)
{
    if (m_disableCount > 0) {
        // The kind of event is not kept: however many arrive while disabled, the last
        // EnableControls sends a single deDataSetChanged.
        m_eventPending = true;
        return;
    }
    const std::vector<TDataSource *> sources = m_sources;
    // A source may add or remove sources while it is notified. The loop runs over a copy, and the
    // lookup skips a source that has been removed meanwhile.
    for (TDataSource *source : sources)
        if (std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end()) source->Notify(event);
}

std::vector<QVariant> TDataSet::RowValues(int position)
{
    CheckActive();
    EnsurePosition();
    // The current row comes from the buffer, unposted input included. During an insert the buffer
    // holds the new row, so the row at m_pos must be read from storage. Positions out of range
    // give a row of nulls.
    if (position == m_pos && m_state != TDataSetState::dsInsert) return m_buffer;
    std::vector<QVariant> row(m_fields.size());
    if (position < 0 || position >= InternalRowCount()) return row;
    if (!InternalLoadRow(InternalKeyAt(position), row)) return row;
    if (m_dataFieldCount < FieldCount() && OnCalcFields) {
        // The handler reads and writes the current row, so the row takes its place meanwhile.
        std::swap(row, m_buffer);
        struct TSwapBack
        {
            std::vector<QVariant> &A, &B;
            ~TSwapBack() { std::swap(A, B); }
        } swapBack{row, m_buffer};
        // Declared after the swap guard and so destroyed before it; both undo their change when
        // the handler raises.
        TStateGuard guard(m_state, TDataSetState::dsCalcFields);
        OnCalcFields(*this);
    }
    return row;
}

QVariant TDataSet::FieldValue(int index) const
{
    CheckActive();
    return m_buffer[size_t(index)];
}

void TDataSet::SetFieldValue(TField &field, const QVariant &value)
{
    CheckActive();
    const size_t index = size_t(field.Index());
    // Inside OnCalcFields a value is stored without marking a change or sending an event, so
    // calculating neither makes the row modified nor calls the handler again.
    if (m_state == TDataSetState::dsCalcFields) {
        if (!field.Calculated())
            throw EDatabaseError(field.Context() +
                                 QStringLiteral(": only calculated fields get values in OnCalcFields"));
        m_buffer[index] = value;
        return;
    }
    if (!field.Calculated()) {
        if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
            throw EDatabaseError(field.Context() + QStringLiteral(": the data set is not in edit or insert mode"));
        if (field.ReadOnly()) throw EDatabaseError(field.Context() + QStringLiteral(": the field cannot be modified"));
    }
    // A calculated field can be written in any open state; the value lasts until CalcFields next
    // runs and does not make the row modified.
    m_buffer[index] = value;
    m_changed[index] = true;
    if (!field.Calculated()) {
        m_modified = true;
        if (AutoCalcFields) CalcFields();
    }
    DataEvent(TDataEvent::deRecordChanged);
}

void TDataSet::FieldLayoutChanged()
{
    DataEvent(TDataEvent::deLayoutChanged);
}

void TDataSet::AddDataSource(TDataSource *source)
{
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end()) m_sources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}
