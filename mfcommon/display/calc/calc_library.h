#pragma once

// The calculation library of a program: at start the Boolean texts of the whole program
// (unless set before), the calculation manager and the Fourier analysis; at the end every
// singleton is finalised. One object in the main block of each program that uses it.
class TCalculationLibraryScope
{
public:
    TCalculationLibraryScope();
    ~TCalculationLibraryScope();
    TCalculationLibraryScope(const TCalculationLibraryScope &) = delete;
    TCalculationLibraryScope &operator=(const TCalculationLibraryScope &) = delete;
};

// true: "true", "wahr", "ja"; false: "false", "falsch", "nein" (any case), unless the program
// set Boolean texts before.
void InitBooleanTexts();
