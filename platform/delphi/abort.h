#pragma once

#include "platform/delphi/exceptions.h"

// The silent abort: the operation is abandoned, and its callers catch it without a message.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};
