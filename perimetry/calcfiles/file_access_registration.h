#pragma once

// The file-access units at the program's start, once the calculation library's scope exists:
// the manager with the analyser and both CSV layouts, the data converter, and the Boolean
// texts when none are set. A second call adds nothing. FinalizeSingletons releases them.
void RegisterPerimetryFileAccess();
