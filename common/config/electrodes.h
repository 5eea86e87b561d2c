#pragma once

#include <QStringList>

// The electrode names offered with the recordings, kept in diroduro.ini section Electrodes
// under "1" .. "n".

// The names of diroduro.ini and the older "Type<n>" names of the program ini, sorted and
// without duplicates (case ignored); "DTL Thread" when there are none. Names found only in
// the program ini move into diroduro.ini; the multifocal programs (module "SCAN") copy them and
// keep their program ini's list, which their acquisition window edits.
void GetElectrodeList(QStringList &List);
// Replaces diroduro.ini section Electrodes by the names in list order.
void SaveElectrodeList(const QStringList &List);
