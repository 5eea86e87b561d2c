#pragma once

#include <QStringList>

// The names of the DSP filters the operator defined: the section names of dsp_filt.ini in the
// base folder, in file order. Strings is replaced; a missing file gives an empty list.
void ReadDspFilterNames(QStringList &Strings);
