#pragma once

#include "devices/adc/ctrl/connector_board.h"

#include <functional>

class TPciBoardDriver;

// Told of every port write played, with whether the board refused it.
using TPortWriteHook = std::function<void(const TPortWrite &Write, bool Failed)>;

// Plays the writes on the board's digital ports in order, selecting a port only when it
// changes, and stops at the first write that fails. True when every write went through.
bool PlayPortWrites(TPciBoardDriver &Board, const TPortWrites &Writes, const TPortWriteHook &Written = {});
