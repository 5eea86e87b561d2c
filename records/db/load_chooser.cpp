/*
 * Keeps one program-wide pointer to the installed load dialog and passes load requests on to it.
 * Installing returns the previous pointer, which lets TScopedLoadChooser put it back; with none
 * installed, a request ends as a cancel.
 */
#include "records/db/load_chooser.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_files.h"

#include <utility>

namespace {
// Returned by reference so that SetLoadChooser can exchange it in place. The chooser is not owned
// and must stay alive while installed.
TLoadChooser *&CurrentChooser()
{
    static TLoadChooser *chooser = nullptr;
    return chooser;
}
} // namespace

TLoadChooser *LoadChooser()
{
    return CurrentChooser();
}

TLoadChooser *SetLoadChooser(TLoadChooser *Chooser)
{
    return std::exchange(CurrentChooser(), Chooser);
}

int RunLoadChooser(TDM1 &Module, TLoadDialogMode Mode)
{
    if (!CurrentChooser()) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Load dialog: none installed, load cancelled"));
        return mrCancel;
    }
    return CurrentChooser()->Choose(Module, Mode);
}
