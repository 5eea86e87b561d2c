/*
 * Lets GoogleTest print a QString as quoted UTF-8 text.
 */
#include "platform/testkit/qstring_printer.h"

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
