#pragma once

#include <QHash>
#include <QStringList>
#include <QTableView>

class TDataSetModel;
class TDataSource;

// Data-aware grid: the rows of a data source with its current row selected; picking a row
// makes it current. A column may carry a pick list, which becomes its combo editor. Columns
// are as wide as their field's display width in characters, and never narrower than their
// title or the values they show.
class TDBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TDBGrid(QWidget *Parent = nullptr);
    ~TDBGrid() override;

    void SetDataSource(TDataSource *Source);
    TDataSource *DataSource() const;
    TDataSetModel *Model() const { return m_model; }
    void SetReadOnly(bool ReadOnly);
    bool ReadOnly() const;
    // Whole-row selection (dgRowSelect); otherwise single cells.
    void SetRowSelect(bool RowSelect);
    void SetMultiSelect(bool MultiSelect);
    void SetPickList(int Column, const QStringList &Items);
    QStringList PickList(int Column) const { return m_pickLists.value(Column); }

signals:
    // The grid got the focus (OnEnter).
    void Entered();

protected:
    void focusInEvent(QFocusEvent *Event) override;

private:
    void FollowCursor(int Row);
    void SizeColumns();
    void ColumnResized(int Column, int NewWidth);

    // The width of a field's column and what it was sized from, so that a rebuilt model (rows
    // added, fields shown or hidden) gets the same widths back.
    struct TColumnWidth
    {
        int DisplayWidth = 0;
        QString Title;
        int Width = 0;
        bool OperatorSized = false;
    };
    TDataSetModel *m_model;
    QHash<QString, TColumnWidth> m_columnWidths;
    bool m_sizing = false;
    QHash<int, QStringList> m_pickLists;
    bool m_following = false;
};
