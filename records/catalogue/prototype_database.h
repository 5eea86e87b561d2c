#pragma once

#include <QString>

// The prototype (reference) database: every catalogue table, empty but for the reference rows
// the row-by-row transfers copy missing fields from: the patient "PROTOTYPE", one examination
// of that patient per check type ("SCAN", "RURI", "EMG", "NYS", "EOG", "IOM", "CS") and, in
// the check table of each type, that examination's row (step 1 where the table has steps).
//
// Folder is the prototype folder itself (the database folder and "Redivedi.pro"). It is built
// only when it is missing or an empty folder: an existing prototype is never overwritten nor
// added to, whatever it holds. The folder is built under a hidden name beside it and renamed
// when complete, so a failure leaves nothing behind. Missing parent folders are made.
//
// True when the folder was there already or has been built; false when it could not be built
// (Folder names a file, no permission, a database error), with the cause in ErrorText when
// given and in the database log.
[[nodiscard]] bool EnsurePrototypeDatabase(const QString &Folder, QString *ErrorText = nullptr);
