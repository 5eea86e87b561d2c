#pragma once

#include "devices/adc/ctrl/adc_drivers.h"

#include <memory>

class QObject;

// The controller's driver of A/D kind 3 over the program-wide data logger II, which it
// creates and frees.
std::unique_ptr<TUsbLoggerIIDriver> CreateUsbLX2Driver(QObject *Owner);
