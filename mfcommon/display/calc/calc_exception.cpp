/*
 * Builds the whole message of a library exception in one expression for the base class, turning
 * the identifier into its name on the way. The identifier is also kept as a value, so a handler
 * can test it without parsing the message.
 */
#include "mfcommon/display/calc/calc_exception.h"

#include <array>

QString ErrorIDName(TErrorID id)
{
    // The order must follow TErrorID, because the identifier's number is the index:
    // erInvalidParameter is 4 and picks the fifth name.
    static const std::array<const char *, 10> names{"erNoError",
                                                    "erModulError",
                                                    "erNotInitialized",
                                                    "erInvalidOperation",
                                                    "erInvalidParameter",
                                                    "erStructuralError",
                                                    "erObjectAlreadyExists",
                                                    "erObjectIsNil",
                                                    "erTypeConversionFailed",
                                                    "erFileNotFound"};
    const size_t i = size_t(id);
    // A value cast from outside the enum gives its number as text, such as "10", instead of
    // reading past the array.
    return i < names.size() ? QString::fromLatin1(names[i]) : QString::number(i);
}

EBaseException::EBaseException(const QString &className, TErrorID id, const QString &text)
    : Exception(className + QStringLiteral("\r\nErrorID: ") + ErrorIDName(id) +
                (text.isEmpty() ? QString() : QStringLiteral(" # ") + text)),
      m_errorID(id)
{
}
