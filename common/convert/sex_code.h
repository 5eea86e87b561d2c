#pragma once

#include <QString>

// The sex of a patient record's code letter (C, F, M, S in either case); " " for no code.
QString SexCodeToText(const QString &Code);
