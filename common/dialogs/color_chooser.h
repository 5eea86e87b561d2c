#pragma once

#include "platform/delphi/tcolor.h"

// The colour dialog that forms open to let the operator define a colour. It is reached
// through this interface so that tests can script the answer without showing a window.
class TColorChooser
{
public:
    virtual ~TColorChooser() = default;
    // Opens at Color; true with the chosen colour (red, green and blue only) in Color on OK.
    virtual bool SelectColor(TColor &Color) = 0;
};

// The dialog in force: the real one unless a TScopedColorChooser installed another.
TColorChooser &ColorChooser();

class TScopedColorChooser
{
public:
    explicit TScopedColorChooser(TColorChooser &chooser);
    ~TScopedColorChooser();
    TScopedColorChooser(const TScopedColorChooser &) = delete;
    TScopedColorChooser &operator=(const TScopedColorChooser &) = delete;

private:
    TColorChooser *m_previous;
};
