#pragma once

#include <QString>
#include <exception>

// Exceptions carry a text, as the system's own exception classes do.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A broken precondition of a routine: a programming error, not bad input. The text names the
// unit and the condition.
class EAssertionFailed : public Exception
{
public:
    using Exception::Exception;
};

// Index and value out of range, raised by the shared controls with a text that names the
// argument, its bounds and its value.
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

// A text that is not a number of the requested kind.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Integer division by zero.
class EDivByZero : public Exception
{
public:
    using Exception::Exception;
};

// A float that has no integer value (NaN, infinite, beyond 64 bits) where one is needed.
class EInvalidOp : public Exception
{
public:
    using Exception::Exception;
};

// An operation that the object's class does not support.
class EInvalidOperation : public Exception
{
public:
    using Exception::Exception;
};

// An index outside a list; the text is "List index out of bounds (<index>)".
class EListError : public Exception
{
public:
    explicit EListError(int index) : Exception(QStringLiteral("List index out of bounds (%1)").arg(index)) {}
};
