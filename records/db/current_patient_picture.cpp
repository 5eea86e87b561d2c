/*
 * Returns a reference into the configuration record, so assigning stores there.
 */
#include "records/db/current_patient_picture.h"

#include "common/config/general_data.h"

QString &CurrentPatientPicture()
{
    return GeneralData().ImportedImageFile;
}
