/*
 * Answers printer queries from lists the test supplies. DefaultPageSize looks for a queue's own
 * paper from SetPaper first, then takes the common one.
 */
#include "common/testkit/test_printers.h"

#include <utility>

TTestPrinters::TTestPrinters(QStringList Names, QString Default, QPageSize Paper)
    : m_names(std::move(Names)), m_default(std::move(Default)), m_paper(std::move(Paper))
{
}

QPageSize TTestPrinters::DefaultPageSize(const QString &Name) const
{
    if (!m_names.contains(Name)) return QPageSize();
    const qsizetype own = m_paperNames.indexOf(Name);
    return own >= 0 ? m_papers.at(own) : m_paper;
}

void TTestPrinters::SetPaper(const QString &Name, const QPageSize &Paper)
{
    const qsizetype own = m_paperNames.indexOf(Name);
    if (own >= 0) {
        m_papers[own] = Paper;
        return;
    }
    // Both lists grow together, so an index found in one fits the other.
    m_paperNames << Name;
    m_papers << Paper;
}
