/*
 * Carries a data set's events to the links of a data source. Each link's m_source and the source's
 * m_links are changed together, and neither side owns the other.
 */
#include "platform/db/data_source.h"

#include "platform/db/dataset.h"

#include <algorithm>

TDataLink::~TDataLink()
{
    Detach(); // no event: the derived part is gone already
}

void TDataLink::Detach()
{
    if (!m_source) return;
    auto &links = m_source->m_links;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
    m_source = nullptr;
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (m_source == source) return;
    Detach();
    m_source = source;
    if (m_source) m_source->m_links.push_back(this);
    DataEvent(TDataEvent::deActiveChanged);
}

TDataSet *TDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

TDataSource::TDataSource(TDataSet *dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    // Goes first, so attached links hear of the change while the source still works.
    SetDataSet(nullptr);
    const std::vector<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        link->m_source = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet == dataSet) return;
    if (m_dataSet) m_dataSet->RemoveDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet) m_dataSet->AddDataSource(this);
    Notify(TDataEvent::deActiveChanged);
}

void TDataSource::Notify(TDataEvent event)
{
    // DataEvent may add or remove links, so a copy is walked and links removed meanwhile are
    // skipped.
    const std::vector<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end()) link->DataEvent(event);
}
