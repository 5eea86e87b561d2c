/*
 * Keeps one process-wide help handler and passes requests to it. Installing another replaces it,
 * and an empty one turns requests off.
 */
#include "common/dialogs/context_help_hook.h"

namespace {
TContextHelpHandler &CurrentHelpHandler()
{
    static TContextHelpHandler handler;
    return handler;
}
} // namespace

void SetContextHelpHandler(TContextHelpHandler handler)
{
    CurrentHelpHandler() = std::move(handler);
}

void RequestContextHelp(QWidget *Form)
{
    if (CurrentHelpHandler()) CurrentHelpHandler()(Form);
}
