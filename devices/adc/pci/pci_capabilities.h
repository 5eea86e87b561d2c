#pragma once

// What the board's descriptor offers: its subsystems and input counts. Known is false until a
// driver answered for the board.
struct TPciCapabilities
{
    bool Known = false;
    bool DigitalOutput = false;
    bool DigitalInput = false;
    bool AnalogInput = false;
    bool Counter = false;
    int AnalogInputs = 0;
    int DigitalInputs = 0;
};
