#pragma once

#include <QString>

// The address that a link label of the About box opens: "http://" and "https://" addresses
// and "mailto:" as they stand, "www." addresses over http and a bare mail address as
// "mailto:". Anything else (a file, a program, another scheme) gives "".
QString LinkLabelTarget(const QString &Text);
