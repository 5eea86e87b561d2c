#pragma once

// True when patients' birth dates are kept as years: in veterinary mode (program ini
// Controls/Animals) with diroduro.ini Controls/AnimalYearBDate set, and always when no system
// configuration is open.
bool UseAnimalBirthYear();
