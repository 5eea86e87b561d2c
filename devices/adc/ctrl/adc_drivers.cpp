#include "devices/adc/ctrl/adc_drivers.h"

#include "devices/adc/ctrl/adc_adapters.h"

#include <utility>

namespace {

TPciBoardFactory &PciFactory()
{
    // The real board unless a test or another build installs its own.
    static TPciBoardFactory factory = CreateKpciBoardDriver;
    return factory;
}

TUsbLoggerFactory &UsbFactory()
{
    static TUsbLoggerFactory factory = CreateUsbAduDriver;
    return factory;
}

} // namespace

void SetPciBoardFactory(TPciBoardFactory Factory)
{
    PciFactory() = std::move(Factory);
}

void SetUsbLoggerFactory(TUsbLoggerFactory Factory)
{
    UsbFactory() = std::move(Factory);
}

std::unique_ptr<TPciBoardDriver> CreatePciBoardDriver(QObject *Owner)
{
    return PciFactory() ? PciFactory()(Owner) : nullptr;
}

std::unique_ptr<TUsbLoggerDriver> CreateUsbLoggerDriver(QObject *Owner)
{
    return UsbFactory() ? UsbFactory()(Owner) : nullptr;
}

TScopedAdcFactories::TScopedAdcFactories(TPciBoardFactory Pci, TUsbLoggerFactory Usb)
    : m_pci(std::exchange(PciFactory(), std::move(Pci))), m_usb(std::exchange(UsbFactory(), std::move(Usb)))
{
}

TScopedAdcFactories::~TScopedAdcFactories()
{
    PciFactory() = std::move(m_pci);
    UsbFactory() = std::move(m_usb);
}
