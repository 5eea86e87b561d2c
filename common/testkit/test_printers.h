#pragma once

#include "common/dialogs/printer_catalogue.h"

#include <QPageSize>
#include <QString>
#include <QStringList>

// The print queues of a test in place of the machine's, in force for the object's lifetime, so
// that no test depends on the printers of the machine it runs on. Without names there is no
// printer; the queues listed answer unless Answering is false, and take Paper (none given: the
// queue names no paper of its own).
class TTestPrinters : public TPrinterCatalogue
{
public:
    explicit TTestPrinters(QStringList Names = {}, QString Default = {}, QPageSize Paper = QPageSize());
    QStringList Names() const override { return m_names; }
    QString DefaultName() const override { return m_default; }
    QPageSize DefaultPageSize(const QString &Name) const override;
    bool Ready(const QString &Name) const override { return Answering && m_names.contains(Name); }

    bool Answering = true;
    // The paper of one queue, where it differs from Paper.
    void SetPaper(const QString &Name, const QPageSize &Paper);

private:
    QStringList m_names;
    QString m_default;
    QPageSize m_paper;
    QStringList m_paperNames;
    QList<QPageSize> m_papers;
    TScopedPrinterCatalogue m_scope{*this};
};
