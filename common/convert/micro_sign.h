#pragma once

#include <QChar>

// The micro prefix of every value text. "µ" until the system configuration replaces it.
QChar MicroSign();
void SetMicroSign(QChar sign);
