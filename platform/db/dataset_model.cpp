/*
 * Presents a data set to Qt views as a table and carries edits and row selection back to it.
 * Data-set events arrive through a TLink; DataSetEvent compares the new columns and row count with
 * the stored ones and either resets the model or announces changed cells. Cells are read through a
 * one-row cache that each event empties. Exceptions from counting, reading, posting or moving are
 * caught here, because views call these methods and Qt does not expect them to throw.
 */
#include "platform/db/dataset_model.h"

#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

// Owned by the model through m_link, so the plain reference stays valid for the link's life. The
// event travels as an int because the model's header does not declare TDataEvent.
class TDataSetModel::TLink : public TDataLink
{
public:
    explicit TLink(TDataSetModel &model) : m_model(model) {}
    void DataEvent(TDataEvent event) override { m_model.DataSetEvent(int(event)); }

private:
    TDataSetModel &m_model;
};

TDataSetModel::TDataSetModel(TDataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_link(std::make_unique<TLink>(*this))
{
    SetDataSource(source);
}

TDataSetModel::~TDataSetModel() = default;

void TDataSetModel::SetDataSource(TDataSource *source)
{
    if (source == m_link->DataSource()) return;
    m_link->SetDataSource(source); // reports deActiveChanged, which rebuilds
}

TDataSource *TDataSetModel::DataSource() const
{
    return m_link->DataSource();
}

void TDataSetModel::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

// Column numbers are not field indexes: with fields 0, 1 and 2 and field 1 hidden, m_columns is
// {0, 2} and column 1 shows field 2. When the count raises, the model stays at zero rows and keeps
// the error text.
void TDataSetModel::Rebuild()
{
    beginResetModel();
    m_columns.clear();
    m_rows = 0;
    m_cachedRow = -1;
    TDataSet *dataSet = m_link->DataSet();
    if (dataSet && dataSet->Active()) {
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            if (dataSet->Fields(i)->Visible()) m_columns.push_back(i);
        try {
            m_rows = dataSet->RecordCount() + (dataSet->State() == TDataSetState::dsInsert ? 1 : 0);
        } catch (const Exception &error) {
            m_lastError = error.Message();
        }
    }
    endResetModel();
}

void TDataSetModel::DataSetEvent(int event)
{
    const auto kind = TDataEvent(event);
    m_cachedRow = -1;
    TDataSet *dataSet = m_link->DataSet();
    std::vector<int> columns;
    int rows = 0;
    if (dataSet && dataSet->Active()) {
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            if (dataSet->Fields(i)->Visible()) columns.push_back(i);
        try {
            rows = dataSet->RecordCount() + (dataSet->State() == TDataSetState::dsInsert ? 1 : 0);
        } catch (const Exception &error) {
            m_lastError = error.Message();
        }
    }
    // Views keep their selection and editors unless the shape changed.
    if (kind == TDataEvent::deActiveChanged || columns != m_columns || rows != m_rows) {
        Rebuild();
    } else {
        if (kind == TDataEvent::deLayoutChanged && !m_columns.empty())
            emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
        // All cells are announced, as the event does not say which row changed. Without rows or
        // columns there is no valid corner index to pass.
        if (m_rows > 0 && !m_columns.empty())
            emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    }
    // m_rows is up to date by now, which CurrentRow needs to name the row of an insert.
    if (kind != TDataEvent::deRecordChanged && kind != TDataEvent::deLayoutChanged)
        emit CurrentRowChanged(CurrentRow());
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

TField *TDataSetModel::ColumnField(int column) const
{
    TDataSet *dataSet = m_link->DataSet();
    if (!dataSet || !dataSet->Active() || column < 0 || column >= int(m_columns.size())) return nullptr;
    if (m_columns[size_t(column)] >= dataSet->FieldCount()) return nullptr;
    return dataSet->Fields(m_columns[size_t(column)]);
}

// The reference is to the one-row cache, so a call for another row overwrites it. m_cachedRow is
// set before the read: a row that fails is kept as blank values and not read again for every cell.
const std::vector<QVariant> &TDataSetModel::RowValues(int row) const
{
    if (row == m_cachedRow) return m_cachedValues;
    TDataSet *dataSet = m_link->DataSet();
    m_cachedValues.clear();
    m_cachedRow = row;
    if (!dataSet || !dataSet->Active()) return m_cachedValues;
    try {
        // With 5 stored rows and an insert open, m_rows is 6 and row 5 has no stored position, so
        // its values come from the edit buffer.
        if (dataSet->State() == TDataSetState::dsInsert && row == m_rows - 1)
            m_cachedValues = dataSet->CurrentValues();
        else
            m_cachedValues = dataSet->RowValues(row);
    } catch (const Exception &) {
        m_cachedValues.assign(size_t(dataSet->FieldCount()), QVariant());
    }
    return m_cachedValues;
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    const TField *field = ColumnField(index.column());
    if (!field || index.row() < 0 || index.row() >= m_rows) return QVariant();
    const std::vector<QVariant> &values = RowValues(index.row());
    if (size_t(field->Index()) >= values.size()) return QVariant();
    const QVariant &value = values[size_t(field->Index())];
    // Editors get the real text here, since the display text of a memo is just "(MEMO)". Other
    // types are edited as the text they show.
    if (role == Qt::EditRole && IsTextType(field->DataType())) return value.toString();
    return field->DisplayTextOf(value);
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Vertical) return section + 1;
    const TField *field = ColumnField(section);
    return field ? QVariant(field->DisplayLabel()) : QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TField *field = ColumnField(index.column());
    TDataSet *dataSet = m_link->DataSet();
    // A field found means an active data set, so dataSet is not null once !field has been ruled
    // out; keep that order.
    if (!index.isValid() || !field || m_readOnly || !dataSet->CanModify() || field->ReadOnly() || field->Calculated() ||
        IsBinaryType(field->DataType()))
        return result;
    const bool editing = dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert;
    if (m_link->DataSource()->AutoEdit || editing) result |= Qt::ItemIsEditable;
    return result;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    TDataSet *dataSet = m_link->DataSet();
    TField *field = ColumnField(index.column());
    try {
        // Rows count from 0, RecNo from 1. An edit or insert already open on this row is
        // continued, not started again.
        if (index.row() != CurrentRow()) dataSet->SetRecNo(index.row() + 1);
        if (dataSet->State() == TDataSetState::dsBrowse) dataSet->Edit();
        field->SetValue(value);
        dataSet->Post();
        m_lastError.clear();
        return true;
    } catch (const Exception &error) {
        // The text is taken before Cancel, whose own exception is dropped so that the first cause
        // remains.
        m_lastError = error.Message();
        try {
            dataSet->Cancel();
        } catch (const Exception &) {
        }
        return false;
    }
}

int TDataSetModel::CurrentRow() const
{
    TDataSet *dataSet = m_link->DataSet();
    if (!dataSet || !dataSet->Active()) return -1;
    if (dataSet->State() == TDataSetState::dsInsert) return m_rows - 1;
    try {
        return dataSet->RecNo() - 1;
    } catch (const Exception &) {
        return -1;
    }
}

void TDataSetModel::SetCurrentRow(int row)
{
    TDataSet *dataSet = m_link->DataSet();
    // The comparison with CurrentRow ends the loop that arises when a view answers
    // CurrentRowChanged by calling this method.
    if (!dataSet || !dataSet->Active() || row == CurrentRow()) return;
    try {
        if (row >= 0 && row < dataSet->RecordCount()) dataSet->SetRecNo(row + 1);
    } catch (const Exception &error) {
        m_lastError = error.Message();
    }
}
