/*
 * Makes serial transports through one replaceable factory, with the QSerialPort transport as
 * fallback.
 */
#include "devices/serial/serial_transport.h"

#include "devices/serial/qt_serial_transport.h"

namespace {
TSerialTransportFactory &Factory()
{
    static TSerialTransportFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<TSerialTransport> CreateSerialTransport()
{
    if (Factory()) return Factory()();
    return std::make_unique<TQtSerialTransport>();
}

TScopedSerialTransportFactory::TScopedSerialTransportFactory(TSerialTransportFactory factory)
    : m_previous(std::exchange(Factory(), std::move(factory)))
{
}

TScopedSerialTransportFactory::~TScopedSerialTransportFactory()
{
    // Nested overrides must end in reverse order, or an outer factory's restore is overwritten by
    // the inner one.
    Factory() = std::move(m_previous);
}
