#pragma once

#include <functional>

class QWidget;

// F1 on the shared forms asks for the context help of the form. The help routines install
// their handler; without one F1 does nothing.
using TContextHelpHandler = std::function<void(QWidget *)>;
void SetContextHelpHandler(TContextHelpHandler handler);
void RequestContextHelp(QWidget *Form);
