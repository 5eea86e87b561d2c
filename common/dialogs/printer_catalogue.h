#pragma once

#include <QString>
#include <QStringList>

class QPageSize;

// The printers of the system (its print queues, through Qt), or those of a test: every list of
// printers, the default printer and whether it answers come from the catalogue in force.
class TPrinterCatalogue
{
public:
    virtual ~TPrinterCatalogue() = default;
    virtual QStringList Names() const = 0;
    virtual QString DefaultName() const = 0;
    // The paper the printer takes unless told otherwise (its queue's default); an invalid
    // size when it names none.
    virtual QPageSize DefaultPageSize(const QString &Name) const = 0;
    // The printer of that name answers: it exists and reports a page to print on.
    virtual bool Ready(const QString &Name) const = 0;
};

// The catalogue in force: the system's unless a TScopedPrinterCatalogue installed another.
TPrinterCatalogue &Printers();

class TScopedPrinterCatalogue
{
public:
    explicit TScopedPrinterCatalogue(TPrinterCatalogue &Catalogue);
    ~TScopedPrinterCatalogue();
    TScopedPrinterCatalogue(const TScopedPrinterCatalogue &) = delete;
    TScopedPrinterCatalogue &operator=(const TScopedPrinterCatalogue &) = delete;

private:
    TPrinterCatalogue *m_previous;
};
