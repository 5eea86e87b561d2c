#pragma once

#include <vector>

class TDataSet;
class TDataSource;

// What a data set tells the controls and detail tables linked to it.
enum class TDataEvent {
    deActiveChanged,  // opened or closed
    deLayoutChanged,  // fields shown differently (label, width, visibility)
    deDataSetChanged, // rows changed: post, delete, refresh, filter, range, order
    deDataSetScroll,  // another row became current
    deRecordChanged,  // a field of the current row changed in the edit buffer
    deStateChanged    // browse, edit or insert
};

// One receiver of a data source's events: a grid model, the master link of a detail table.
class TDataLink
{
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }
    // The data set of the source, or nullptr.
    TDataSet *DataSet() const;

    virtual void DataEvent(TDataEvent event) = 0;

private:
    friend class TDataSource;
    void Detach();
    TDataSource *m_source = nullptr;
};

// The link between a data set and the controls and detail tables that show it.
class TDataSource
{
public:
    explicit TDataSource(TDataSet *dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    // Whether typing into a linked control puts the data set into edit state.
    bool AutoEdit = true;

    // Called by the data set.
    void Notify(TDataEvent event);

private:
    friend class TDataLink;
    friend class TDataSet;
    std::vector<TDataLink *> m_links;
    TDataSet *m_dataSet = nullptr;
};
