#pragma once

#include <QString>

// The stored form of a database password: its bytes (UTF-8, at most 255 characters taken)
// scrambled with a running 16-bit key and written as upper-case two-digit hexadecimal pairs.
// Not encryption: it keeps the password out of plain sight in the user's registry store,
// whose file only that user can read.
QString ScramblePassword(const QString &Plain);
// The reverse; a pair that is no hexadecimal number, and a last lone digit, end the text.
QString UnscramblePassword(const QString &Stored);
