#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TDataSource;
class TField;

// The rows of a data set for the data-aware grids: one column per visible field, headed by
// its label; the display text as the field shows it. The model follows the data set (posts,
// deletes, order, range, fields shown) and reports the current row. An edit through the
// model moves the cursor to the row, edits the field and posts at once; a failure cancels the
// edit and keeps its text in LastError. While the data set inserts, the new row shows last.
class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TDataSetModel(TDataSource *source = nullptr, QObject *parent = nullptr);
    ~TDataSetModel() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The field of a column; nullptr for none.
    TField *ColumnField(int column) const;
    // The row of the data set's current row; -1 when there is none.
    int CurrentRow() const;
    void SetCurrentRow(int row);
    const QString &LastError() const { return m_lastError; }

signals:
    void CurrentRowChanged(int row);

private:
    class TLink;
    void DataSetEvent(int event);
    void Rebuild();
    const std::vector<QVariant> &RowValues(int row) const;

    std::unique_ptr<TLink> m_link;
    bool m_readOnly = false;
    std::vector<int> m_columns; // field indexes of the visible fields
    int m_rows = 0;
    mutable int m_cachedRow = -1;
    mutable std::vector<QVariant> m_cachedValues;
    QString m_lastError;
};
