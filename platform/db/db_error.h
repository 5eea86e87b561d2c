#pragma once

#include "platform/delphi/exceptions.h"

// Every failure of the table layer: the text names the table or field and the cause.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};
