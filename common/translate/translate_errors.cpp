/*
 * Turns a caught exception into a class name and a text for messages.
 */
#include "common/translate/translate_errors.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

QString ExceptionClassName(const std::exception &e)
{
    // std::exception is polymorphic, so typeid yields the thrown object's own class, not the base.
    const char *mangled = typeid(e).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // __cxa_demangle allocates with malloc; on failure it returns null, which free accepts.
    std::free(demangled);
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    if (colons >= 0) name = name.mid(colons + 2);
    return name.isEmpty() ? QStringLiteral("Exception") : name;
}

QString ExceptionMessage(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e)) return own->Message();
    return QString::fromUtf8(e.what());
}
