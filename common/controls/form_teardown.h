#pragma once

class QWidget;

// The focus leaves a form's controls while its base classes destroy them, and a line edit then
// reports editingFinished: a handler connected with the form as its context would run on a form
// that is no longer of its own class. A form whose controls have such handlers calls this first
// in its destructor; it disconnects every signal of the form's children from the form, and the
// application's focus changes too.
void DisconnectControlsFrom(QWidget &Form);
