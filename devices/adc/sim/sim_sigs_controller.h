#pragma once

class TSimSignals;

// What the signal-simulation dialog needs of the recording-hardware controller; TDevCtrl
// implements it (SetSimulate, Simulate and its simulated-signal records).
class TSimSigsController
{
public:
    virtual ~TSimSigsController();
    virtual void SetSimulate(bool Value) = 0;
    virtual bool Simulate() const = 0;
    virtual TSimSignals &SimSignals() = 0;
};
