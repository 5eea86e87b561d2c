#pragma once

#include "platform/db/data_source.h"
#include "platform/db/table.h"

// The link of a detail table to its master's data source: it follows the master's row.
class TTable::TMasterLink : public TDataLink
{
public:
    explicit TMasterLink(TTable &table) : m_table(table) {}
    void DataEvent(TDataEvent event) override
    {
        if (event == TDataEvent::deRecordChanged || event == TDataEvent::deLayoutChanged) return;
        m_table.MasterChanged();
    }

private:
    TTable &m_table;
};
