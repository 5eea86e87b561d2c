// The program editor opened from the program selector and from the Recording page.

#include "common/dialogs/modal_runner.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/editor/params_form.h"
#include "fullfield/recording/port/port_form.h"

bool TfmPort::RunProgramEditor(TPortData &Record, bool SingleStep, bool ViewOnly)
{
    TfmParams editor(this);
    editor.FRecord = &Record;
    editor.FAmplifierForm = m_forms.AmplGui;
    editor.FDevCtrl = DevCtrl();
    editor.FViewOnly = ViewOnly;
    editor.FTypicalNames = &FTypicalKeys;
    editor.FTypicalDescriptions = &FTypicalDescs;
    // Only the examination's own program can be sent to the stimulators; a step of the preview
    // is not the one the devices run.
    editor.FShowProgramButton = !SingleStep;
    if (!SingleStep) editor.OnProgramDevice = [this] { m_session->ProgramPatternStimulator(false); };
    RunModal(editor);
    // The step lists of the window show the record's step names, which follow the short names
    // as loading sets them; a calculated step keeps its own.
    if (editor.FNamesChanged)
        for (int n = 1; n <= Record.GetStepCount(); ++n)
            if (const TTestSet *step = Record.GetStep(n); !step->IsCalculated) Record.SetStepName(n, step->ShortName);
    return editor.FChanged;
}
