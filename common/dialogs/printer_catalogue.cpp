/*
 * Answers questions about printers from Qt, through a pointer that can be turned to another
 * catalogue for a while.
 */
#include "common/dialogs/printer_catalogue.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <utility>

namespace {
class TSystemPrinters : public TPrinterCatalogue
{
public:
    QStringList Names() const override { return QPrinterInfo::availablePrinterNames(); }
    QString DefaultName() const override { return QPrinterInfo::defaultPrinterName(); }
    QPageSize DefaultPageSize(const QString &Name) const override
    {
        return QPrinterInfo::printerInfo(Name).defaultPageSize();
    }
    bool Ready(const QString &Name) const override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(Name);
        // An unknown name gives a null info, and no QPrinter is built for it.
        if (info.isNull()) return false;
        QPrinter printer(info);
        return printer.isValid() && printer.pageRect(QPrinter::DevicePixel).width() > 0;
    }
};

// Returns the pointer itself by reference, so that the scoped object can exchange it.
TPrinterCatalogue *&CurrentCatalogue()
{
    static TSystemPrinters system;
    static TPrinterCatalogue *current = &system;
    return current;
}
} // namespace

TPrinterCatalogue &Printers()
{
    return *CurrentCatalogue();
}

// Keeps only the address: Catalogue must outlive this object.
TScopedPrinterCatalogue::TScopedPrinterCatalogue(TPrinterCatalogue &Catalogue)
    : m_previous(std::exchange(CurrentCatalogue(), &Catalogue))
{
}

TScopedPrinterCatalogue::~TScopedPrinterCatalogue()
{
    CurrentCatalogue() = m_previous;
}
