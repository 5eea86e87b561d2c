#pragma once

#include "platform/delphi/exceptions.h"

// A request the signal layer cannot carry out (bad arguments, a design that cannot meet its
// tolerances); the text says which.
class EDspError : public Exception
{
public:
    using Exception::Exception;
};
