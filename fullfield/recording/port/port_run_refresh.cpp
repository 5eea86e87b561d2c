// The pages brought up to date after the record or its steps changed.

#include "fullfield/recording/port/port_form.h"

void TfmPort::RefreshPages()
{
    // The pages of the whole window without the rescan of the program folder, which would take
    // the window back to the program selector in the middle of loading a program. The
    // Recording page sets the channel gains and artifact limits of the step from it.
    RefreshAnalysisView(0);
    UpdateRecordingPage();
}
