#pragma once

#include <QString>
#include <QStringList>

class TExtInifile;

namespace mfwindows {

// The electrode types of the acquisition windows: section Electrodes, keys Type1 .. Type50.
constexpr int kMaxElectrodeTypes = 50;
constexpr int kStandardElectrodeTypes = 4;
QString ElectrodeTypeKey(int Number);
// The names up to the first empty key; an empty list gets the four standard types, written.
QStringList ReadElectrodeTypes(TExtInifile *Ini);

} // namespace mfwindows
