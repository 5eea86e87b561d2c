#pragma once

// The records' long computations show the hourglass of the program that owns them.
void ShowRecordBusyAsWaitCursor();
