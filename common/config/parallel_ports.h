#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// Parallel ports by the base address the configuration files keep (0x378), and their
// devices. Section ParallelPorts of the system configuration maps a base address, written in
// hexadecimal, to a device path ("378=/dev/parport1").

constexpr const char *DefaultLptDevice = "/dev/parport0";

// The device of a base address: its entry in section ParallelPorts, else /dev/parport0.
QString LptDevicePath(uint16_t Base);
// The base addresses the section lists, in its order; keys that are no hexadecimal address
// are left out.
QList<uint16_t> ConfiguredLptBases();
