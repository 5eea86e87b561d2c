/*
 * Runs a callback and turns whatever it throws into a log line, a message and a false result. One
 * flag, shared by all calls, keeps a second box from opening over the first.
 */
#include "common/dialogs/handler_guard.h"

#include "common/dialogs/message_routines.h"
#include "common/log/debug_log.h"
#include "common/translate/translate_errors.h"

#include <QScopedValueRollback>

namespace {
bool g_boxOpen = false;

void Report(int Level, const QString &Where, const QString &Text)
{
    WriteDebugLine(Level, QStringLiteral("Exception in ") + Where + QStringLiteral(": ") + Text);
    if (g_boxOpen) return;
    // Resets the flag on leaving the scope, even when showing the message throws.
    const QScopedValueRollback<bool> open(g_boxOpen, true);
    ShowMessageText(Text);
}
} // namespace

bool RunGuarded(int Level, const QString &Where, const std::function<void()> &Handler)
{
    try {
        Handler();
        return true;
    } catch (const std::exception &e) {
        Report(Level, Where, ExceptionMessage(e));
    } catch (...) {
        Report(Level, Where, QStringLiteral("unknown exception"));
    }
    return false;
}
