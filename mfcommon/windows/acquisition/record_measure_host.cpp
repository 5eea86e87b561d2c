/*
 * Takes the patient name from the held record anew at each call.
 */
#include "mfcommon/windows/acquisition/record_measure_host.h"

#include "mfcommon/core/record/scan_data.h"

namespace mfwindows {

QString TRecordMeasureHost::PatientName() const
{
    return m_record.GetPatientName(false);
}

} // namespace mfwindows
