#pragma once

#include "platform/delphi/exceptions.h"

#include <QString>
#include <exception>

// The file errors of the translator's dictionary and missing-entries file; their class names
// appear in the messages shown to the operator.
class EFOpenError : public Exception
{
public:
    using Exception::Exception;
};

class EFCreateError : public Exception
{
public:
    using Exception::Exception;
};

// The exception's class name without namespaces ("EConvertError"); "Exception" for an
// exception of unknown type.
QString ExceptionClassName(const std::exception &e);
// The text of an exception: Message() for ours, what() for others.
QString ExceptionMessage(const std::exception &e);
