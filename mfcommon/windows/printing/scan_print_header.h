#pragma once

namespace mfwindows {

struct TScanPrintPage;

// The framed block across the top of every multifocal page: clinic, program mark and version,
// the maker's logo and the patient, examination, stimulus, recording and analysis columns.
void PrintScanHeader(TScanPrintPage &Page);

} // namespace mfwindows
