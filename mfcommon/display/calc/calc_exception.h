#pragma once

#include "platform/delphi/exceptions.h"

#include <cstdint>

// The error identifiers of the calculation library; their names appear in the messages.
enum class TErrorID : uint8_t {
    erNoError,
    erModulError,
    erNotInitialized,
    erInvalidOperation,
    erInvalidParameter,
    erStructuralError,
    erObjectAlreadyExists,
    erObjectIsNil,
    erTypeConversionFailed,
    erFileNotFound,
};

QString ErrorIDName(TErrorID id);

// The library's exception: the message is the class name, CR LF, "ErrorID: " and the
// identifier's name, then " # " and the text when there is one.
class EBaseException : public Exception
{
public:
    explicit EBaseException(TErrorID id, const QString &text = QString())
        : EBaseException(QStringLiteral("EBaseException"), id, text)
    {
    }
    // erModulError with "Failed: " and the text.
    static EBaseException CreateFailed(const QString &text)
    {
        return EBaseException(TErrorID::erModulError, FailedText(text));
    }
    TErrorID ErrorID() const { return m_errorID; }

protected:
    EBaseException(const QString &className, TErrorID id, const QString &text);
    static QString FailedText(const QString &text) { return QStringLiteral("Failed: ") + text; }

private:
    TErrorID m_errorID;
};

// The base of the special classes, raised only as failures (erModulError).
class ESpecialModulException : public EBaseException
{
public:
    explicit ESpecialModulException(const QString &failedText)
        : ESpecialModulException(QStringLiteral("ESpecialModulException"), failedText)
    {
    }

protected:
    ESpecialModulException(const QString &className, const QString &failedText)
        : EBaseException(className, TErrorID::erModulError, FailedText(failedText))
    {
    }
};

// Each part of the library raises its own pair: the general class with an identifier, the
// special class with the text of a failure.
#define OSTREL_CALC_EXCEPTION_PAIR(General, Special)                                                                   \
    class General : public EBaseException                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit General(TErrorID id, const QString &text = QString())                                                 \
            : EBaseException(QStringLiteral(#General), id, text)                                                       \
        {                                                                                                              \
        }                                                                                                              \
    };                                                                                                                 \
    class Special : public ESpecialModulException                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Special(const QString &failedText) : ESpecialModulException(QStringLiteral(#Special), failedText) {}  \
    };

OSTREL_CALC_EXCEPTION_PAIR(EBaseFourierAnalysis, ESpecialFourierAnalysis)
OSTREL_CALC_EXCEPTION_PAIR(EBaseSignals, ESpecialSignals)
OSTREL_CALC_EXCEPTION_PAIR(EBaseNamedValues, ESpecialNamedValues)
OSTREL_CALC_EXCEPTION_PAIR(EBaseCalculation, ESpecialCalculation)

#undef OSTREL_CALC_EXCEPTION_PAIR
