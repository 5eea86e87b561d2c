#pragma once

#include <QString>

// The path of the current patient picture, one for the process (the configuration record's
// ImportedImageFile): set by the patient pictures when the file of the chosen row loads and by
// the image takeover, shown by the fundus frames. Empty at start.
QString &CurrentPatientPicture();
